/*
 * Renders, encodes and stages pictures on worker threads, or inside submit() when there are none.
 * submit() queues a job, work() takes it, run() draws and encodes it, and saved() counts the
 * saver's result. m_mutex guards the queue, the counters, the latest canvas and the failures.
 * Workers and the waiting caller sleep on the same condition, m_changed. Rendering, encoding and
 * staging run with the lock released.
 */
#include "queries/export_pool.h"

#include "snapshot/jpeg_writer.h"
#include "queries/texts.h"
#include "snapshot/renderer.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace velmora {

namespace {

// Pictures a worker holds or has queued (fields, a canvas) before submit() waits: enough to keep
// every core busy, few enough that a long list never piles up in memory.
constexpr qsizetype PendingPerWorker = 4;

// Waits are cut into slices of this length so that idle gets its turn even when nothing changes.
constexpr auto IdleInterval = std::chrono::milliseconds(50);

QByteArray encodeSnapshot(const QImage &canvas, QString *error)
{
    return encodeJpeg(canvas, SnapshotQuality, error);
}

} // namespace

ExportPool::ExportPool(const QImage &templ, int jobs) : ExportPool(templ, jobs, encodeSnapshot) {}

ExportPool::ExportPool(const QImage &templ, int jobs, Encoder encode)
    : ExportPool(templ, jobs, std::move(encode), GroupSaver::Options())
{
}

ExportPool::ExportPool(const QImage &templ, int jobs, Encoder encode,
                       const GroupSaver::Options &store)
    : m_template(templ), m_encode(std::move(encode)),
      m_saver([this](const GroupSaver::Result &result) { saved(result); }, store)
{
    const int workers = jobs > 0 ? jobs : QThread::idealThreadCount();
    // An empty m_workers is what tells submit() to do the work itself; this also covers a machine
    // that reports one core.
    if (workers <= 1)
        return;
    m_workers.reserve(size_t(workers));
    try {
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (...) {
        // A thread that cannot start fails the pool, but the ones already running must end
        // first: a joinable std::thread left behind would end the program.
        stopWorkers();
        throw;
    }
}

// The flag is set under the lock so that a worker about to wait cannot miss it. The lock is
// released before joining because the workers need it to finish.
void ExportPool::stopWorkers()
{
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
}

ExportPool::~ExportPool()
{
    stopWorkers();
    // Every picture is staged now; m_saver's own destructor commits them.
    m_saver.flush();
}

void ExportPool::submit(qsizetype order, RecordFields fields, QString path,
                        const std::function<void()> &idle)
{
    // The saver bounds the pictures waiting as temporaries, the pool those it holds itself.
    while (!m_saver.waitForRoom(IdleInterval)) {
        if (idle)
            idle();
    }
    Job job;
    job.order = order;
    // Announced here, in the submitting thread, because workers finish in any order; the saver
    // thus learns of the saves in submission order.
    job.save = m_saver.announce(order, path);
    job.fields = std::move(fields);

    // With 8 workers the limit is 32, and submit() returns once fewer than 32 pictures are
    // pending. Without workers the limit is 4; a limit of 0 could never be met by the wait below.
    const auto limit = qsizetype(std::max<size_t>(m_workers.size(), 1)) * PendingPerWorker;
    std::unique_lock lock(m_mutex);
    ++m_submitted;
    if (m_workers.empty()) {
        // runGuarded() takes this mutex itself, and it is not recursive.
        lock.unlock();
        runGuarded(std::move(job));
        lock.lock();
    } else {
        m_queue.push_back(std::move(job));
        m_changed.notify_all();
    }
    waitUntil(
        lock, [&] { return m_submitted - m_handed < limit; }, idle);
}

void ExportPool::finish(const std::function<void()> &idle)
{
    m_saver.flush();
    std::unique_lock lock(m_mutex);
    // Waits on m_done, not m_handed, since a staged picture is not yet in place. This ends only if
    // each announced save, abandoned or not, leads to one call of saved().
    waitUntil(
        lock, [&] { return m_done == m_submitted; }, idle);
}

// The lock must be held on entry and is held again on return, and done() runs under it. It is
// released around idle, which may call takeLatestCanvas() and lock it again.
void ExportPool::waitUntil(std::unique_lock<std::mutex> &lock, const std::function<bool()> &done,
                           const std::function<void()> &idle)
{
    while (!done()) {
        m_changed.wait_for(lock, IdleInterval);
        if (done())
            break;
        if (idle) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
}

void ExportPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            lock.unlock();
            releaseSnapshotFonts();
            return; // stopping, and nothing is left
        }
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        runGuarded(std::move(job));
        lock.lock();
    }
}

// No exception may leave a worker's thread function, as that would end the program. m_handed rises
// on success and on failure alike; otherwise submit() could wait forever.
void ExportPool::runGuarded(Job job)
{
    try {
        run(job);
    } catch (const std::exception &error) {
        job.save.abandon(QString::fromUtf16(query_texts::PictureFailed)
                             .arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        // job.save abandons itself as the job goes.
    }
    {
        std::unique_lock lock(m_mutex);
        ++m_handed;
    }
    // Waking a single thread could pick an idle worker instead of the caller waiting for room.
    m_changed.notify_all();
}

void ExportPool::run(Job &job)
{
    const QImage canvas = RenderSnapshot(job.fields, m_template);
    {
        std::unique_lock lock(m_mutex);
        // Workers finish out of order: if picture 7 is rendered before picture 5, 7 stays. The
        // canvas is published before encoding, so it can be shown even when the encoding fails.
        if (job.order > m_latestOrder) {
            m_latestOrder = job.order;
            m_latestCanvas = canvas;
        }
    }
    QString reason;
    const QByteArray jpeg = m_encode(canvas, &reason);
    if (jpeg.isEmpty())
        job.save.abandon(reason);
    else
        job.save.stage(jpeg);
}

void ExportPool::saved(const GroupSaver::Result &result)
{
    {
        std::unique_lock lock(m_mutex);
        if (!result.error.isEmpty())
            m_failed.append({result.order, result.path, result.error});
        ++m_done;
    }
    m_changed.notify_all();
}

QImage ExportPool::takeLatestCanvas()
{
    std::unique_lock lock(m_mutex);
    // m_latestOrder is kept, so an older picture rendered later does not appear as new.
    return std::exchange(m_latestCanvas, QImage());
}

qsizetype ExportPool::failureCount() const
{
    std::unique_lock lock(m_mutex);
    return m_failed.size();
}

ExportPool::Failure ExportPool::firstFailure() const
{
    // value(0) on an empty list gives a default Failure, whose order is -1.
    return failures().value(0);
}

QList<ExportPool::Failure> ExportPool::failures() const
{
    QList<Failure> failed;
    {
        std::unique_lock lock(m_mutex);
        failed = m_failed;
    }
    // Failures arrive in the order the saver reports them. Sorting the copy leaves the lock free
    // meanwhile.
    std::sort(failed.begin(), failed.end(),
              [](const Failure &a, const Failure &b) { return a.order < b.order; });
    return failed;
}

} // namespace velmora
