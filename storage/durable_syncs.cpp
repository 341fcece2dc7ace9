#include "storage/durable_syncs.h"

#include "parallel/in_parallel.h"
#include "storage/texts.h"

#include <QFileInfo>
#include <QHash> // std::hash<QString>

#include <algorithm>
#include <unordered_map>

namespace velmora {

namespace {

// The disk serves several syncs at once much faster than one after another, and more threads
// than this gain nothing more (measured: 256 files of 80 KB, 0.55 ms a file one by one, 0.14 ms
// from 16 threads).
constexpr int SyncThreads = 16;

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// Runs sync(folder) once for each folder of the saves' targets; per save, its folder's answer.
template <class Sync>
std::vector<QString> oncePerFolder(const std::vector<SaveRecord> &saves, const Sync &sync)
{
    std::unordered_map<QString, QString> synced; // folder -> reason
    std::vector<QString> reasons;
    reasons.reserve(saves.size());
    for (const SaveRecord &save : saves) {
        const QString folder = folderOf(save.target);
        auto at = synced.find(folder);
        if (at == synced.end())
            at = synced.emplace(folder, sync(folder)).first;
        reasons.push_back(at->second);
    }
    return reasons;
}

} // namespace

std::vector<QString> syncData(SystemCalls &calls, StoreOptions::Sync sync,
                              const std::vector<SaveRecord> &saves)
{
    if (sync == StoreOptions::Sync::FileSystem)
        return oncePerFolder(
            saves, [&calls](const QString &folder) { return calls.syncFileSystem(folder); });
    std::vector<QString> reasons(saves.size());
    inParallel(qsizetype(saves.size()), SyncThreads, [&](qsizetype i, int) {
        reasons[size_t(i)] = calls.syncFileData(saves[size_t(i)].temporary);
    });
    return reasons;
}

void syncFolders(SystemCalls &calls, std::vector<SaveRecord> &renamed)
{
    const std::vector<QString> reasons = oncePerFolder(
        renamed, [&calls](const QString &folder) { return calls.syncFolder(folder); });
    for (size_t i = 0; i < renamed.size(); ++i) {
        if (!reasons[i].isEmpty())
            renamed[i].error = QString::fromUtf16(storage_texts::FolderSyncFailed).arg(reasons[i]);
    }
}

} // namespace velmora
