#pragma once

#include "workbook/zip_package.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace velmora {

// A workbook's shared-string table (xl/sharedStrings.xml) as a spreadsheet writes it: each
// distinct text once, in the order the cells first use it; a cell holds its text's index.
class SharedStrings
{
public:
    // The index of value in the table, added at its end when it is new, as the cell that uses it
    // holds it: at most MaxCellText characters (cut as cellText() cuts it). Each call counts one
    // use. May throw std::bad_alloc.
    qint32 add(const QString &value);
    // One more use of the text at index (from add()), which is returned.
    qint32 reuse(qint32 index)
    {
        ++m_uses;
        return index;
    }

    qsizetype uses() const { return m_uses; }
    qsizetype size() const { return qsizetype(m_strings.size()); }

    // The part xl/sharedStrings.xml, in pieces made on any thread; the table must outlive it and
    // take no more texts meanwhile. A text's blanks at its start or end are kept (xml:space).
    PackagePart part() const;

private:
    QHash<QString, qint32> m_index;
    std::vector<QString> m_strings;
    qsizetype m_uses = 0;
};

} // namespace velmora
