#pragma once

#include <QString>

#include <vector>

namespace velmora {

// Which saves of a group reach the disk: the group's rule as a pure function.
//
// A save that a later staged save of the very same target replaces in its group never reaches
// the disk (two names that differ in case are two files where case counts); a save still held
// from an earlier group (held only where the system folds case) is replaced by the group's save
// of the same folded name. A save replaced is reported with the outcome of the save that
// replaced it. What is left is committed: its data synced, renamed in announcement order, its
// folder synced.

struct PlannedSave
{
    QString target;      // the file written
    QString key;         // the target, case-folded
    bool staged = false; // false: it failed before, it is only reported
};

struct CommitPlan
{
    // Per save of the group, in announcement order: the index of the later save that replaces
    // it, or -1.
    std::vector<qsizetype> replacedBy;
    // Per held save: the index of the group's save that replaces it, or -1 (it waits on).
    std::vector<qsizetype> heldReplacedBy;

    // True for the saves whose temporaries are committed.
    bool commits(const std::vector<PlannedSave> &group, qsizetype i) const
    {
        return group[size_t(i)].staged && replacedBy[size_t(i)] < 0;
    }
};

// group is in announcement order; heldKeys are the keys of the saves held from groups before.
CommitPlan planCommit(const std::vector<PlannedSave> &group, const std::vector<QString> &heldKeys);

} // namespace velmora
