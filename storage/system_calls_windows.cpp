// The Windows half of the storage module's system calls (system_calls.h).
#include "storage/system_calls.h"

#include "storage/in_use_rule.h"
#include "storage/texts.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace velmora {

namespace {

// The path as the raw calls take it: absolute, with backslashes and the "\\?\" prefix, which
// lifts the 260-character limit (and with it every rewriting of the path, so it is cleaned first).
std::wstring native(const QString &path)
{
    const QString full =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (full.startsWith(u"\\\\?\\"))
        return full.toStdWString();
    if (full.startsWith(u"\\\\")) // \\server\share\...
        return (u"\\\\?\\UNC\\"_qs + full.mid(2)).toStdWString();
    return (u"\\\\?\\"_qs + full).toStdWString();
}

QString errorText(DWORD error)
{
    return qt_error_string(int(error));
}

QString lastError()
{
    return errorText(GetLastError());
}

RenameRefusal refusalOf(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
        return RenameRefusal::SharingViolation;
    case ERROR_LOCK_VIOLATION:
        return RenameRefusal::LockViolation;
    case ERROR_ACCESS_DENIED:
        return RenameRefusal::AccessDenied;
    default:
        return RenameRefusal::Other;
    }
}

TargetKind targetKind(const std::wstring &target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TargetKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return TargetKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return TargetKind::ReadOnlyFile;
    return TargetKind::PlainFile;
}

// Opens target for deletion, sharing everything: only another program's handle that shares no
// deletion stops that with a sharing violation.
DeleteProbe probeDelete(const std::wstring &target)
{
    const HANDLE file =
        CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return DeleteProbe::Opened;
    }
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
        return DeleteProbe::SharingViolation;
    case ERROR_ACCESS_DENIED:
        return DeleteProbe::AccessDenied;
    default:
        return DeleteProbe::Other;
    }
}

bool lockHandle(HANDLE handle, DWORD flags)
{
    OVERLAPPED at = {};
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at);
}

HANDLE handleOf(SystemCalls::Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The real calls, as the system makes them.
class WindowsCalls final : public SystemCalls
{
public:
    NewFile writeNewFile(const QString &path, const QByteArray &bytes, const QString &) override
    {
        // Hidden, as a dot makes it elsewhere: a temporary is no picture to the user.
        const std::wstring name = native(path);
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                return {NewFile::Status::Exists, {}};
            return {NewFile::Status::Failed, errorText(error)};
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
                reason =
                    QString::fromUtf16(storage_texts::WriteCutShort).arg(written).arg(bytes.size());
                break;
            }
            written += n;
        }
        if (!CloseHandle(file) && reason.isEmpty())
            reason = lastError();
        if (!reason.isEmpty()) {
            DeleteFileW(name.c_str());
            return {NewFile::Status::Failed, reason};
        }
        return {NewFile::Status::Written, {}};
    }

    QString syncFileData(const QString &path) override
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

    QString syncFileSystem(const QString &) override
    {
        return QString::fromUtf16(storage_texts::NotSupported);
    }

    Replaced replaceFile(const QString &from, const QString &to) override
    {
        const std::wstring source = native(from);
        const std::wstring target = native(to);
        // Windows refuses to replace a read-only file; Wine replaces it. Refused here alike, and as
        // the file's own doing, not another program's.
        if (targetKind(target) == TargetKind::ReadOnlyFile)
            return {errorText(ERROR_ACCESS_DENIED), false};
        // The renamed file keeps the temporary's attributes: the picture must not stay hidden.
        if (!SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL))
            return {lastError(), false};
        // MOVEFILE_WRITE_THROUGH waits for a move done as a copy; a rename within the folder is
        // made durable by syncFolder().
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {};
        const DWORD error = GetLastError();
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_HIDDEN);
        // A viewer, a virus scanner or Explorer's preview that has the picture open without delete
        // sharing makes the rename fail with access denied, as the folder's permissions do; only
        // the first lets go by itself, and only it stops an open for deletion with every sharing.
        const RenameRefusal refusal = refusalOf(error);
        const TargetKind kind = targetKind(target);
        const DeleteProbe probe =
            needsDeleteProbe(refusal, kind) ? probeDelete(target) : DeleteProbe::NotTried;
        switch (judgeRefusal(refusal, kind, probe)) {
        case RefusalVerdict::InUse:
            return {errorText(error), true};
        case RefusalVerdict::NoPermission:
            return {QString::fromUtf16(storage_texts::NoPermissionToReplace), false};
        case RefusalVerdict::Failed:
            break;
        }
        return {errorText(error), false};
    }

    QString syncFolder(const QString &folder, bool *flushed) override
    {
        if (flushed)
            *flushed = false;
        // NTFS flushes a folder's entries through a handle of the folder itself; FAT, network
        // shares and older systems refuse the handle or the flush, and keep only the weaker
        // promise.
        const auto flushNotOffered = [](DWORD error) {
            return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
                   error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER;
        };
        const HANDLE handle =
            CreateFileW(native(folder).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return flushNotOffered(error) ? QString() : errorText(error);
        }
        QString reason;
        if (FlushFileBuffers(handle)) {
            if (flushed)
                *flushed = true;
        } else if (const DWORD error = GetLastError(); !flushNotOffered(error)) {
            reason = errorText(error);
        }
        CloseHandle(handle);
        return reason;
    }

    bool removeFile(const QString &path) override
    {
        return DeleteFileW(native(path).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    }

    QString mayReplaceIn(const QString &folder, const QString &target) override
    {
        // A read-only file refuses to be replaced (replaceFile fails on it at once).
        const DWORD attributes = GetFileAttributesW(native(target).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return errorText(ERROR_ACCESS_DENIED);
        // The access check is made when the handle is opened: asking for the right to add a file
        // meets the folder's permissions, and nothing is made.
        const HANDLE handle =
            CreateFileW(native(folder).c_str(), FILE_ADD_FILE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return lastError();
        CloseHandle(handle);
        return {};
    }

    Handle createLockFile(const QString &path, QString *reason) override
    {
        // No delete sharing: while this handle is open, no one removes the file, not even a run
        // that takes the lock in the moment before this one does.
        const HANDLE file = CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *reason = lastError();
            return NoHandle;
        }
        return reinterpret_cast<Handle>(file);
    }

    Handle openLockFile(const QString &path) override
    {
        const HANDLE file = CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? NoHandle : reinterpret_cast<Handle>(file);
    }

    QString lockFile(Handle file, bool wait) override
    {
        return lockHandle(handleOf(file), wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY) ? QString()
                                                                                : lastError();
    }

    qsizetype linkCount(Handle file, QString *reason) override
    {
        BY_HANDLE_FILE_INFORMATION information;
        if (!GetFileInformationByHandle(handleOf(file), &information)) {
            *reason = lastError();
            return -1;
        }
        return qsizetype(information.nNumberOfLinks);
    }

    void closeFile(Handle file) override { CloseHandle(handleOf(file)); }

    void removeLockFile(Handle file, const QString &path) override
    {
        // A clean-up's handle shares deletion: the file goes while it is still held, once the
        // handle is closed. The owner's own handle shares none: it is closed first.
        const std::wstring name = native(path);
        if (!DeleteFileW(name.c_str())) {
            CloseHandle(handleOf(file));
            DeleteFileW(name.c_str());
            return;
        }
        CloseHandle(handleOf(file));
    }
};

} // namespace

SystemCalls &SystemCalls::real()
{
    static WindowsCalls calls;
    return calls;
}

} // namespace velmora
