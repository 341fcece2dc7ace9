/*
 * Gathers saves into groups that one committer thread writes. announce() files a save under a
 * slot, its Pending writes the bytes to a temporary beside the target or gives the save up, and
 * resolve() passes the slot to m_order. From there commitLoop() takes groups, commits them through
 * GroupCommit and reports the outcomes. m_mutex guards the records, the order and the counters,
 * while writing, committing and reporting run without it. saveOne() takes the same steps on the
 * calling thread, with no committer.
 */
#include "storage/group_saver.h"

#include "storage/group_commit.h"
#include "storage/save_file.h"
#include "storage/texts.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora {

namespace {

// A temporary's name that is taken (a file no run of ours made) is passed over for the next
// this often.
constexpr int NameAttempts = 16;

// Links followed before a chain counts as a loop, as the system's own bound.
constexpr int LinkHops = 40;

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

// Follows links one by one, so that the later rename replaces the file at their end and not the
// link itself. The check precedes each hop: a chain of 39 links still resolves, one of 40 counts
// as a loop and gives an empty path and *error.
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

namespace {

// A save's record as it is announced: where it writes, or why it cannot.
SaveRecord announced(qsizetype slot, qsizetype order, const QString &path)
{
    SaveRecord save;
    save.slot = slot;
    save.order = order;
    save.path = path;
    save.target = writtenPath(path, &save.error);
    save.key = save.target.toCaseFolded();
    return save;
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
        // A failure ends the tries at once; only a name already taken is worth another round.
        if (written.status == SystemCalls::NewFile::Status::Failed) {
            *reason = written.reason;
            return {};
        }
    }
    *reason = QString::fromUtf16(storage_texts::TemporaryNamesTaken);
    return {};
}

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
    // Started last, because commitLoop() reads m_options at once.
    m_committer = std::thread([this] { commitLoop(); });
}

