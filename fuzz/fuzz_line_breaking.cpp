// Message line breaking: the lines join back to the message, none is empty, each keeps the width.
#include "fuzz/fuzz_input.h"
#include "snapshot/line_breaking.h"

namespace {

bool isNarrow(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || QStringView(u" .()[],:!").contains(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString message = velmora::fuzz::utf16Of(data, size);
    const QList<QStringView> lines = velmora::BreakMessageLines(message);

    VELMORA_FUZZ_CHECK(message.isEmpty() == lines.isEmpty());
    QString joined;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QStringView line = lines[k];
        VELMORA_FUZZ_CHECK(!line.isEmpty());
        joined += line;
        // wide + ceil(narrow / 2) stays below 30 until the line's last character, which brings it
        // to exactly 30 on every line but the last.
        qsizetype wide = 0, narrow = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            (isNarrow(line[i]) ? narrow : wide) += 1;
            const qsizetype width = wide + (narrow + 1) / 2;
            if (i + 1 < line.size())
                VELMORA_FUZZ_CHECK(width < 30);
            else if (k + 1 < lines.size())
                VELMORA_FUZZ_CHECK(width == 30);
            else
                VELMORA_FUZZ_CHECK(width <= 30);
        }
    }
    VELMORA_FUZZ_CHECK(joined == message);
    return 0;
}
