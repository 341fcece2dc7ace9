/*
 * Builds one matcher from the whole entry list and runs the non-empty lines through it, recording
 * indexes, not text.
 */
#include "queries/batch_matcher.h"

#include "queries/entry_matcher.h"

namespace velmora {

QList<MatchPair> matchPairs(const QList<QStringView> &lines, const QStringList &entries)
{
    QList<MatchPair> pairs;
    EntryMatcher matcher(entries);
    // Without a passing entry no line can match.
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