GroupSaver::~GroupSaver()
{
    {
        std::unique_lock lock(m_mutex);
        m_flushing = true;
        m_changed.notify_all();
        // Waits for every announced save, so a Pending still unresolved blocks here until another
        // thread stages or drops it. m_stopping is set only afterwards: set earlier, it would let
        // the committer return while saves are still to come.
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
    // Emptying m_saver first makes the slot resolve once: a second stage() or the destructor then
    // finds nothing to do.
    if (GroupSaver *saver = std::exchange(m_saver, nullptr))
        saver->stage(m_slot, bytes);
}

void GroupSaver::Pending::abandon(const QString &reason)
{
    if (GroupSaver *saver = std::exchange(m_saver, nullptr))
        saver->resolve(m_slot, SaveRecord::State::Failed, {}, reason);
}

bool GroupSaver::waitForRoom(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Counts saves resolved but not yet reported; announced ones still being written take no room.
    // False means the time ran out.
    return m_changed.wait_for(lock, timeout,
                              [this] { return m_resolved - m_reported < WaitingLimit; });
}

GroupSaver::Pending GroupSaver::announce(qsizetype order, const QString &path)
{
    SaveRecord save = announced(0, order, path);
    if (save.error.isEmpty())
        m_run.enter(folderOf(save.target));
    std::unique_lock lock(m_mutex);
    // Numbered under the same lock that enters it in m_order, so slot numbers follow the order of
    // announcement, which commitLoop() relies on when it sorts.
    const qsizetype slot = m_announced++;
    save.slot = slot;
    m_order.announce(slot, save.key);
    m_saves.emplace(slot, std::move(save));
    return Pending(this, slot);
}

void GroupSaver::stage(qsizetype slot, const QByteArray &bytes)
{
    QString target;
    QString reason;
    {
        // Copied out, so that the slow write below runs without the lock.
        std::unique_lock lock(m_mutex);
        const SaveRecord &save = m_saves.at(slot);
        target = save.target;
        reason = save.error;
    }
    QString temporary;
    if (reason.isEmpty()) // else there is no file to write
        temporary = writeTemporary(*m_options.calls, m_run, target, bytes, &reason);
    resolve(slot, temporary.isEmpty() ? SaveRecord::State::Failed : SaveRecord::State::Staged,
            temporary, reason);
}

GroupSaver::Result GroupSaver::saveOne(const QString &path, const QByteArray &bytes)
{
    return saveOne(path, bytes, Options());
}

GroupSaver::Result GroupSaver::saveOne(const QString &path, const QByteArray &bytes,
                                       const Options &options)
{
    SaveRun run(SaveRun::Lock::None, *options.calls);
    SaveRecord save = announced(0, 0, path);
    if (save.error.isEmpty()) {
        run.enter(folderOf(save.target));
        save.temporary = writeTemporary(*options.calls, run, save.target, bytes, &save.error);
    }
    std::vector<SaveRecord> group;
    group.push_back(std::move(save));
    GroupCommit commit(options);
    commit.commit(std::move(group));
    while (commit.holding()) {
        std::this_thread::sleep_until(commit.nextTry());
        commit.retryDue();
    }
    // Nothing is held any more, so the group's single save is settled and front() exists.
    return {0, path, commit.settle().front().error};
}

void GroupSaver::resolve(qsizetype slot, SaveRecord::State state, QString temporary, QString error)
{
    std::unique_lock lock(m_mutex);
    SaveRecord &save = m_saves.at(slot);
    ++m_resolved;
    save.state = state;
    save.temporary = std::move(temporary);
    save.error = std::move(error);
    const bool wasEmpty = m_order.readyCount() == 0;
    m_order.resolve(slot, save.key);
    // The delay runs from the first ready save; later ones join the group without extending it.
    if (wasEmpty && m_order.readyCount() > 0)
        m_readySince = Clock::now();
    m_changed.notify_all();
}

void GroupSaver::flush()
{
    std::unique_lock lock(m_mutex);
    // With nothing outstanding the flag stays off, since it is cleared only after a report and
    // would cut the next group's wait short.
    if (m_reported < m_announced)
        m_flushing = true;
    m_changed.notify_all();
}

void GroupSaver::commitLoop()
{
    GroupCommit commit(m_options); // the committer's own
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [this] { return m_order.readyCount() > 0; };
        // Only this wait looks at m_stopping: a held save is unreported, so the destructor cannot
        // have set it while one remains.
        if (!commit.holding())
            m_changed.wait(lock, [&] { return m_stopping || ready(); });
        else
            m_changed.wait_until(lock, commit.nextTry(), ready);
        if (!ready() && !commit.holding())
            return; // stopping, and everything is reported
        // Let the group fill, up to its bounds in count and in time; a held save that is due
        // takes what is ready along.
        if (ready())
            m_changed.wait_until(lock, std::min(m_readySince + GroupDelay, commit.nextTry()),
                                 [&] { return m_flushing || m_order.readyCount() >= GroupLimit; });

        // Oldest first: the ready saves are in announcement order within each path; the renames
        // follow the order of announcement across paths too.
        std::vector<qsizetype> taken = m_order.take(GroupLimit);
        std::sort(taken.begin(), taken.end());
        // Stays empty when the loop woke only for a held save that is due.
        std::vector<SaveRecord> group;
        group.reserve(taken.size());
        for (const qsizetype slot : taken) {
            const auto at = m_saves.find(slot);
            group.push_back(std::move(at->second));
            m_saves.erase(at);
        }
        // Ready saves beyond GroupLimit start a new delay from now.
        if (ready())
            m_readySince = Clock::now();
        lock.unlock();

        commit.commit(std::move(group));
        // After commit(), which has already handed over the held saves that this group replaces,
        // so their older bytes are not tried again.
        commit.retryDue();
        qsizetype reported = 0;
        for (const SaveRecord &settled : commit.settle()) {
            settled.reportAll([&](const SaveRecord &save, const QString &error) {
                m_report({save.order, save.path, error});
                // Replaced saves count too, as each was announced: three saves of one target make
                // one rename but add 3, without which m_reported would never reach m_announced.
                ++reported;
            });
        }

        lock.lock();
        // Added only after the reports have returned, so the destructor cannot finish while one is
        // still running.
        m_reported += reported;
        if (m_reported == m_announced)
            m_flushing = false;
        m_changed.notify_all();
    }
}

} // namespace velmora
