#pragma once

#include "storage/system_calls.h"

#include <QString>

#include <utility>

namespace velmora {

// An exclusive lock on a small file, held until the object is destroyed; the system lets go of it
// when the process ends, however it ends. Made of the lock steps of SystemCalls, which must
// outlive it. Move-only.
class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { close(); }
    FileLock(FileLock &&other) noexcept
        : m_calls(other.m_calls), m_handle(std::exchange(other.m_handle, SystemCalls::NoHandle)),
          m_path(std::move(other.m_path))
    {
    }
    FileLock &operator=(FileLock &&other) noexcept
    {
        if (this != &other) {
            close();
            m_calls = other.m_calls;
            m_handle = std::exchange(other.m_handle, SystemCalls::NoHandle);
            m_path = std::move(other.m_path);
        }
        return *this;
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Creates path, which must not exist yet, and locks it; on failure an invalid lock and
    // *reason says why. A lock taken on a file that another run's clean-up removed in the moment
    // between its creation and its locking is let go, and the file made again.
    static FileLock create(const QString &path, QString *reason,
                           SystemCalls &calls = SystemCalls::real());
    // Locks the existing file at path if no one holds its lock; else (held, or no such file) an
    // invalid lock. Never waits.
    static FileLock tryTake(const QString &path, SystemCalls &calls = SystemCalls::real());

    bool isValid() const { return m_handle != SystemCalls::NoHandle; }
    // Removes the file and lets go of the lock.
    void removeFile();

private:
    FileLock(SystemCalls &calls, SystemCalls::Handle handle, QString path)
        : m_calls(&calls), m_handle(handle), m_path(std::move(path))
    {
    }
    void close();

    SystemCalls *m_calls = nullptr;
    SystemCalls::Handle m_handle = SystemCalls::NoHandle;
    QString m_path;
};

} // namespace velmora
