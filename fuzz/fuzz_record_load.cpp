// The record file's bytes: decoding and the line rules.
#include "fuzz/fuzz_input.h"
#include "records/record_text.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const velmora::RecordText records =
        velmora::recordTextFromBytes(QByteArrayView(data, qsizetype(size)));
    const QString &text = records.alltxt();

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
