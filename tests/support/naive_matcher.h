#pragma once
// The oracle of the batch's matcher, for the tests and the benchmarks: the straightforward scan,
// one containment test per non-empty line and passing entry.

#include "queries/account_list.h"
#include "queries/batch_matcher.h"

namespace velmora::test {

// The pairs matchPairs() must give, in the same order.
inline QList<MatchPair> matchPairsNaive(const QList<QStringView> &lines, const QStringList &entries)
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

} // namespace velmora::test
