// The Windows half of the storage module's system calls (system_calls.h).
#include "storage/system_calls.h"

#include "storage/texts.h"

#include <QDir>
#include <QFile>

#include <windows.h>

namespace velmora::system_calls {

namespace {

QString shortWrite(qint64 written, qint64 size)
{
    return QString::fromUtf16(storage_texts::WriteCutShort).arg(written).arg(size);
}

} // namespace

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
    return QString::fromUtf16(storage_texts::NotSupported);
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

} // namespace velmora::system_calls
