#include "queries/export_pool.h"

#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"

#include <QThread>

#include <chrono>

namespace velmora {

namespace {

// Pictures a worker holds or has queued (fields, a canvas) before submit() waits: enough to keep
// every core busy, few enough that a long list never piles up in memory.
constexpr qsizetype PendingPerWorker = 4;

// Pictures written as temporaries and waiting for their group's sync hold only a name. Two
// groups of them let one group fill while the one before is synced.
constexpr qsizetype PendingDurable = 2 * GroupSaver::GroupLimit;

constexpr auto IdleInterval = std::chrono::milliseconds(50);

} // namespace

ExportPool::ExportPool(const QImage &templ, int jobs)
    : m_template(templ), m_saver([this](const GroupSaver::Result &result) { saved(result); })
{
    const int workers = jobs > 0 ? jobs : QThread::idealThreadCount();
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
    Job job;
    job.order = order;
    job.slot = m_saver.announce(order, path);
    job.fields = std::move(fields);

    const auto limit =
        qsizetype(std::max<size_t>(m_workers.size(), 1)) * PendingPerWorker + PendingDurable;
    std::unique_lock lock(m_mutex);
    ++m_submitted;
    if (m_workers.empty()) {
        lock.unlock();
        run(std::move(job));
        lock.lock();
    } else {
        m_queue.push_back(std::move(job));
        m_changed.notify_all();
    }
    waitUntil(
        lock, [&] { return m_submitted - m_done < limit; }, idle);
}

void ExportPool::finish(const std::function<void()> &idle)
{
    m_saver.flush();
    std::unique_lock lock(m_mutex);
    waitUntil(
        lock, [&] { return m_done == m_submitted; }, idle);
}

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
        run(std::move(job));
        lock.lock();
    }
}

void ExportPool::run(Job job)
{
    const QImage canvas = RenderSnapshot(job.fields, m_template);
    {
        std::unique_lock lock(m_mutex);
        if (job.order > m_latestOrder) {
            m_latestOrder = job.order;
            m_latestCanvas = canvas;
        }
    }
    QString reason;
    const QByteArray jpeg = encodeJpeg(canvas, SnapshotQuality, &reason);
    if (jpeg.isEmpty())
        m_saver.abandon(job.slot, reason);
    else
        m_saver.stage(job.slot, jpeg);
}

void ExportPool::saved(const GroupSaver::Result &result)
{
    {
        std::unique_lock lock(m_mutex);
        if (!result.error.isEmpty()) {
            ++m_failures;
            if (m_firstFailure.order < 0 || result.order < m_firstFailure.order)
                m_firstFailure = {result.order, result.path, result.error};
        }
        ++m_done;
    }
    m_changed.notify_all();
}

QImage ExportPool::takeLatestCanvas()
{
    std::unique_lock lock(m_mutex);
    return std::exchange(m_latestCanvas, QImage());
}

qsizetype ExportPool::failureCount() const
{
    std::unique_lock lock(m_mutex);
    return m_failures;
}

ExportPool::Failure ExportPool::firstFailure() const
{
    std::unique_lock lock(m_mutex);
    return m_firstFailure;
}

} // namespace velmora
