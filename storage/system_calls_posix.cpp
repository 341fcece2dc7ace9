// The POSIX half of the storage module's system calls (system_calls.h).
#include "storage/system_calls.h"

#include "storage/texts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::system_calls {

namespace {

QString shortWrite(qint64 written, qint64 size)
{
    return QString::fromUtf16(storage_texts::WriteCutShort).arg(written).arg(size);
}

} // namespace

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return qt_error_string(error);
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

} // namespace

NewFile writeNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = native(path);
    const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return {NewFile::Status::Exists, {}};
        return {NewFile::Status::Failed, errnoText(errno)};
    }
    qint64 written = 0;
    QString reason;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = errnoText(errno);
            break;
        }
        if (n == 0) {
            reason = shortWrite(written, bytes.size());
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

QString syncFileData(const QString &path)
{
    // The data written through another descriptor is the file's, so a fresh one syncs it too;
    // holding every descriptor of a group open until its sync would run into the process's limit.
    return syncOpened(path, 0, ::fdatasync);
}

QString syncFileSystem(const QString &folder)
{
#ifdef Q_OS_LINUX
    return syncOpened(folder, O_DIRECTORY, ::syncfs);
#else
    Q_UNUSED(folder);
    return errnoText(ENOSYS);
#endif
}

QString replaceFile(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        return errnoText(errno);
    return {};
}

QString syncFolder(const QString &folder)
{
    return syncOpened(folder, O_DIRECTORY, ::fsync);
}

bool removeFile(const QString &path)
{
    return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
}

bool processIsAlive(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // EPERM: it exists, it is only someone else's.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace velmora::system_calls
