/*
 * Reduces a one-file save to a flag and a reason, and checks a path beforehand by looking at its
 * target's folder, then the target itself.
 */
#include "storage/save_file.h"

#include "storage/group_saver.h"
#include "storage/system_calls.h"
#include "storage/texts.h"

#include <QFileInfo>

namespace velmora {

SaveResult saveFile(const QString &path, const QByteArray &bytes)
{
    // The same durability, clean-up and reasons as the batch's saves.
    const GroupSaver::Result saved = GroupSaver::saveOne(path, bytes);
    return {saved.error.isEmpty(), saved.error};
}

QString savePathProblem(const QString &path)
{
    QString error;
    // Links are followed first, so the checks below concern the file that would be replaced, not
    // the link.
    const QString target = writtenPath(path, &error);
    if (target.isEmpty())
        return error;
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    // Asked before isDir(), which is false for a missing folder too.
    if (!folder.exists())
        return QString::fromUtf16(storage_texts::FolderMissing);
    if (!folder.isDir())
        return QString::fromUtf16(storage_texts::FolderNotFolder);
    if (file.isDir())
        return QString::fromUtf16(storage_texts::PathIsFolder);
    return SystemCalls::real().mayReplaceIn(folder.absoluteFilePath(), target);
}

} // namespace velmora
