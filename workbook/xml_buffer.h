#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstring>

namespace velmora {

// UTF-8 XML appended to a byte array, cheaply enough for a million rows: no allocation per call
// while the array has room, text escaped in one pass.
class XmlBuffer
{
public:
    // Appends to out (which must outlive the buffer); out holds the text once the buffer is gone.
    explicit XmlBuffer(QByteArray &out);
    ~XmlBuffer();
    XmlBuffer(const XmlBuffer &) = delete;
    XmlBuffer &operator=(const XmlBuffer &) = delete;

    // Markup as it stands (no escaping): a literal.
    template <qsizetype N> void raw(const char (&literal)[N])
    {
        room(N - 1);
        std::memcpy(m_at, literal, N - 1);
        m_at += N - 1;
    }
    void raw(const QByteArray &bytes);

    // The decimal digits of value, with a minus sign if it is negative.
    void number(qint64 value);

    // text as the content of an element or the value of an attribute in double quotes: & < > "
    // as references; a character XML 1.0 cannot hold (a control character other than tab and
    // line feed, U+FFFE, U+FFFF) as _xHHHH_, and an underscore before "xHHHH", which could read
    // as the start of such an escape, as _x005F_, as the workbook format defines; a lone
    // surrogate as U+FFFD.
    void text(QStringView text);

private:
    void room(qsizetype bytes)
    {
        if (m_end - m_at < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);

    QByteArray &m_out;
    char *m_at;
    char *m_end;
};

} // namespace velmora
