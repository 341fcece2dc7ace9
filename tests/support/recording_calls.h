#pragma once
// A double of the store's system calls: it makes the real calls and records each one, in the
// order made, and answers for the system where a test asks it to (another program holding a
// file, a sync that fails, a lock file removed between its creation and its lock, a sync that
// waits for the test).

#include "storage/system_calls.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace velmora::test {

class RecordingCalls final : public SystemCalls
{
public:
    // What the log holds, one line per call, with file names (not paths): "write T", "data T",
    // "filesystem F", "rename T>P", "folder F", "remove T", "lock-create L", "lock L",
    // "lock-remove L"; T a temporary's name, P the file it is renamed to, F a folder's name. A
    // test may add its own lines (note()), the saver's reports for example.
    QStringList log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    void note(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_log.append(line);
    }
    // Renames to a file of this name are refused as another program's open file does, times
    // times (-1: until release()).
    void hold(const QString &name, int times = -1)
    {
        std::lock_guard lock(m_mutex);
        m_held[name] = times;
    }
    void release(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_held.erase(name);
    }
    // Renames to a file of this name are refused with reason, not as in use.
    void refuse(const QString &name, const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_refused[name] = reason;
    }
    // The data sync of a temporary for a file of this name fails with reason.
    void failSync(const QString &name, const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_failedSyncs[name] = reason;
    }
    // The sync of a folder of this name fails with reason.
    void failFolderSync(const QString &name, const QString &reason)
    {
        std::lock_guard lock(m_mutex);
        m_failedFolderSyncs[name] = reason;
    }
    // The next times lock files made are removed between their creation and their lock.
    void removeLockFilesBeforeLocking(int times)
    {
        std::lock_guard lock(m_mutex);
        m_removeBeforeLock = times;
    }
    // While closed, every data sync waits until the gate is opened.
    void closeSyncGate()
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = false;
    }
    // Data syncs waiting at the closed gate now.
    qsizetype syncsAtGate() const
    {
        std::lock_guard lock(m_mutex);
        return m_atGate;
    }
    void openSyncGate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_gateOpen = true;
        }
        m_gate.notify_all();
    }
    qsizetype count(const QString &prefix) const
    {
        std::lock_guard lock(m_mutex);
        qsizetype n = 0;
        for (const QString &line : m_log)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    NewFile writeNewFile(const QString &path, const QByteArray &bytes,
                         const QString &permissionsOf) override
    {
        const NewFile written = real().writeNewFile(path, bytes, permissionsOf);
        std::lock_guard lock(m_mutex);
        m_targets[name(path)] = name(permissionsOf);
        if (written.status == NewFile::Status::Written)
            m_log.append(u"write "_qs + name(path));
        return written;
    }

    QString syncFileData(const QString &path) override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_atGate;
            m_gate.wait(lock, [this] { return m_gateOpen; });
            --m_atGate;
            m_log.append(u"data "_qs + name(path));
            const auto failed = m_failedSyncs.find(m_targets.value(name(path)));
            if (failed != m_failedSyncs.end())
                return failed->second;
        }
        return real().syncFileData(path);
    }

    QString syncFileSystem(const QString &folder) override
    {
        note(u"filesystem "_qs + name(folder));
        return real().syncFileSystem(folder);
    }

    Replaced replaceFile(const QString &from, const QString &to) override
    {
        {
            std::lock_guard lock(m_mutex);
            const QString line = u"rename "_qs + name(from) + u'>' + name(to);
            if (const auto refused = m_refused.find(name(to)); refused != m_refused.end()) {
                m_log.append(line + u" refused"_qs);
                return {refused->second, false};
            }
            if (auto held = m_held.find(name(to)); held != m_held.end()) {
                if (held->second != 0) {
                    if (held->second > 0)
                        --held->second;
                    m_log.append(line + u" held"_qs);
                    return {u"held by another program"_qs, true};
                }
            }
        }
        const Replaced replaced = real().replaceFile(from, to);
        note(u"rename "_qs + name(from) + u'>' + name(to) +
             (replaced.reason.isEmpty() ? QString() : u" failed"_qs));
        return replaced;
    }

    QString syncFolder(const QString &folder, bool *flushed) override
    {
        note(u"folder "_qs + name(folder));
        {
            std::lock_guard lock(m_mutex);
            if (const auto failed = m_failedFolderSyncs.find(name(folder));
                failed != m_failedFolderSyncs.end())
                return failed->second;
        }
        return real().syncFolder(folder, flushed);
    }

    bool removeFile(const QString &path) override
    {
        const bool removed = real().removeFile(path);
        note(u"remove "_qs + name(path));
        return removed;
    }

    // Asked before a save, changing nothing: passed on, not noted.
    QString mayReplaceIn(const QString &folder, const QString &target) override
    {
        return real().mayReplaceIn(folder, target);
    }

    Handle createLockFile(const QString &path, QString *reason) override
    {
        const Handle file = real().createLockFile(path, reason);
        std::lock_guard lock(m_mutex);
        m_log.append(u"lock-create "_qs + name(path));
        m_lockPaths[file] = path;
        return file;
    }
    Handle openLockFile(const QString &path) override
    {
        const Handle file = real().openLockFile(path);
        std::lock_guard lock(m_mutex);
        m_lockPaths[file] = path;
        return file;
    }
    QString lockFile(Handle file, bool wait) override
    {
        QString path;
        bool remove = false;
        {
            std::lock_guard lock(m_mutex);
            path = m_lockPaths[file];
            remove = wait && m_removeBeforeLock > 0;
            if (remove)
                --m_removeBeforeLock;
        }
        // Another run's clean-up, in the moment between the creation and the lock. Windows lets
        // no one remove a lock file its maker has open, so there it stays.
        if (remove)
            real().removeFile(path);
        const QString reason = real().lockFile(file, wait);
        note(u"lock "_qs + name(path));
        return reason;
    }
    qsizetype linkCount(Handle file, QString *reason) override
    {
        return real().linkCount(file, reason);
    }
    void closeFile(Handle file) override { real().closeFile(file); }
    void removeLockFile(Handle file, const QString &path) override
    {
        note(u"lock-remove "_qs + name(path));
        real().removeLockFile(file, path);
    }

private:
    static QString name(const QString &path) { return QFileInfo(path).fileName(); }

    mutable std::mutex m_mutex;
    std::condition_variable m_gate;
    bool m_gateOpen = true;
    QStringList m_log;
    QHash<QString, QString> m_targets;    // temporary's name -> the name it is written for
    std::map<QString, int> m_held;        // name -> refusals left (-1: until released)
    std::map<QString, QString> m_refused; // name -> reason
    std::map<QString, QString> m_failedSyncs;
    std::map<QString, QString> m_failedFolderSyncs; // by folder name
    qsizetype m_atGate = 0;
    std::map<Handle, QString> m_lockPaths;
    int m_removeBeforeLock = 0;
};

} // namespace velmora::test
