#pragma once

#include <QList>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace velmora {

// Finds, for one record line at a time, which entries of an account list the line contains, in
// list order, duplicates included: exactly what testing every entry with QStringView::contains
// would give, at a cost that grows with the line's length plus the entries found, not with the
// number of entries (an Aho-Corasick automaton over the distinct entries).
//
// Only entries that pass the entry test take part; they are number texts, so the automaton's
// alphabet is the fifteen characters 0-9 + - . e E and every other character sends it home.
class EntryMatcher
{
public:
    explicit EntryMatcher(const QStringList &entries);

    // Replaces found with the indexes (into the constructor's list) of the passing entries that
    // line contains, in ascending order; an entry that stands twice in the list is found twice.
    void match(QStringView line, QList<qsizetype> &found);

    // The indexes of the passing entries, in list order; empty when no line can match.
    const QList<qsizetype> &passingEntries() const { return m_passing; }

private:
    static constexpr int Alphabet = 15;
    struct Node
    {
        int32_t next[Alphabet];
        int32_t fail = 0;
        int32_t output = -1;  // nearest node on the fail chain, itself included, that ends an entry
        int32_t pattern = -1; // distinct entry that ends here
        uint32_t stamp = 0;   // the line this node's chain was last reported in
    };

    std::vector<Node> m_nodes;
    std::vector<QList<qsizetype>> m_entriesOfPattern; // list indexes of each distinct entry
    QList<qsizetype> m_passing;
    QList<int32_t> m_patternsFound;
    uint32_t m_stamp = 0;
};

} // namespace velmora
