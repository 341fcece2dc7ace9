// The POSIX half of the storage module's system calls (system_calls.h).
#include "storage/system_calls.h"

#include "storage/system_reason.h"
#include "storage/texts.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return systemReason(error);
}

// Opens path, retrying when a signal interrupts the call.
int openRetrying(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens path read-only with flags added and runs sync(fd) on it; the reason it failed, or empty.
template <class Sync> QString syncOpened(const QString &path, int flags, Sync sync)
{
    const int fd = openRetrying(native(path), O_RDONLY | flags);
    if (fd < 0)
        return errnoText(errno);
    const QString reason = sync(fd) != 0 ? errnoText(errno) : QString();
    ::close(fd);
    return reason;
}

// The real calls, as the system makes them.
class PosixCalls final : public SystemCalls
{
public:
    NewFile writeNewFile(const QString &path, const QByteArray &bytes,
                         const QString &permissionsOf) override
    {
        const QByteArray name = native(path);
        const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                return {NewFile::Status::Exists, {}};
            return {NewFile::Status::Failed, errnoText(errno)};
        }
        // The file it replaces keeps its permissions; one it does not gets the umask's. A mode that
        // cannot be given (set-user-ID bits of another's file) leaves the umask's.
        struct stat existing;
        if (::stat(native(permissionsOf).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
        qint64 written = 0;
        QString reason;
        while (written < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = errnoText(errno);
                break;
            }
            if (n == 0) {
                reason =
                    QString::fromUtf16(storage_texts::WriteCutShort).arg(written).arg(bytes.size());
                break;
            }
            written += n;
        }
#ifdef Q_OS_LINUX
        // Start writing the data out now, so the disk works while the group fills and the group's
        // sync finds little left to do. Only a hint: the sync is what makes the data durable.
        if (reason.isEmpty())
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        if (::close(fd) != 0 && reason.isEmpty() && errno != EINTR)
            reason = errnoText(errno);
        if (!reason.isEmpty()) {
            ::unlink(name.constData());
            return {NewFile::Status::Failed, reason};
        }
        return {NewFile::Status::Written, {}};
    }

    QString syncFileData(const QString &path) override
    {
        // The data written through another descriptor is the file's, so a fresh one syncs it too;
        // holding every descriptor of a group open until its sync would run into the process's
        // limit.
        return syncOpened(path, 0, ::fdatasync);
    }

    QString syncFileSystem(const QString &folder) override
    {
#ifdef Q_OS_LINUX
        return syncOpened(folder, O_DIRECTORY, ::syncfs);
#else
        Q_UNUSED(folder);
        return errnoText(ENOSYS);
#endif
    }

    Replaced replaceFile(const QString &from, const QString &to) override
    {
        if (::rename(native(from).constData(), native(to).constData()) != 0)
            return {errnoText(errno), false};
        return {};
    }

    QString syncFolder(const QString &folder, bool *flushed) override
    {
        const QString reason = syncOpened(folder, O_DIRECTORY, ::fsync);
        if (flushed)
            *flushed = reason.isEmpty();
        return reason;
    }

    bool removeFile(const QString &path) override
    {
        return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
    }

    QString mayReplaceIn(const QString &folder, const QString &) override
    {
        // A rename replaces a file whatever its own permissions: the folder's alone count.
        if (::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return errnoText(errno);
        return {};
    }

    Handle createLockFile(const QString &path, QString *reason) override
    {
        const int fd = openRetrying(native(path), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd < 0)
            *reason = errnoText(errno);
        return fd < 0 ? NoHandle : Handle(fd);
    }

    Handle openLockFile(const QString &path) override
    {
        const int fd = openRetrying(native(path), O_RDONLY);
        return fd < 0 ? NoHandle : Handle(fd);
    }

    QString lockFile(Handle file, bool wait) override
    {
        int result = -1;
        do {
            result = ::flock(int(file), LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (result != 0 && errno == EINTR);
        return result == 0 ? QString() : errnoText(errno);
    }

    qsizetype linkCount(Handle file, QString *reason) override
    {
        struct stat status;
        if (::fstat(int(file), &status) != 0) {
            *reason = errnoText(errno);
            return -1;
        }
        return qsizetype(status.st_nlink);
    }

    void closeFile(Handle file) override
    {
        ::close(int(file));
    }

    void removeLockFile(Handle file, const QString &path) override
    {
        ::unlink(native(path).constData());
        ::close(int(file));
    }
};

} // namespace

SystemCalls &SystemCalls::real()
{
    static PosixCalls calls;
    return calls;
}

} // namespace velmora
