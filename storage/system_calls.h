#pragma once

#include <QByteArray>
#include <QString>

// The file-system calls a durable save is made of, one function per step. This is the module's
// one place for POSIX and Win32 calls. Every function takes '/'-separated paths, is thread-safe
// and returns the empty text on success, otherwise the system's reason.
namespace velmora::system_calls {

// Outcome of writeNewFile().
struct NewFile
{
    enum class Status { Written, Exists, Failed };
    Status status = Status::Failed;
    QString reason; // Failed: why
};

// Creates path, which must not exist yet, and writes bytes into it; the data is not synced. On
// Windows the file is marked hidden (replaceFile() takes the mark off again).
// Exists when a file of that name is already there (nothing is changed then); on Failed the file
// is removed again.
NewFile writeNewFile(const QString &path, const QByteArray &bytes);

// Makes the data of the file at path durable: fdatasync on POSIX, FlushFileBuffers on Windows.
QString syncFileData(const QString &path);

// Makes all the data of the file system that holds folder durable in one call (syncfs on Linux).
// Where there is no such call it answers as unsupported.
QString syncFileSystem(const QString &folder);

// Renames from to to, replacing a file already at to in one step. On Windows the rename is
// written through to the disk before it returns.
QString replaceFile(const QString &from, const QString &to);

// Makes the entries of folder (renames into it) durable; nothing to do on Windows, whose
// replaceFile() already wrote them through.
QString syncFolder(const QString &folder);

// Removes the file at path; true when it is gone.
bool removeFile(const QString &path);

// True unless the process pid is known to have ended.
bool processIsAlive(qint64 pid);

} // namespace velmora::system_calls
