/*
 * Keeps refused renames alive between tries by moving each record through m_held until it ends in
 * one place: renamed, done, or the replaced list of a later save. The caller passes in the time,
 * and nextTry() tells it when retryDue() next has work. keys() and handOver() are a pair matched
 * by index, so m_held must not change between the two calls.
 */
#include "storage/held_queue.h"

#include "storage/texts.h"

#include <algorithm>

namespace velmora {

void HeldQueue::hold(SaveRecord save, const QString &reason, Clock::time_point now)
{
    const Clock::duration wait = m_waits.after(Clock::duration::zero());
    m_held.push_back({std::move(save), now + m_waits.limit, now + wait, wait, reason});
}

std::vector<QString> HeldQueue::keys() const
{
    std::vector<QString> keys;
    keys.reserve(m_held.size());
    for (const Held &held : m_held)
        keys.push_back(held.save.key);
    return keys;
}

void HeldQueue::handOver(const std::vector<qsizetype> &replacedBy, std::vector<SaveRecord> &group)
{
    std::vector<Held> waiting;
    for (size_t h = 0; h < m_held.size(); ++h) {
        if (replacedBy[h] < 0) {
            waiting.push_back(std::move(m_held[h]));
            continue;
        }
        SaveRecord &save = m_held[h].save;
        // This content will never be renamed into place, so its temporary goes now; the record
        // lives on only to be reported with the later save's outcome.
        m_calls.removeFile(save.temporary);
        save.temporary.clear();
        group[size_t(replacedBy[h])].replaced.push_back(std::move(save));
    }
    m_held = std::move(waiting);
}

void HeldQueue::retryDue(Clock::time_point now, std::vector<SaveRecord> &renamed,
                         std::vector<SaveRecord> &done)
{
    std::vector<Held> waiting;
    for (Held &held : m_held) {
        if (held.next > now) {
            waiting.push_back(std::move(held));
            continue;
        }
        SaveRecord &save = held.save;
        const SystemCalls::Replaced replaced = m_calls.replaceFile(save.temporary, save.target);
        if (replaced.reason.isEmpty()) {
            save.temporary.clear();
            renamed.push_back(std::move(save));
            continue;
        }
        if (replaced.inUse && now < held.deadline) {
            held.wait = m_waits.after(held.wait);
            // The cap puts the last try on the deadline itself: with the default waits, prompt
            // tries come 50, 150, 350 and 750 ms after the first refusal, then every 800 ms up to
            // 4750, and finally at 5000 instead of 5550.
            held.next = std::min(now + held.wait, held.deadline);
            held.reason = replaced.reason;
            waiting.push_back(std::move(held));
            continue;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_waits.limit);
        save.error = replaced.inUse
                         ? QString::fromUtf16(storage_texts::HeldTooLong)
                               .arg(replaced.reason)
                               .arg(seconds.count())
                         : QString::fromUtf16(storage_texts::RenameFailed).arg(replaced.reason);
        m_calls.removeFile(save.temporary);
        save.temporary.clear();
        done.push_back(std::move(save));
    }
    m_held = std::move(waiting);
}

HeldQueue::Clock::time_point HeldQueue::nextTry() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const Held &held : m_held)
        next = std::min(next, held.next);
    return next;
}

} // namespace velmora
