#include "queries/batch_matcher.h"

#include "queries/account_list.h"
#include "queries/entry_matcher.h"

namespace velmora {

QList<MatchPair> matchPairsNaive(const QList<QStringView> &lines, const QStringList &entries)
{
    // The entry test does not depend on the line, so it is decided once per entry.
    QList<qsizetype> passing;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        if (passesEntryTest(entries[e]))
            passing.append(e);
    }

    QList<MatchPair> pairs;
    if (passing.isEmpty())
        return pairs;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.isEmpty())
            continue;
        for (const qsizetype e : passing) {
            if (line.contains(entries[e]))
                pairs.append({i, e});
        }
    }
    return pairs;
}

QList<MatchPair> matchPairs(const QList<QStringView> &lines, const QStringList &entries)
{
    QList<MatchPair> pairs;
    EntryMatcher matcher(entries);
    if (matcher.passingEntries().isEmpty())
        return pairs;
    QList<qsizetype> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        matcher.match(lines[i], found);
        for (const qsizetype e : std::as_const(found))
            pairs.append({i, e});
    }
    return pairs;
}

} // namespace velmora
