#pragma once

#include "workbook/zip_package.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace velmora {

// A workbook's shared-string table (xl/sharedStrings.xml) as a spreadsheet writes it: each
// distinct text once, in the order the cells first use it; a cell holds its text's index.
class SharedStrings
{
public:
    // The texts of uses cells in the order the sheets show them: text(i) is use i's, a null view
    // for a use with no text (an empty cell). Texts are compared as cells hold them (at most
    // MaxCellText characters, cut as cellText() cuts them). text is called from several threads
    // at once, and again while part() is made: what it views must outlive the part. Worked out
    // on threads threads. Returns the index of each use's text, -1 for none. May throw
    // std::bad_alloc.
    std::vector<qint32> make(qsizetype uses, std::function<QStringView(qsizetype i)> text,
                             int threads);

    // One more use of the text at index (from make()), which is returned.
    qint32 reuse(qint32 index)
    {
        ++m_uses;
        return index;
    }

    qsizetype uses() const { return m_uses; }
    qsizetype size() const { return qsizetype(m_first.size()); }

    // The part xl/sharedStrings.xml, in pieces made on any thread; the table must outlive it.
    // A text's blanks at its start or end are kept (xml:space).
    PackagePart part() const;

private:
    std::function<QStringView(qsizetype i)> m_text;
    std::vector<qsizetype> m_first; // per text, in the table's order: its first use
    qsizetype m_uses = 0;
};

} // namespace velmora
