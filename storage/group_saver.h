#pragma once

#include "storage/path_order.h"
#include "storage/save_record.h"
#include "storage/save_run.h"
#include "storage/store_options.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velmora {

// Saves many files so that each is durable before it counts as written, with one sync for a
// whole group instead of one per file.
//
// Each file is first written to a temporary file beside its path, named by the saver's run
// (SaveRun: a random token, and a lock in each folder that tells others the run is alive). A group
// of staged files, up to GroupLimit of them or what is staged within GroupDelay of the first, is
// made durable at once, renamed into place in the order of announcement, and then each folder is
// synced once; only then is each file reported as written. A crash at any moment leaves every
// destination either its old file or the new one, whole; what it leaves besides are its run's
// temporaries and lock file, which the next saver into the folder removes.
//
// On Windows the folder is synced where its file system offers a flush of the folder (NTFS does);
// elsewhere (FAT, some network shares) the promise is weaker: a power cut just after a file was
// reported written may leave the old file in its place, still whole, never a half-written one.
//
// A symbolic link at a path stays: the file it leads to is replaced. An existing file's
// permissions are kept.
//
// A rename that the system refuses because another program has the file open (a viewer, a virus
// scanner, Explorer's preview; Windows only) is tried again after growing waits, for up to
// HeldWaits::limit from the first refusal, while other files go on; then the file is reported as
// not written, with the system's reason, and its old file stays. A read-only file is not in use: it
// fails at once.
//
// Saves of one path (compared case-insensitively, for file systems that fold case) take effect
// in the order they were announced; saves of different paths are independent, so files may be
// staged in any order from any thread. A save that a later save of the same path replaces, in
// its group or while it waits for another program, is never renamed into place: it is reported
// with the later save's outcome.
//
// Its parts: PathOrder keeps each path's saves in order, GroupCommit commits a group (with
// HeldQueue for held files and durable_syncs.h for the syncs), SaveRun owns the run's files; the
// saver itself takes the saves from their announcement to their report, and groups them.
class GroupSaver
{
public:
    // How a group's data is made durable, and the rest of what a saver is made of.
    using Sync = StoreOptions::Sync;
    using Options = StoreOptions;

    // The outcome of one announced save. error is empty exactly when the file was written; else
    // it is the reason alone, as PictureBoxSaveJPG's errors are: the caller names the path.
    struct Result
    {
        qsizetype order = 0; // as announced
        QString path;
        QString error;
    };
    using Reporter = std::function<void(const Result &)>;

    static constexpr qsizetype GroupLimit = 256;
    static constexpr std::chrono::milliseconds GroupDelay{50};

    // report is called once for every announced save, on the saver's own thread, without any of
    // the saver's locks held, in order of announcement within a group.
    explicit GroupSaver(Reporter report, Sync sync = Sync::FileData);
    GroupSaver(Reporter report, const Options &options);
    // Commits what is staged and waits until every announced save is reported: each one must
    // have been staged or abandoned before.
    ~GroupSaver();
    GroupSaver(const GroupSaver &) = delete;
    GroupSaver &operator=(const GroupSaver &) = delete;

    // An announced save, until it is staged or abandoned. One that is destroyed before, on any
    // way out of its scope (an exception included), is abandoned: no save is left unresolved,
    // and the saver's destructor never waits for one. Move-only; stage() and abandon() may be
    // called from any thread, once.
    class Pending
    {
    public:
        Pending() = default;
        ~Pending();
        Pending(Pending &&other) noexcept;
        Pending &operator=(Pending &&other) noexcept;
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;

        // Writes bytes to the save's temporary file; the rest follows with its group.
        void stage(const QByteArray &bytes);
        // The file will not be written, for reason (without the path).
        void abandon(const QString &reason);

    private:
        friend class GroupSaver;
        Pending(GroupSaver *saver, qsizetype slot) : m_saver(saver), m_slot(slot) {}

        GroupSaver *m_saver = nullptr; // null once resolved
        qsizetype m_slot = 0;
    };

    // Saves staged or abandoned and not yet reported that the saver holds before waitForRoom()
    // waits: two groups, so that one fills while the one before is synced.
    static constexpr qsizetype WaitingLimit = 2 * GroupLimit;

    // Announces the next save to path, in order; order is the caller's number for it (passed
    // back in its Result). The first save into a folder removes what ended runs left there
    // (SaveRun::enter). Called from one thread at a time.
    Pending announce(qsizetype order, const QString &path);
    // Waits up to timeout until the saver holds fewer than WaitingLimit saves waiting for their
    // group; true when it does. A caller that announces only after it keeps the saver's memory
    // and temporaries bounded.
    bool waitForRoom(std::chrono::milliseconds timeout);
    // Saves bytes to path as a group of one, with the same steps, rules and reasons as a saver's
    // group, on the calling thread (no saver, no thread of its own); returns once the file is
    // written, or has failed. Its run takes no lock (SaveRun::Lock::None). Thread-safe.
    static Result saveOne(const QString &path, const QByteArray &bytes);
    static Result saveOne(const QString &path, const QByteArray &bytes, const Options &options);

    // Commits what is staged without waiting for the groups to fill, until every save announced
    // so far is reported.
    void flush();

private:
    using Clock = std::chrono::steady_clock;

    void stage(qsizetype slot, const QByteArray &bytes);
    void resolve(qsizetype slot, SaveRecord::State state, QString temporary, QString error);
    void commitLoop();

    const Reporter m_report;
    const Options m_options;
    SaveRun m_run;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unordered_map<qsizetype, SaveRecord> m_saves; // slot -> save, until taken into a group
    PathOrder m_order;
    Clock::time_point m_readySince;
    qsizetype m_announced = 0;
    qsizetype m_resolved = 0; // staged or abandoned
    qsizetype m_reported = 0;
    bool m_flushing = false;
    bool m_stopping = false;
    std::thread m_committer;
};

} // namespace velmora
