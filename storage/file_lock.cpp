#include "storage/file_lock.h"

#include "storage/texts.h"

namespace velmora {

namespace {

// Times a lock file is made again when each one made was removed before it was locked.
constexpr int CreateAttempts = 3;

} // namespace

void FileLock::close()
{
    if (m_handle != SystemCalls::NoHandle)
        m_calls->closeFile(m_handle);
    m_handle = SystemCalls::NoHandle;
}

FileLock FileLock::create(const QString &path, QString *reason, SystemCalls &calls)
{
    // Another run's clean-up may take the lock between the file's creation and its locking, find
    // it stale and remove it; the lock is then on a file no one can see, and is tried again.
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        const SystemCalls::Handle file = calls.createLockFile(path, reason);
        if (file == SystemCalls::NoHandle)
            return {};
        *reason = calls.lockFile(file, true);
        qsizetype names = -1;
        if (reason->isEmpty())
            names = calls.linkCount(file, reason);
        if (names < 0) {
            calls.closeFile(file);
            calls.removeFile(path);
            return {};
        }
        if (names > 0)
            return FileLock(calls, file, path);
        calls.closeFile(file);
    }
    *reason = QString::fromUtf16(storage_texts::LockFileRemoved);
    return {};
}

FileLock FileLock::tryTake(const QString &path, SystemCalls &calls)
{
    const SystemCalls::Handle file = calls.openLockFile(path);
    if (file == SystemCalls::NoHandle)
        return {};
    if (!calls.lockFile(file, false).isEmpty()) {
        calls.closeFile(file);
        return {};
    }
    return FileLock(calls, file, path);
}

void FileLock::removeFile()
{
    if (m_handle != SystemCalls::NoHandle)
        m_calls->removeLockFile(m_handle, m_path);
    m_handle = SystemCalls::NoHandle;
}

} // namespace velmora
