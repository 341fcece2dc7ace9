#pragma once

#include "storage/held_waits.h"
#include "storage/save_record.h"
#include "storage/system_calls.h"

#include <QString>

#include <chrono>
#include <vector>

namespace velmora {

// The saves whose rename another program's open file refused, each waiting for its next try:
// tried again after waits that grow (HeldWaits), until the limit after its first refusal, while
// the other saves go on. Not thread-safe: one committer owns it.
class HeldQueue
{
public:
    using Clock = std::chrono::steady_clock;

    HeldQueue(SystemCalls &calls, const HeldWaits &waits) : m_calls(calls), m_waits(waits) {}

    // save's rename was refused as in use at now, for reason (the system's).
    void hold(SaveRecord save, const QString &reason, Clock::time_point now);
    // The keys of the held saves, in the order held.
    std::vector<QString> keys() const;
    // Per held save (in keys()' order) the index of the save of group that replaces it, or -1:
    // each replaced one has its temporary removed and goes to the save that replaces it.
    void handOver(const std::vector<qsizetype> &replacedBy, std::vector<SaveRecord> &group);
    // Tries again every held save due at now: one put in place joins renamed; one refused still
    // at its deadline, or refused otherwise, fails with the system's reason and joins done.
    void retryDue(Clock::time_point now, std::vector<SaveRecord> &renamed,
                  std::vector<SaveRecord> &done);

    bool empty() const { return m_held.empty(); }
    // When the next one is due; Clock::time_point::max() when none is held.
    Clock::time_point nextTry() const;

private:
    struct Held
    {
        SaveRecord save;
        Clock::time_point deadline;
        Clock::time_point next;
        Clock::duration wait{};
        QString reason; // the system's, from the last refusal
    };

    SystemCalls &m_calls;
    const HeldWaits m_waits;
    std::vector<Held> m_held;
};

} // namespace velmora
