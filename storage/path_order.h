#pragma once

#include <QHash> // std::hash<QString>
#include <QString>

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora {

// The order of the saves of each path: a save is ready for its group only once every earlier save
// of its path (by key) is staged or has failed, so one path's saves reach their groups in the
// order announced while saves of other paths go on. Not thread-safe: its owner locks.
class PathOrder
{
public:
    // Slots rise from one call to the next.
    void announce(qsizetype slot, const QString &key);
    // The save in slot is staged or has failed; the saves that are ready now join the ready ones.
    void resolve(qsizetype slot, const QString &key);
    // Up to limit ready saves, oldest first, taken out.
    std::vector<qsizetype> take(qsizetype limit);
    qsizetype readyCount() const { return qsizetype(m_ready.size()); }

private:
    std::unordered_map<QString, std::deque<qsizetype>> m_lanes; // key -> slots not yet ready
    std::unordered_set<qsizetype> m_resolved; // resolved, waiting for an earlier one of its key
    std::deque<qsizetype> m_ready;
};

} // namespace velmora
