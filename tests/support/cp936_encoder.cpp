#include "tests/support/cp936_encoder.h"

#include "records/cp936.h"

#include <vector>

namespace velmora::test {

namespace {

// For every code unit, the bytes that write it: a pair as lead << 8 | trail, a single byte as
// itself, 0 when code page 936 has no form for it (U+0000 is written apart).
std::vector<quint16> reverseTable()
{
    std::vector<quint16> bytesOf(0x10000, 0);
    for (int lead = Cp936LeadLast; lead >= Cp936LeadFirst; --lead) {
        for (int trail = Cp936TrailLast; trail >= Cp936TrailFirst; --trail) {
            if (const char16_t unit = cp936Pair(uchar(lead), uchar(trail)))
                bytesOf[unit] = quint16(lead << 8 | trail); // the lowest pair is written last
        }
    }
    for (int byte = 1; byte < 0x80; ++byte)
        bytesOf[byte] = quint16(byte);
    bytesOf[Cp936Byte80] = 0x80;
    bytesOf[Cp936ByteFF] = 0xFF;
    return bytesOf;
}

} // namespace

std::optional<QByteArray> encodeCp936(QStringView text)
{
    static const std::vector<quint16> bytesOf = reverseTable();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const quint16 form = bytesOf[unit];
        if (unit == 0)
            bytes.append('\0');
        else if (form == 0)
            return std::nullopt;
        else if (form > 0xFF)
            bytes.append(char(form >> 8)).append(char(form & 0xFF));
        else
            bytes.append(char(form));
    }
    return bytes;
}

} // namespace velmora::test
