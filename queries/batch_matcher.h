#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

namespace velmora {

// One exported pair of the batch: line lines[line] contains entry entries[entry].
struct MatchPair
{
    qsizetype line = 0;
    qsizetype entry = 0;

    friend bool operator==(const MatchPair &, const MatchPair &) = default;
};

// Every pair of a non-empty line and an entry that passes the entry test and that the line
// contains (exact substring, by code unit), in line order and, within a line, in list order.
// An entry that stands twice in the list gives two pairs per line. Pure; any thread. The cost
// grows with the text plus the pairs found (EntryMatcher), not with lines x entries.
QList<MatchPair> matchPairs(const QList<QStringView> &lines, const QStringList &entries);

} // namespace velmora
