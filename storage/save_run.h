#pragma once

#include "storage/file_lock.h"
#include "storage/system_calls.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace velmora {

// One run of saves (a GroupSaver's life) and what it owns in the folders it saves into.
//
// A run is named by a random token. Its temporaries are ".velmora-<token>-<n>.tmp" (hidden, and
// never a picture's name), and in each folder it saves into it holds the lock of its own file
// ".velmora-<token>.lock" for as long as it lives. The system lets go of the lock when the
// process ends, however it ends, so a lock that can be taken tells a run that has ended, in any
// process, container or host that shares the folder.
class SaveRun
{
public:
    // Temporaries whose run left no lock file are taken as left behind once this old.
    static constexpr std::chrono::hours StaleAge{1};

    // Whether the run takes its lock in the folders it enters.
    enum class Lock {
        InEachFolder,
        // None: for a run of one file saved at once (the query's), whose temporary lives for the
        // few milliseconds of its own save. Its lock file would cost about a tenth of the save
        // (one more file made and removed beside it); the temporary is safe from other runs for
        // StaleAge all the same, and a crash's leftover goes once it is that old.
        None,
    };

    // calls must outlive the run.
    explicit SaveRun(Lock lock = Lock::InEachFolder, SystemCalls &calls = SystemCalls::real());
    // Lets go of the locks and removes the lock files; the run's temporaries must be gone.
    ~SaveRun();
    SaveRun(const SaveRun &) = delete;
    SaveRun &operator=(const SaveRun &) = delete;

    // The first call for a folder removes what ended runs left there (removeStale) and takes
    // this run's lock in it. A lock that cannot be made (a folder that is missing or cannot be
    // written) is not an error here: the saves into it fail on their own. Thread-safe.
    void enter(const QString &folder);
    // A name for a new temporary in folder, one not given before. Thread-safe.
    QString temporaryPath(const QString &folder);
    const QString &token() const { return m_token; }

    // True for a temporary's or a lock file's name of any run.
    static bool isRunFileName(const QString &name);
    // Removes from folder the temporaries and lock files that runs which have ended left behind:
    // every file of a run whose lock can be taken, and a temporary of no lock file (another
    // version's, or one whose lock file was lost) once it is older than StaleAge. Nothing else is
    // touched: not the run of ownToken, not a run that holds its lock, nothing but a plain file
    // named exactly so.
    static void removeStale(const QString &folder, const QString &ownToken,
                            SystemCalls &calls = SystemCalls::real());

private:
    const QString m_token;
    const Lock m_lock;
    SystemCalls &m_calls;
    std::atomic<quint64> m_next{0};
    std::mutex m_mutex;
    std::map<QString, FileLock> m_locks; // folder (absolute) -> this run's lock
};

} // namespace velmora
