/*
 * Holds back saves that resolve early, so that the slots of one key become ready in announcement
 * order.
 */
#include "storage/path_order.h"

#include <algorithm>

namespace velmora {

void PathOrder::announce(qsizetype slot, const QString &key)
{
    m_lanes[key].push_back(slot);
}

void PathOrder::resolve(qsizetype slot, const QString &key)
{
    m_resolved.insert(slot);
    const auto lane = m_lanes.find(key);
    std::deque<qsizetype> &waiting = lane->second;
    // With slots 1 and 2 of one key, resolving 2 first leaves it in m_resolved; resolving 1 then
    // releases both, 1 before 2.
    while (!waiting.empty() && m_resolved.erase(waiting.front()) > 0) {
        m_ready.push_back(waiting.front());
        waiting.pop_front();
    }
    if (waiting.empty())
        m_lanes.erase(lane);
}

std::vector<qsizetype> PathOrder::take(qsizetype limit)
{
    const auto count = size_t(std::min(limit, readyCount()));
    std::vector<qsizetype> taken(m_ready.begin(), m_ready.begin() + qsizetype(count));
    m_ready.erase(m_ready.begin(), m_ready.begin() + qsizetype(count));
    return taken;
}

} // namespace velmora
