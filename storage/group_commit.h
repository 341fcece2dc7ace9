#pragma once

#include "storage/held_queue.h"
#include "storage/save_record.h"
#include "storage/store_options.h"

#include <vector>

namespace velmora {

// The commit of groups of staged saves, the same for the batch's groups and the query's save of
// one: which saves reach the disk (planCommit), their data made durable, their renames in
// announcement order, the saves whose file another program holds kept for another try (a
// HeldQueue), and each folder renamed into synced once before a save is settled. Not
// thread-safe: one committer owns it.
class GroupCommit
{
public:
    using Clock = HeldQueue::Clock;

    explicit GroupCommit(const StoreOptions &options);

    // Commits group, in announcement order: a save that failed before, or that a later one
    // replaces, is settled with it; the others are synced and renamed, or held.
    void commit(std::vector<SaveRecord> group);
    // Tries again the held saves that are due.
    void retryDue() { m_held.retryDue(Clock::now(), m_renamed, m_done); }
    bool holding() const { return !m_held.empty(); }
    Clock::time_point nextTry() const { return m_held.nextTry(); }

    // Syncs the folders of the saves renamed since the last call, and hands over every save
    // settled meanwhile, each with the saves it replaced: their outcome is final.
    std::vector<SaveRecord> settle();

private:
    void rename(SaveRecord &&save);
    void fail(SaveRecord &save, const QString &reason);

    SystemCalls &m_calls;
    const StoreOptions::Sync m_sync;
    HeldQueue m_held;
    std::vector<SaveRecord> m_renamed; // in place, their folders still to be synced
    std::vector<SaveRecord> m_done;
};

} // namespace velmora
