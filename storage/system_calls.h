#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// Every file-system call the storage module makes, one function per step, behind one interface:
// SystemCalls::real() is the platform's (system_calls_posix.cpp, system_calls_windows.cpp, the
// module's one place for POSIX and Win32 calls); tests hand the store a double that records the
// calls or answers for the system. Every function takes '/'-separated paths of any length (on
// Windows they reach the system as "\\?\" paths, free of its 260-character limit), is thread-safe
// and returns the empty text on success, otherwise the system's reason.
class SystemCalls
{
public:
    // An open file: a file descriptor, or a HANDLE.
    using Handle = qintptr;
    static constexpr Handle NoHandle = -1;

    // Outcome of writeNewFile().
    struct NewFile
    {
        enum class Status { Written, Exists, Failed };
        Status status = Status::Failed;
        QString reason; // Failed: why
    };

    // Outcome of replaceFile().
    struct Replaced
    {
        QString reason; // empty: done
        // The system refused because another program has the file open (Windows: replaceRule()
        // says so); the same call may succeed a moment later. Never set on POSIX, where an open
        // file is renamed over.
        bool inUse = false;
    };

    // The platform's calls; lives as long as the program.
    static SystemCalls &real();

    virtual ~SystemCalls() = default;

    // Creates path, which must not exist yet, and writes bytes into it; the data is not synced.
    // When the file at permissionsOf exists, the new file gets its permissions (POSIX mode bits;
    // Windows has none to give, a read-only file refuses to be replaced). On Windows the file is
    // marked hidden (replaceFile() takes the mark off again). Exists when a file of that name is
    // already there (nothing is changed then); on Failed the file is removed again.
    virtual NewFile writeNewFile(const QString &path, const QByteArray &bytes,
                                 const QString &permissionsOf) = 0;

    // Makes the data of the file at path durable: fdatasync on POSIX, FlushFileBuffers on Windows.
    virtual QString syncFileData(const QString &path) = 0;

    // Makes all the data of the file system that holds folder durable in one call (syncfs on
    // Linux). Where there is no such call it answers as unsupported.
    virtual QString syncFileSystem(const QString &folder) = 0;

    // Renames from to to, replacing a file already at to in one step. Nothing changes on failure.
    virtual Replaced replaceFile(const QString &from, const QString &to) = 0;

    // Makes the entries of folder (renames into it) durable: fsync on the folder on POSIX,
    // FlushFileBuffers on the folder opened with FILE_FLAG_BACKUP_SEMANTICS on Windows. A file
    // system that offers no such flush on Windows (it refuses the folder's handle or its flush)
    // is no failure: the empty text, and *flushed false. There a rename that a power cut
    // interrupts may leave the old file in place, whole.
    virtual QString syncFolder(const QString &folder, bool *flushed = nullptr) = 0;

    // Removes the file at path; true when it is gone.
    virtual bool removeFile(const QString &path) = 0;

    // Whether a new file could be made in folder and renamed to target (a file in it, which may
    // not exist), asked of the system without making one: write and search permission on the
    // folder on POSIX (for the process's effective user; a read-only file system refuses too); on
    // Windows the right to add a file when the folder is opened, and a target that is not
    // read-only.
    virtual QString mayReplaceIn(const QString &folder, const QString &target) = 0;

    // The steps of a lock file (FileLock). createLockFile() makes path, which must not exist yet,
    // open for reading and writing (on Windows hidden, and shared for anything but deletion);
    // NoHandle and *reason on failure. openLockFile() opens an existing one; NoHandle when it
    // cannot.
    virtual Handle createLockFile(const QString &path, QString *reason) = 0;
    virtual Handle openLockFile(const QString &path) = 0;
    // Takes the exclusive lock on the open file: waiting for it, or failing at once when someone
    // holds it (flock, LockFileEx). The system lets go of it when the handle is closed or the
    // process ends, however it ends.
    virtual QString lockFile(Handle file, bool wait) = 0;
    // How many names the open file has: 0 once it was removed after it was opened; -1 and
    // *reason when the system cannot say.
    virtual qsizetype linkCount(Handle file, QString *reason) = 0;
    virtual void closeFile(Handle file) = 0;
    // Removes the lock file at path, which file holds, and closes file: removed while still held
    // where the system allows it, so no one takes a lock on a file that is going.
    virtual void removeLockFile(Handle file, const QString &path) = 0;
};

} // namespace velmora
