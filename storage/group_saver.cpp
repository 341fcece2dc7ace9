#include "storage/group_saver.h"

#include "storage/commit_plan.h"
#include "storage/save_run.h"
#include "storage/system_calls.h"
#include "storage/texts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace velmora {

namespace {

// The disk serves several syncs at once much faster than one after another, and more threads
// than this gain nothing more (measured: 256 files of 80 KB, 0.55 ms a file one by one, 0.14 ms
// from 16 threads).
constexpr int SyncThreads = 16;

// A temporary's name that is taken (a file no run of ours made) is passed over for the next
// this often.
constexpr int NameAttempts = 16;

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// Links followed before a chain counts as a loop, as the system's own bound.
constexpr int LinkHops = 40;

// The file a save to path writes: path itself, or where a symbolic link at path leads, through a
// chain of them, so that the user's link stays and the file it names is replaced (or made, when
// the link dangles). The empty text, and *error set, for a chain that does not end.
QString writtenPath(const QString &path, QString *error)
{
    QString current = path;
    for (int hop = 0; hop < LinkHops; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink())
            return current;
        current = info.symLinkTarget();
    }
    *error = QString::fromUtf16(storage_texts::LinkLoop);
    return {};
}

using Clock = std::chrono::steady_clock;

struct Staged
{
    qsizetype slot = 0;
    qsizetype order = 0;
    QString path;
    QString target;    // the file written: path, or where its symbolic link leads
    QString key;       // the target, case-folded
    QString temporary; // empty: nothing staged (it failed before), or put in place
    QString error;
    std::vector<Staged> replaced; // earlier saves of its file, reported with its outcome
};

// A save whose rename another program's open file refused, waiting to be tried again.
struct Held
{
    Staged save;
    Clock::time_point deadline;
    Clock::time_point next;
    Clock::duration wait{};
    QString reason; // the system's, from the last refusal
};

// Runs work(i) for i in [0, count) on up to SyncThreads threads.
template <class Work> void inParallel(qsizetype count, const Work &work)
{
    std::atomic<qsizetype> next{0};
    const auto drain = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    std::vector<std::thread> threads;
    const qsizetype extra = std::min<qsizetype>(count, SyncThreads) - 1;
    try {
        for (qsizetype t = 0; t < extra; ++t)
            threads.emplace_back(drain);
    } catch (const std::system_error &) {
        // Out of threads: the ones there are (this one at least) do all the work, only slower.
    }
    drain();
    for (std::thread &thread : threads)
        thread.join();
}

void fail(SystemCalls &calls, Staged &save, const QString &reason)
{
    save.error = reason;
    calls.removeFile(save.temporary);
    save.temporary.clear();
}

// What one round of the committer settles: the saves to report, and those put in place whose
// folders are still to be synced.
struct Round
{
    std::vector<Staged> done;
    std::vector<Staged> renamed;
};

// Puts save in place, or holds it for another try when another program has the file open.
void rename(const GroupSaver::Options &options, Staged &&save, Round &round,
            std::vector<Held> &held)
{
    const SystemCalls::Replaced replaced = options.calls->replaceFile(save.temporary, save.target);
    if (replaced.reason.isEmpty()) {
        save.temporary.clear();
        round.renamed.push_back(std::move(save));
    } else if (replaced.inUse) {
        const Clock::time_point now = Clock::now();
        const Clock::duration wait = options.held.after(Clock::duration::zero());
        held.push_back(
            {std::move(save), now + options.held.limit, now + wait, wait, replaced.reason});
    } else {
        fail(*options.calls, save,
             QString::fromUtf16(storage_texts::RenameFailed).arg(replaced.reason));
        round.done.push_back(std::move(save));
    }
}

