// Field extraction from one record line, with the markers the system reads and with markers and
// terminators taken from the input itself.
#include "fuzz/fuzz_input.h"
#include "records/record_fields.h"

namespace {

void checkValue(QStringView line, QStringView marker, QStringView terminator, const QString &value)
{
    if (value.isEmpty())
        return;
    const qsizetype at = line.indexOf(marker);
    VELMORA_FUZZ_CHECK(at >= 0);
    // The value starts right after the first marker and stops before the terminator.
    VELMORA_FUZZ_CHECK(line.sliced(at + marker.size()).startsWith(value));
    VELMORA_FUZZ_CHECK(!value.contains(terminator));
    // It never reaches into the marker's next occurrence.
    const qsizetype next = line.indexOf(marker, at + marker.size());
    if (next >= 0)
        VELMORA_FUZZ_CHECK(at + marker.size() + value.size() <= next);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = velmora::fuzz::utf16Of(data, size);
    const QStringView line(input);

    const velmora::RecordFields fields = velmora::recordFieldsOf(line);
    checkValue(line, u"RecordID\":", u",", fields.RecordID);
    checkValue(line, u"Number\":\"", u"\"", fields.Number);
    checkValue(line, u"Message\":\"", u"\"", fields.Message);
    checkValue(line, u"Time\":\"", u"\"", fields.Time);
    checkValue(line, u"SendState\":\"", u"\"", fields.SendState);
    checkValue(line, u"用户编号：", u" 地址：", velmora::AccountNumber(line));

    // The first two code units choose a marker and a terminator out of the rest of the input.
    if (line.size() >= 2) {
        const qsizetype markerLength = line[0].unicode() % 5 + 1;
        const qsizetype terminatorLength = line[1].unicode() % 3 + 1;
        const QStringView rest = line.sliced(2);
        if (rest.size() >= markerLength + terminatorLength) {
            const QStringView marker = rest.first(markerLength);
            const QStringView terminator = rest.sliced(markerLength, terminatorLength);
            const QStringView subject = rest.sliced(markerLength + terminatorLength);
            checkValue(subject, marker, terminator,
                       velmora::ExtractField(subject, marker, terminator));
        }
    }
    return 0;
}
