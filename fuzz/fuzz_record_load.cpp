// The record file's bytes: decoding and the line rules.
#include "fuzz/fuzz_input.h"
#include "records/cp936.h"
#include "records/record_text.h"

#include <QByteArrayView>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const velmora::RecordText records =
        velmora::recordTextFromBytes(QByteArrayView(data, qsizetype(size)));
    const QString &text = records.alltxt();

    // A chunk edge changes nothing: the bytes cut anywhere decode to the same text, never longer
    // than the bytes.
    const QByteArrayView bytes(data, qsizetype(size));
    const QString whole = velmora::decodeCp936(bytes);
    VELMORA_FUZZ_CHECK(whole.size() <= bytes.size());
    // The first byte picks a cut from 0 to the full size, both included: 7 with four bytes gives 7
    // % 5 = 2. Empty input must not read data[0].
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(data[0]) % (bytes.size() + 1);
    velmora::Cp936Decoder decoder;
    std::u16string out(size_t(velmora::Cp936Decoder::requiredSpace(bytes.size())) + 1, u'\0');
    // Each call returns the end of what it wrote and the next one writes on from there. One
    // decoder serves both chunks, since a character may be split by the cut.
    char16_t *end = decoder.decode(bytes.first(cut), out.data());
    end = decoder.decode(bytes.sliced(cut), end);
    end = decoder.finish(end);
    VELMORA_FUZZ_CHECK(QStringView(out.data(), end) == whole);

    // Empty text is settled here because first() below needs at least one line.
    if (text.isEmpty()) {
        VELMORA_FUZZ_CHECK(records.highestIndex() == 0);
        return 0;
    }
    QString joined;
    for (qsizetype i = 0; i < records.lines().size(); ++i) {
        const QStringView line = records.lines()[i];
        VELMORA_FUZZ_CHECK(!line.contains(u'\r'));
        if (i > 0)
            joined += u"\r\n";
        joined += line;
    }
    VELMORA_FUZZ_CHECK(joined == text);
    VELMORA_FUZZ_CHECK(!records.lines().first().isEmpty());
    // Lines count from 0, so the highest index equals the number of CR LF pairs: "a\r\nb" gives 1.
    VELMORA_FUZZ_CHECK(records.highestIndex() == text.count(u"\r\n"));
    VELMORA_FUZZ_CHECK(records.countCaption() == QString::number(text.count(u"\r\n")));
    return 0;
}