// Makes a group durable and puts it into place, in announcement order; a save whose file another
// program holds joins held.
void commitGroup(const GroupSaver::Options &options, std::vector<Staged> &group, Round &round,
                 std::vector<Held> &held)
{
    SystemCalls &calls = *options.calls;
    std::vector<PlannedSave> planned;
    planned.reserve(group.size());
    for (const Staged &save : group)
        planned.push_back({save.target, save.key, !save.temporary.isEmpty()});
    std::vector<QString> heldKeys;
    heldKeys.reserve(held.size());
    for (const Held &entry : held)
        heldKeys.push_back(entry.save.key);
    const CommitPlan plan = planCommit(planned, heldKeys);

    for (size_t i = 0; i < group.size(); ++i) {
        if (plan.replacedBy[i] >= 0) {
            calls.removeFile(group[i].temporary);
            group[i].temporary.clear();
        }
    }
    for (size_t i = 0; i < group.size(); ++i) {
        if (plan.replacedBy[i] >= 0)
            group[size_t(plan.replacedBy[i])].replaced.push_back(std::move(group[i]));
    }
    std::vector<Held> waiting;
    for (size_t h = 0; h < held.size(); ++h) {
        if (plan.heldReplacedBy[h] < 0) {
            waiting.push_back(std::move(held[h]));
            continue;
        }
        calls.removeFile(held[h].save.temporary);
        held[h].save.temporary.clear();
        group[size_t(plan.heldReplacedBy[h])].replaced.push_back(std::move(held[h].save));
    }
    held = std::move(waiting);
    std::vector<Staged> kept;
    for (size_t i = 0; i < group.size(); ++i) {
        if (plan.replacedBy[i] >= 0)
            continue;
        if (plan.commits(planned, qsizetype(i)))
            kept.push_back(std::move(group[i]));
        else
            round.done.push_back(std::move(group[i]));
    }

    std::vector<QString> reasons(kept.size());
    if (options.sync == GroupSaver::Sync::FileSystem) {
        std::unordered_map<QString, QString> synced; // folder -> reason
        for (size_t i = 0; i < kept.size(); ++i) {
            const QString folder = folderOf(kept[i].target);
            auto at = synced.find(folder);
            if (at == synced.end())
                at = synced.emplace(folder, calls.syncFileSystem(folder)).first;
            reasons[i] = at->second;
        }
    } else {
        inParallel(qsizetype(kept.size()), [&](qsizetype i) {
            reasons[size_t(i)] = calls.syncFileData(kept[size_t(i)].temporary);
        });
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!reasons[i].isEmpty()) {
            fail(calls, kept[i], QString::fromUtf16(storage_texts::SyncFailed).arg(reasons[i]));
            round.done.push_back(std::move(kept[i]));
        } else {
            rename(options, std::move(kept[i]), round, held);
        }
    }
}

// Tries again the held saves that are due; one still refused at its deadline fails with the
// system's reason.
void retryHeld(const GroupSaver::Options &options, std::vector<Held> &held, Round &round)
{
    const Clock::time_point now = Clock::now();
    std::vector<Held> waiting;
    for (Held &entry : held) {
        if (entry.next > now) {
            waiting.push_back(std::move(entry));
            continue;
        }
        const SystemCalls::Replaced replaced =
            options.calls->replaceFile(entry.save.temporary, entry.save.target);
        if (replaced.reason.isEmpty()) {
            entry.save.temporary.clear();
            round.renamed.push_back(std::move(entry.save));
        } else if (replaced.inUse && now < entry.deadline) {
            entry.wait = options.held.after(entry.wait);
            entry.next = std::min(now + entry.wait, entry.deadline);
            entry.reason = replaced.reason;
            waiting.push_back(std::move(entry));
        } else {
            fail(*options.calls, entry.save,
                 replaced.inUse
                     ? QString::fromUtf16(storage_texts::HeldTooLong)
                           .arg(replaced.reason)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(options.held.limit)
                                    .count())
                     : QString::fromUtf16(storage_texts::RenameFailed).arg(replaced.reason));
            round.done.push_back(std::move(entry.save));
        }
    }
    held = std::move(waiting);
}

// Writes bytes to a new temporary of run beside target; its path, or the empty text and *reason.
QString writeTemporary(SystemCalls &calls, SaveRun &run, const QString &target,
                       const QByteArray &bytes, QString *reason)
{
    const QString folder = folderOf(target);
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString temporary = run.temporaryPath(folder);
        const SystemCalls::NewFile written = calls.writeNewFile(temporary, bytes, target);
        if (written.status == SystemCalls::NewFile::Status::Written)
            return temporary;
        if (written.status == SystemCalls::NewFile::Status::Failed) {
            *reason = written.reason;
            return {};
        }
    }
    *reason = QString::fromUtf16(storage_texts::TemporaryNamesTaken);
    return {};
}

