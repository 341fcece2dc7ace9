/*
 * Builds a trie of the distinct passing entries and completes it into a transition table, which
 * match() then follows along a line. The constructor does all the building; match() changes only
 * the stamps and its scratch list. Those are members, so one matcher must not run match() on two
 * threads at once. Each distinct text is a pattern, and m_entriesOfPattern turns patterns back
 * into list indexes.
 */
#include "queries/entry_matcher.h"

#include "queries/account_list.h"

#include <QHash>

#include <algorithm>
#include <queue>

namespace velmora {

namespace {

// Results from 0 to 14 index Node::next, so they must stay below Alphabet. 'e' and 'E' have
// separate symbols, which keeps matching case-sensitive.
int symbolOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    switch (u) {
    case u'+':
        return 10;
    case u'-':
        return 11;
    case u'.':
        return 12;
    case u'e':
        return 13;
    case u'E':
        return 14;
    default:
        return -1;
    }
}

} // namespace

EntryMatcher::EntryMatcher(const QStringList &entries)
{
    m_nodes.emplace_back();
    std::fill(std::begin(m_nodes[0].next), std::end(m_nodes[0].next), -1);

    QHash<QStringView, int32_t> patternOf;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries[i];
        if (!passesEntryTest(entry))
            continue;
        m_passing.append(i);
        const auto known = patternOf.constFind(entry);
        if (known != patternOf.constEnd()) {
            // For the list "12", "3", "12", pattern 0 holds the indexes 0 and 2, and pattern 1
            // holds 1.
            m_entriesOfPattern[size_t(*known)].append(i);
            continue;
        }
        int32_t node = 0;
        for (const QChar c : entry) {
            const int s = symbolOf(c); // a number text holds nothing else
            if (m_nodes[size_t(node)].next[s] < 0) {
                // The size before emplace_back is the new node's index. Nodes are reached by index
                // here because growing the vector may move them.
                m_nodes[size_t(node)].next[s] = int32_t(m_nodes.size());
                m_nodes.emplace_back();
                std::fill(std::begin(m_nodes.back().next), std::end(m_nodes.back().next), -1);
            }
            node = m_nodes[size_t(node)].next[s];
        }
        const auto pattern = int32_t(m_entriesOfPattern.size());
        m_nodes[size_t(node)].pattern = pattern;
        m_entriesOfPattern.push_back({i});
        patternOf.insert(entry, pattern);
    }

    // Breadth first: fail links, output links, and the full transition table, so that matching
    // follows exactly one edge per character.
    std::queue<int32_t> queue;
    Node &root = m_nodes[0];
    root.output = root.pattern >= 0 ? 0 : -1;
    for (int s = 0; s < Alphabet; ++s) {
        if (root.next[s] < 0) {
            root.next[s] = 0;
        } else {
            // Set apart from the loop below, whose rule would make a child of the root its own
            // fail node.
            m_nodes[size_t(root.next[s])].fail = 0;
            queue.push(root.next[s]);
        }
    }
    while (!queue.empty()) {
        const int32_t n = queue.front();
        queue.pop();
        Node &node = m_nodes[size_t(n)];
        // The fail node is shallower, so its output and its row are already complete. With entries
        // "12" and "2", the node of "12" outputs itself and fails to the node of "2", so the line
        // "12" finds both.
        node.output = node.pattern >= 0 ? n : m_nodes[size_t(node.fail)].output;
        for (int s = 0; s < Alphabet; ++s) {
            const int32_t child = node.next[s];
            const int32_t viaFail = m_nodes[size_t(node.fail)].next[s];
            if (child < 0) {
                node.next[s] = viaFail;
            } else {
                m_nodes[size_t(child)].fail = viaFail;
                queue.push(child);
            }
        }
    }
}

void EntryMatcher::match(QStringView line, QList<qsizetype> &found)
{
    found.clear();
    if (m_entriesOfPattern.empty())
        return;
    // A new stamp makes all earlier ones stale without touching the nodes. Zero is skipped because
    // it marks a node not yet reported.
    if (++m_stamp == 0) { // wrapped: forget every old stamp
        for (Node &node : m_nodes)
            node.stamp = 0;
        m_stamp = 1;
    }
    m_patternsFound.clear();

    int32_t state = 0;
    for (const QChar c : line) {
        const int s = symbolOf(c);
        if (s < 0) {
            state = 0;
            continue;
        }
        state = m_nodes[size_t(state)].next[s];
        // Report every entry ending here; a node already stamped for this line had its whole
        // chain reported then, so the walk stops there.
        for (int32_t t = m_nodes[size_t(state)].output; t >= 0;) {
            Node &node = m_nodes[size_t(t)];
            if (node.stamp == m_stamp)
                break;
            node.stamp = m_stamp;
            m_patternsFound.append(node.pattern);
            t = m_nodes[size_t(node.fail)].output;
        }
    }

    for (const int32_t pattern : std::as_const(m_patternsFound))
        found.append(m_entriesOfPattern[size_t(pattern)]);
    // Patterns come in the order they end in the line, while the indexes of one pattern are
    // already ascending, so a single pattern needs no sort.
    if (m_patternsFound.size() > 1)
        std::sort(found.begin(), found.end());
}

} // namespace velmora
