#include "snapshot/durable_files.h"

#include "snapshot/texts.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora::durable {

namespace {

QString shortWrite(qint64 written, qint64 size)
{
    return QString::fromUtf16(snapshot_texts::WriteCutShort).arg(written).arg(size);
}

} // namespace

#ifdef Q_OS_WIN

namespace {

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastError()
{
    return qt_error_string(int(GetLastError()));
}

} // namespace

NewFile writeNewFile(const QString &path, const QByteArray &bytes)
{
    // Hidden, as a dot makes it elsewhere: a temporary is no picture to the user.
    const HANDLE file = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return {NewFile::Status::Exists, {}};
        return {NewFile::Status::Failed, qt_error_string(int(error))};
    }
    qint64 written = 0;
    QString reason;
    while (written < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = DWORD(qMin<qint64>(bytes.size() - written, 1 << 30));
        if (!WriteFile(file, bytes.constData() + written, chunk, &n, nullptr)) {
            reason = lastError();
            break;
        }
        if (n == 0) {
            reason = shortWrite(written, bytes.size());
            break;
        }
        written += n;
    }
    if (!CloseHandle(file) && reason.isEmpty())
        reason = lastError();
    if (!reason.isEmpty()) {
        DeleteFileW(native(path).c_str());
        return {NewFile::Status::Failed, reason};
    }
    return {NewFile::Status::Written, {}};
}

QString syncFileData(const QString &path)
{
    const HANDLE file =
        CreateFileW(native(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    QString reason;
    if (!FlushFileBuffers(file))
        reason = lastError();
    CloseHandle(file);
    return reason;
}

QString syncFileSystem(const QString &)
{
    return QString::fromUtf16(snapshot_texts::NotSupported);
}

QString replaceFile(const QString &from, const QString &to)
{
    // The renamed file keeps the temporary's attributes: the picture must not stay hidden.
    if (!SetFileAttributesW(native(from).c_str(), FILE_ATTRIBUTE_NORMAL))
        return lastError();
    if (!MoveFileExW(native(from).c_str(), native(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError();
    return {};
}

QString syncFolder(const QString &)
{
    return {};
}

bool removeFile(const QString &path)
{
    return DeleteFileW(native(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool processIsAlive(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) // no such process, or one we may not look at: only the first has ended
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

#else // POSIX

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

#endif

} // namespace velmora::durable