// Syncs each folder that saves were put into; only then do they count as written.
void syncFolders(SystemCalls &calls, Round &round)
{
    std::unordered_map<QString, QString> synced; // folder -> reason
    for (Staged &save : round.renamed) {
        const QString folder = folderOf(save.target);
        auto at = synced.find(folder);
        if (at == synced.end())
            at = synced.emplace(folder, calls.syncFolder(folder)).first;
        if (!at->second.isEmpty())
            save.error = QString::fromUtf16(storage_texts::FolderSyncFailed).arg(at->second);
        round.done.push_back(std::move(save));
    }
    round.renamed.clear();
}

} // namespace

namespace {

GroupSaver::Options syncing(GroupSaver::Sync sync)
{
    GroupSaver::Options options;
    options.sync = sync;
    return options;
}

} // namespace

GroupSaver::GroupSaver(Reporter report, Sync sync) : GroupSaver(std::move(report), syncing(sync)) {}

GroupSaver::GroupSaver(Reporter report, const Options &options)
    : m_report(std::move(report)), m_options(options),
      m_run(SaveRun::Lock::InEachFolder, *options.calls)
{
    m_committer = std::thread([this] { commitLoop(); });
}

GroupSaver::~GroupSaver()
{
    {
        std::unique_lock lock(m_mutex);
        m_flushing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_reported == m_announced; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_committer.join();
}

GroupSaver::Pending::~Pending()
{
    if (m_saver)
        abandon(QString::fromUtf16(storage_texts::SaveAbandoned));
}

GroupSaver::Pending::Pending(Pending &&other) noexcept
    : m_saver(std::exchange(other.m_saver, nullptr)), m_slot(other.m_slot)
{
}

GroupSaver::Pending &GroupSaver::Pending::operator=(Pending &&other) noexcept
{
    if (this != &other) {
        if (m_saver)
            abandon(QString::fromUtf16(storage_texts::SaveAbandoned));
        m_saver = std::exchange(other.m_saver, nullptr);
        m_slot = other.m_slot;
    }
    return *this;
}

void GroupSaver::Pending::stage(const QByteArray &bytes)
{
    if (GroupSaver *saver = std::exchange(m_saver, nullptr))
        saver->stage(m_slot, bytes);
}

void GroupSaver::Pending::abandon(const QString &reason)
{
    if (GroupSaver *saver = std::exchange(m_saver, nullptr))
        saver->resolve(m_slot, State::Failed, {}, reason);
}

bool GroupSaver::waitForRoom(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout,
                              [this] { return m_resolved - m_reported < WaitingLimit; });
}

GroupSaver::Pending GroupSaver::announce(qsizetype order, const QString &path)
{
    Entry entry;
    entry.order = order;
    entry.path = path;
    entry.target = writtenPath(path, &entry.error);
    if (entry.error.isEmpty())
        m_run.enter(folderOf(entry.target));
    entry.key = entry.target.toCaseFolded();
    std::unique_lock lock(m_mutex);
    const qsizetype slot = m_announced++;
    m_lanes[entry.key].push_back(slot);
    m_entries.emplace(slot, std::move(entry));
    return Pending(this, slot);
}

void GroupSaver::stage(qsizetype slot, const QByteArray &bytes)
{
    QString path;
    QString reason;
    {
        std::unique_lock lock(m_mutex);
        const Entry &entry = m_entries.at(slot);
        path = entry.target;
        reason = entry.error;
    }
    QString temporary;
    if (reason.isEmpty()) // else there is no file to write
        temporary = writeTemporary(*m_options.calls, m_run, path, bytes, &reason);
    resolve(slot, temporary.isEmpty() ? State::Failed : State::Staged, temporary, reason);
}

GroupSaver::Result GroupSaver::saveOne(const QString &path, const QByteArray &bytes)
{
    return saveOne(path, bytes, Options());
}

