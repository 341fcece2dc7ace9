/*
 * Writes UTF-8 XML straight into the spare bytes of a caller's QByteArray through a moving
 * pointer. The constructor stretches the array past its content, and the destructor cuts it back
 * to what was written. In between, the array's size counts unwritten bytes and its storage may
 * move, so other code must neither read nor change it. Each writing method first reserves its
 * worst case through room(), which calls grow() when short, and then writes without further
 * checks.
 */
#include "workbook/xml_buffer.h"

#include <QChar>

#include <algorithm>

namespace velmora {

namespace {

bool hexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Whether text holds "_xHHHH" from at (an underscore): with the underscore that follows it, or
// that begins the escape of the character that follows it, a reader would take it for an escape.
bool looksEscaped(QStringView text, qsizetype at)
{
    // The length check comes first, so text[at + 1] and the four digits are within the text.
    if (at + 6 > text.size() || text[at + 1] != u'x')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        if (!hexDigit(text[i].unicode()))
            return false;
    }
    return true;
}

// Writes exactly seven bytes, four upper-case digits between the marks, and returns the position
// after them; the caller must have reserved them.
char *escaped(char *at, char16_t unit)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    *at++ = '_';
    *at++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = Hex[(unit >> shift) & 0xF];
    *at++ = '_';
    return at;
}

} // namespace

XmlBuffer::XmlBuffer(QByteArray &out) : m_out(out)
{
    const qsizetype used = out.size();
    // Takes up capacity the caller reserved beforehand, and at least 4096 bytes beyond the
    // content.
    out.resize(std::max<qsizetype>(out.capacity(), used + 4096));
    m_at = out.data() + used;
    m_end = out.data() + out.size();
}

XmlBuffer::~XmlBuffer()
{
    m_out.resize(m_at - m_out.data());
}

void XmlBuffer::grow(qsizetype bytes)
{
    // Taken as an offset because resize() may move the storage, which leaves m_at and m_end
    // dangling until they are set again.
    const qsizetype used = m_at - m_out.data();
    // Doubling keeps repeated appends cheap; the other term covers a large request: with size
    // 4096, 4000 used and 200 asked for, it gives 8296 rather than 8192.
    m_out.resize(std::max(m_out.size() * 2, used + bytes + 4096));
    m_at = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

void XmlBuffer::raw(const QByteArray &bytes)
{
    room(bytes.size());
    std::memcpy(m_at, bytes.constData(), size_t(bytes.size()));
    m_at += bytes.size();
}

void XmlBuffer::number(qint64 value)
{
    // Enough for the longest value, 19 digits and a sign.
    room(24);
    char digits[24];
    int n = 0;
    // Through the unsigned value: the lowest qint64 has no positive counterpart.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // Runs at least once, so zero gives "0". Digits come lowest first: 305 is stored as 5, 0, 3
    // and copied out backwards below.
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        *m_at++ = '-';
    while (n > 0)
        *m_at++ = digits[--n];
}

void XmlBuffer::text(QStringView text)
{
    // At most seven bytes a UTF-16 unit ("_x0001_", "_x005F_").
    room(text.size() * 7);
    char *at = m_at;
    const qsizetype size = text.size();
    const QChar *units = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (c < 0x80) {
            if (c >= 0x20) {
                switch (c) {
                case u'&':
                    std::memcpy(at, "&amp;", 5);
                    at += 5;
                    break;
                case u'<':
                    std::memcpy(at, "&lt;", 4);
                    at += 4;
                    break;
                case u'>':
                    std::memcpy(at, "&gt;", 4);
                    at += 4;
                    break;
                case u'"':
                    std::memcpy(at, "&quot;", 6);
                    at += 6;
                    break;
                case u'_':
                    // "_x0041" becomes "_x005F_x0041", which reads back as the original text;
                    // other underscores stay single.
                    if (looksEscaped(text, i))
                        at = escaped(at, c);
                    else
                        *at++ = '_';
                    break;
                default:
                    *at++ = char(c);
                }
            } else if (c == u'\t' || c == u'\n') {
                *at++ = char(c);
            } else {
                // A carriage return too: a reader would make it a line feed.
                at = escaped(at, c);
            }
        } else if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < size && units[i + 1].isLowSurrogate()) {
                // The increment consumes the low surrogate, so the loop doesn't meet it again as a
                // lone one.
                const char32_t code = QChar::surrogateToUcs4(c, units[++i].unicode());
                *at++ = char(0xF0 | (code >> 18));
                *at++ = char(0x80 | ((code >> 12) & 0x3F));
                *at++ = char(0x80 | ((code >> 6) & 0x3F));
                *at++ = char(0x80 | (code & 0x3F));
            } else {
                std::memcpy(at, "\xEF\xBF\xBD", 3);
                at += 3;
            }
        } else if (c >= 0xFFFE) {
            at = escaped(at, c);
        } else {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        }
    }
    // Only now does the buffer count the text as written.
    m_at = at;
}

} // namespace velmora
