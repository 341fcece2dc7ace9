// The record file's bytes: the encoding's choice, decoding and the line rules.
#include "fuzz/fuzz_input.h"
#include "records/cp936.h"
#include "records/record_encoding.h"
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
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(data[0]) % (bytes.size() + 1);
    velmora::Cp936Decoder decoder;
    std::u16string out(size_t(velmora::Cp936Decoder::requiredSpace(bytes.size())) + 1, u'\0');
    char16_t *end = decoder.decode(bytes.first(cut), out.data());
    end = decoder.decode(bytes.sliced(cut), end);
    end = decoder.finish(end);
    VELMORA_FUZZ_CHECK(QStringView(out.data(), end) == whole);

    // The record decoder's choice of encoding and its text do not depend on the chunks either, and
    // it writes within the room it asks for (each piece in a buffer of exactly that size).
    const auto decodeRecords = [&bytes](qsizetype at, velmora::RecordEncoding *encoding) {
        velmora::RecordDecoder records;
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString text;
            bool restart = false;
            for (const QByteArrayView piece :
                 {bytes.first(at), bytes.sliced(at), QByteArrayView()}) {
                std::u16string room(size_t(velmora::RecordDecoder::requiredSpace(piece.size())),
                                    u'\0');
                const char16_t *pieceEnd = piece.isNull() ? records.finish(room.data())
                                                          : records.decode(piece, room.data());
                if ((restart = records.mustRestart()))
                    break;
                text += QStringView(room.data(), pieceEnd);
            }
            if (!restart) {
                *encoding = records.encoding();
                return text;
            }
            records.restartAsCp936();
        }
        VELMORA_FUZZ_CHECK(false);
        return QString();
    };
    velmora::RecordEncoding wholeEncoding{}, cutEncoding{};
    const QString wholeRecords = decodeRecords(0, &wholeEncoding);
    VELMORA_FUZZ_CHECK(decodeRecords(cut, &cutEncoding) == wholeRecords);
    VELMORA_FUZZ_CHECK(cutEncoding == wholeEncoding);
    VELMORA_FUZZ_CHECK(wholeEncoding != velmora::RecordEncoding::Cp936 || wholeRecords == whole);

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
    VELMORA_FUZZ_CHECK(records.highestIndex() == text.count(u"\r\n"));
    VELMORA_FUZZ_CHECK(records.countCaption() == QString::number(text.count(u"\r\n")));
    return 0;
}