GroupSaver::Result GroupSaver::saveOne(const QString &path, const QByteArray &bytes,
                                       const Options &options)
{
    SaveRun run(SaveRun::Lock::None, *options.calls);
    Staged save;
    save.path = path;
    save.target = writtenPath(path, &save.error);
    save.key = save.target.toCaseFolded();
    if (save.error.isEmpty()) {
        run.enter(folderOf(save.target));
        save.temporary = writeTemporary(*options.calls, run, save.target, bytes, &save.error);
    }
    std::vector<Staged> group;
    group.push_back(std::move(save));
    Round round;
    std::vector<Held> held;
    commitGroup(options, group, round, held);
    while (!held.empty()) {
        std::this_thread::sleep_until(held.front().next);
        retryHeld(options, held, round);
    }
    syncFolders(*options.calls, round);
    return {0, path, round.done.front().error};
}

void GroupSaver::resolve(qsizetype slot, State state, QString temporary, QString error)
{
    std::unique_lock lock(m_mutex);
    Entry &entry = m_entries.at(slot);
    ++m_resolved;
    entry.state = state;
    entry.temporary = std::move(temporary);
    entry.error = std::move(error);

    // Hand on the saves of this path that now have every earlier one ready.
    const auto lane = m_lanes.find(entry.key);
    const bool wasEmpty = m_ready.empty();
    std::deque<qsizetype> &waiting = lane->second;
    while (!waiting.empty() && m_entries.at(waiting.front()).state != State::Announced) {
        m_ready.push_back(waiting.front());
        waiting.pop_front();
    }
    if (waiting.empty())
        m_lanes.erase(lane);
    if (wasEmpty && !m_ready.empty())
        m_readySince = std::chrono::steady_clock::now();
    m_changed.notify_all();
}

void GroupSaver::flush()
{
    std::unique_lock lock(m_mutex);
    if (m_reported < m_announced)
        m_flushing = true;
    m_changed.notify_all();
}

void GroupSaver::commitLoop()
{
    std::vector<Held> held; // the committer's own
    const auto nextTry = [&held] {
        Clock::time_point next = Clock::time_point::max();
        for (const Held &entry : held)
            next = std::min(next, entry.next);
        return next;
    };
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (held.empty())
            m_changed.wait(lock, [this] { return m_stopping || !m_ready.empty(); });
        else
            m_changed.wait_until(lock, nextTry(), [this] { return !m_ready.empty(); });
        if (m_ready.empty() && held.empty())
            return; // stopping, and everything is reported
        // Let the group fill, up to its bounds in count and in time; a held save that is due
        // takes what is ready along.
        if (!m_ready.empty())
            m_changed.wait_until(lock, std::min(m_readySince + GroupDelay, nextTry()), [&] {
                return m_flushing || qsizetype(m_ready.size()) >= GroupLimit;
            });

        std::vector<Staged> group;
        const qsizetype count = std::min<qsizetype>(qsizetype(m_ready.size()), GroupLimit);
        group.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const auto at = m_entries.find(m_ready.front());
            m_ready.pop_front();
            Entry &entry = at->second;
            group.push_back({at->first,
                             entry.order,
                             std::move(entry.path),
                             std::move(entry.target),
                             std::move(entry.key),
                             std::move(entry.temporary),
                             std::move(entry.error),
                             {}});
            m_entries.erase(at);
        }
        if (!m_ready.empty())
            m_readySince = Clock::now();
        lock.unlock();

        // Announcement order: the order of each path's saves, and of the renames.
        std::sort(group.begin(), group.end(),
                  [](const Staged &a, const Staged &b) { return a.slot < b.slot; });

        Round round;
        commitGroup(m_options, group, round, held);
        retryHeld(m_options, held, round);
        syncFolders(*m_options.calls, round);
        qsizetype reported = 0;
        const auto report = [&](const Staged &save, const QString &error,
                                const auto &self) -> void {
            m_report({save.order, save.path, error});
            ++reported;
            for (const Staged &earlier : save.replaced)
                self(earlier, error, self);
        };
        for (const Staged &save : round.done)
            report(save, save.error, report);

        lock.lock();
        m_reported += reported;
        if (m_reported == m_announced)
            m_flushing = false;
        m_changed.notify_all();
    }
}

} // namespace velmora
