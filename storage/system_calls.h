#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// The file-system calls a durable save is made of, one function per step: the storage module's
// one place for POSIX and Win32 calls, with one source for each (system_calls_posix.cpp,
// system_calls_windows.cpp). Every function takes '/'-separated paths of any length (on Windows
// they reach the system as "\\?\" paths, free of its 260-character limit), is thread-safe and
// returns the empty text on success, otherwise the system's reason.
namespace velmora::system_calls {

// Outcome of writeNewFile().
struct NewFile
{
    enum class Status { Written, Exists, Failed };
    Status status = Status::Failed;
    QString reason; // Failed: why
};

// Creates path, which must not exist yet, and writes bytes into it; the data is not synced. When
// the file at permissionsOf exists, the new file gets its permissions (POSIX mode bits; Windows
// has none to give, a read-only file refuses to be replaced). On Windows the file is marked
// hidden (replaceFile() takes the mark off again). Exists when a file of that name is already
// there (nothing is changed then); on Failed the file is removed again.
NewFile writeNewFile(const QString &path, const QByteArray &bytes, const QString &permissionsOf);

// Makes the data of the file at path durable: fdatasync on POSIX, FlushFileBuffers on Windows.
QString syncFileData(const QString &path);

// Makes all the data of the file system that holds folder durable in one call (syncfs on Linux).
// Where there is no such call it answers as unsupported.
QString syncFileSystem(const QString &folder);

// Outcome of replaceFile().
struct Replaced
{
    QString reason; // empty: done
    // The system refused because another program has the file open (on Windows: a sharing or
    // lock violation, or access denied on a file that is neither read-only nor a folder); the
    // same call may succeed a moment later. Never set on POSIX, where an open file is renamed over.
    bool inUse = false;
};

// Renames from to to, replacing a file already at to in one step. Nothing changes on failure.
Replaced replaceFile(const QString &from, const QString &to);

// Makes the entries of folder (renames into it) durable: fsync on the folder on POSIX,
// FlushFileBuffers on the folder opened with FILE_FLAG_BACKUP_SEMANTICS on Windows. A file system
// that offers no such flush on Windows (it refuses the folder's handle or its flush) is no
// failure: the empty text, and *flushed false. There a rename that a power cut interrupts may
// leave the old file in place, whole.
QString syncFolder(const QString &folder, bool *flushed = nullptr);

// Whether a new file could be made in folder and renamed to target (a file in it, which may not
// exist), asked of the system without making one: write and search permission on the folder on
// POSIX (for the process's effective user; a read-only file system refuses too); on Windows the
// right to add a file when the folder is opened, and a target that is not read-only.
QString mayReplaceIn(const QString &folder, const QString &target);

// The path as the C library's narrow calls (fopen, open) take it: the file name encoding on
// POSIX; on Windows the system's code page, through the folder's short name where the long one
// holds a character that code page lacks. Empty when it cannot be named so.
QByteArray narrowPath(const QString &path);

// Removes the file at path; true when it is gone.
bool removeFile(const QString &path);

// An exclusive lock on a small file, held until the object is destroyed; the system lets go of it
// when the process ends, however it ends (flock on POSIX, LockFileEx on Windows). Move-only.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { close(); }
    FileLock(FileLock &&other) noexcept
        : m_handle(std::exchange(other.m_handle, -1)), m_path(std::move(other.m_path))
    {
    }
    FileLock &operator=(FileLock &&other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, -1);
            m_path = std::move(other.m_path);
        }
        return *this;
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Creates path, which must not exist yet, and locks it; on failure an invalid lock and
    // *reason says why.
    static FileLock create(const QString &path, QString *reason);
    // Locks the existing file at path if no one holds its lock; else (held, or no such file) an
    // invalid lock. Never waits.
    static FileLock tryTake(const QString &path);

    bool isValid() const { return m_handle != -1; }
    // Removes the file and lets go of the lock.
    void removeFile();

private:
    FileLock(qintptr handle, QString path) : m_handle(handle), m_path(std::move(path)) {}
    void close();

    qintptr m_handle = -1; // a file descriptor, or a HANDLE
    QString m_path;
};

} // namespace velmora::system_calls
