/*
 * Carries a group of saves from their temporaries to a final outcome. commit() folds each replaced
 * save into its replacement, syncs the data of the rest and renames them, which leaves a save in
 * m_done, in m_renamed or in the held queue. settle() then syncs the folders of the renamed ones
 * and empties both lists to the caller.
 */
#include "storage/group_commit.h"

#include "storage/commit_plan.h"
#include "storage/durable_syncs.h"
#include "storage/texts.h"

namespace velmora {

GroupCommit::GroupCommit(const StoreOptions &options)
    : m_calls(*options.calls), m_sync(options.sync), m_held(*options.calls, options.held)
{
}

void GroupCommit::commit(std::vector<SaveRecord> group)
{
    std::vector<PlannedSave> planned;
    planned.reserve(group.size());
    for (const SaveRecord &save : group)
        planned.push_back({save.target, save.key, !save.temporary.isEmpty()});
    const CommitPlan plan = planCommit(planned, m_held.keys());

    // A replaced save need not reach the disk: it goes to the save that replaces it.
    for (size_t i = 0; i < group.size(); ++i) {
        if (plan.replacedBy[i] < 0)
            continue;
        m_calls.removeFile(group[i].temporary);
        group[i].temporary.clear();
        // The index is that of a staged save that nothing replaces, so this loop never moves the
        // receiving record away.
        group[size_t(plan.replacedBy[i])].replaced.push_back(std::move(group[i]));
    }
    // Must run before the loop below moves the records out, as the plan's numbers are positions in
    // group.
    m_held.handOver(plan.heldReplacedBy, group);
    std::vector<SaveRecord> kept;
    for (size_t i = 0; i < group.size(); ++i) {
        if (plan.replacedBy[i] >= 0)
            continue;
        if (plan.commits(planned, qsizetype(i)))
            kept.push_back(std::move(group[i]));
        else
            m_done.push_back(std::move(group[i]));
    }

    // Data before names: a rename that outlived a crash without its data would leave a damaged
    // file under the target's name.
    const std::vector<QString> reasons = syncData(m_calls, m_sync, kept);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!reasons[i].isEmpty()) {
            fail(kept[i], QString::fromUtf16(storage_texts::SyncFailed).arg(reasons[i]));
            m_done.push_back(std::move(kept[i]));
        } else {
            rename(std::move(kept[i]));
        }
    }
}

std::vector<SaveRecord> GroupCommit::settle()
{
    syncFolders(m_calls, m_renamed);
    for (SaveRecord &save : m_renamed)
        m_done.push_back(std::move(save));
    m_renamed.clear();
    return std::exchange(m_done, {});
}

void GroupCommit::rename(SaveRecord &&save)
{
    const SystemCalls::Replaced replaced = m_calls.replaceFile(save.temporary, save.target);
    if (replaced.reason.isEmpty()) {
        save.temporary.clear();
        m_renamed.push_back(std::move(save));
    } else if (replaced.inUse) {
        // The record keeps its temporary here, as its bytes are still to be renamed into place.
        m_held.hold(std::move(save), replaced.reason, Clock::now());
    } else {
        fail(save, QString::fromUtf16(storage_texts::RenameFailed).arg(replaced.reason));
        m_done.push_back(std::move(save));
    }
}

void GroupCommit::fail(SaveRecord &save, const QString &reason)
{
    save.error = reason;
    m_calls.removeFile(save.temporary);
    save.temporary.clear();
}

} // namespace velmora
