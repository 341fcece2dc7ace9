#pragma once

#include "records/record_fields.h"
#include "storage/group_saver.h"

#include <QImage>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

// Renders, encodes and saves the batch's pictures on worker threads.
//
// Pictures are taken in submission order and saved through a GroupSaver: a picture counts as
// written only once it is durable and in place, and a crash leaves every picture old or new,
// whole. Saves of one path (compared case-insensitively, so the order also holds where the file
// system folds case) take effect in submission order, so the file left for a repeated name is the
// last submitted one's; saves of different paths run at once. No worker waits for another's
// save: a picture whose path has earlier saves pending waits as a temporary file, not on a
// thread, and one that another program holds open waits in the saver while others go on. With
// one job rendering and encoding run in the calling thread, inside submit(). Every picture is the
// same bytes either way: they depend on the fields and the template only. What waits is bounded
// twice: the pictures the pool holds, and the saves the saver holds (GroupSaver::waitForRoom).
class ExportPool
{
public:
    struct Failure
    {
        qsizetype order = -1; // as given to submit(); -1 when nothing failed
        QString path;
        QString reason;
    };

    // Turns a canvas into the file's bytes; the empty array and *error set when it cannot. May
    // throw: the picture is then reported as not written, with the exception's text where it
    // has one. Called from every worker at once.
    using Encoder = std::function<QByteArray(const QImage &canvas, QString *error)>;

    // templ must outlive the pool. jobs <= 0 means one worker per core. Throws std::system_error
    // when a worker thread cannot be started, once the workers already started have ended.
    ExportPool(const QImage &templ, int jobs);
    // The same, with encode in place of the JPEG encoder at SnapshotQuality.
    ExportPool(const QImage &templ, int jobs, Encoder encode);
    // The same, saving through a saver of these options (tests pass their double of the calls).
    ExportPool(const QImage &templ, int jobs, Encoder encode, const GroupSaver::Options &store);
    ~ExportPool(); // saves the queued pictures first
    ExportPool(const ExportPool &) = delete;
    ExportPool &operator=(const ExportPool &) = delete;

    // Queues one picture; order rises from one call to the next. With workers, blocks while many
    // pictures are pending, calling idle every 50 ms or so meanwhile (the window paints there).
    void submit(qsizetype order, RecordFields fields, QString path,
                const std::function<void()> &idle);

    // Blocks until every queued picture is saved (durable and in place) or has failed, calling idle
    // meanwhile.
    void finish(const std::function<void()> &idle);

    // The canvas of the latest submitted picture that is rendered, once; a null image when there
    // is none new since the last call. Called on the caller's thread only.
    QImage takeLatestCanvas();

    qsizetype failureCount() const;
    Failure firstFailure() const;    // the failed picture of the lowest order
    QList<Failure> failures() const; // every failed picture, by order

private:
    struct Job
    {
        qsizetype order = 0;
        GroupSaver::Pending save; // abandoned if the job is dropped before it is staged
        RecordFields fields;
    };

    void run(Job &job);
    void runGuarded(Job job);
    void work();
    void stopWorkers(); // lets the workers run out of queued pictures, then joins them
    void saved(const GroupSaver::Result &result);
    void waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &done,
                   const std::function<void()> &idle);

    const QImage &m_template;
    const Encoder m_encode;
    std::vector<std::thread> m_workers;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_queue;
    qsizetype m_submitted = 0;
    qsizetype m_handed = 0; // staged or abandoned in m_saver
    qsizetype m_done = 0;
    bool m_stopping = false;

    qsizetype m_latestOrder = -1;
    QImage m_latestCanvas;
    QList<Failure> m_failed; // in the order they were reported

    // Last: it reports into the members above until it is gone.
    GroupSaver m_saver;
};

} // namespace velmora
