#include "workbook/shared_strings.h"

#include "workbook/sheet_cells.h"
#include "workbook/workbook_parts.h"
#include "workbook/xml_buffer.h"

#include <algorithm>

namespace velmora {

namespace {

// The texts a piece of the part holds.
constexpr qsizetype PieceStrings = 2048;

} // namespace

qint32 SharedStrings::add(const QString &value)
{
    ++m_uses;
    QString cut;
    cellText(value, cut);
    const QString &key = cut.isEmpty() ? value : cut;
    // One lookup: a new key's slot is made by operator[].
    const qsizetype known = m_index.size();
    qint32 &index = m_index[key];
    if (m_index.size() != known) {
        index = qint32(m_strings.size());
        m_strings.push_back(key);
    }
    return index;
}

PackagePart SharedStrings::part() const
{
    const qsizetype count = size();
    const qsizetype pieces = (count + PieceStrings - 1) / PieceStrings + 2;
    return {"xl/sharedStrings.xml", pieces, [this, count, pieces](qsizetype i, QByteArray &out) {
                XmlBuffer xml(out);
                if (i == 0) {
                    xml.raw(Prolog);
                    xml.raw("<sst xmlns=\"");
                    xml.raw(MainNamespace);
                    xml.raw("\" count=\"");
                    xml.number(m_uses);
                    xml.raw("\" uniqueCount=\"");
                    xml.number(count);
                    xml.raw("\">");
                    return;
                }
                if (i == pieces - 1) {
                    xml.raw("</sst>");
                    return;
                }
                const qsizetype from = (i - 1) * PieceStrings;
                const qsizetype to = std::min(count, from + PieceStrings);
                for (qsizetype k = from; k < to; ++k)
                    stringItem(xml, m_strings[size_t(k)]);
            }};
}

} // namespace velmora
