/*
 * Works out, without touching the disk, which saves of a group are written: a backward pass finds
 * what replaces each staged save, and a forward pass matches the held keys to the saves left.
 */
#include "storage/commit_plan.h"

#include <QHash> // std::hash<QString>

#include <unordered_map>

namespace velmora {

CommitPlan planCommit(const std::vector<PlannedSave> &group, const std::vector<QString> &heldKeys)
{
    CommitPlan plan;
    plan.replacedBy.assign(group.size(), -1);
    std::unordered_map<QString, qsizetype> latest; // target -> its last staged save
    // Backwards, the first staged save met for a target is its last, so replacements never chain:
    // three saves of A give 2, 2, -1.
    for (qsizetype i = qsizetype(group.size()) - 1; i >= 0; --i) {
        const PlannedSave &save = group[size_t(i)];
        if (!save.staged)
            continue;
        const auto [at, fresh] = latest.try_emplace(save.target, i);
        if (!fresh)
            plan.replacedBy[size_t(i)] = at->second;
    }
    // A held save goes to the first committed save of its folded name.
    std::unordered_map<QString, qsizetype> firstOfKey;
    for (qsizetype i = 0; i < qsizetype(group.size()); ++i) {
        if (plan.commits(group, i))
            firstOfKey.try_emplace(group[size_t(i)].key, i);
    }
    plan.heldReplacedBy.reserve(heldKeys.size());
    for (const QString &key : heldKeys) {
        const auto at = firstOfKey.find(key);
        plan.heldReplacedBy.push_back(at == firstOfKey.end() ? -1 : at->second);
    }
    return plan;
}

} // namespace velmora
