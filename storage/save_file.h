#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The outcome of a save: ok exactly when the file was written; otherwise error says why.
struct SaveResult
{
    bool ok = false;
    QString error;

    explicit operator bool() const { return ok; }
};

// Writes bytes to path atomically and durably, as a GroupSaver group of one: ok only once the file
// and its folder are on the disk. A replaced file is never half-written and keeps its
// permissions; a symbolic link at path stays and the file it leads to is written; a failure
// leaves the earlier file intact and no temporary file behind. On failure the error is the reason
// alone, without the path, which the caller names. Thread-safe.
SaveResult saveFile(const QString &path, const QByteArray &bytes);

// Why a save to path would fail before it starts, asked of the system without writing anything:
// the folder missing or not a folder, path (or where its link leads) a folder, a chain of links
// that does not end, a folder that takes no new file, a file that refuses to be replaced. The
// reason alone, without the path; empty when nothing is in the way. A save may still fail later
// (a full disk, a file held by another program too long).
QString savePathProblem(const QString &path);

// The file a save to path writes: path itself, or where a symbolic link at path leads, through a
// chain of them, so that the user's link stays and the file it names is replaced (or made, when
// the link dangles). The empty text, and *error set, for a chain that does not end.
QString writtenPath(const QString &path, QString *error);

} // namespace velmora
