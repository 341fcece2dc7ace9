#include "queries/export_pool.h"

#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"

#include <QThread>

#include <chrono>

namespace velmora {

namespace {

// Pending pictures per worker before submit() waits: enough to keep every core busy, few enough
// that a long list never piles up in memory.
constexpr qsizetype PendingPerWorker = 4;

constexpr auto IdleInterval = std::chrono::milliseconds(50);

} // namespace

ExportPool::ExportPool(const QImage &templ, int jobs) : m_template(templ)
{
    const int workers = jobs > 0 ? jobs : QThread::idealThreadCount();
    if (workers > 1) {
        m_workers.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
}

ExportPool::~ExportPool()
{
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

void ExportPool::submit(qsizetype order, RecordFields fields, QString path,
                        const std::function<void()> &idle)
{
    Job job;
    job.order = order;
    job.key = path.toCaseFolded();
    job.path = std::move(path);
    job.fields = std::move(fields);

    std::unique_lock lock(m_mutex);
    ++m_submitted;
    job.ticket = m_lanes[job.key].issued++;
    if (m_workers.empty()) {
        lock.unlock();
        run(std::move(job));
        return;
    }
    const auto limit = qsizetype(m_workers.size()) * PendingPerWorker;
    waitUntil(
        lock, [&] { return m_submitted - 1 - m_done < limit; }, idle);
    m_queue.push_back(std::move(job));
    lock.unlock();
    m_changed.notify_all();
}

void ExportPool::finish(const std::function<void()> &idle)
{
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
        if (m_queue.empty())
            return; // stopping, and nothing is left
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
        // An earlier picture of the same path is saved first, so the last one stays.
        m_changed.wait(lock, [&] { return m_lanes[job.key].saved == job.ticket; });
    }
    const SaveResult saved = PictureBoxSaveJPG(canvas, job.path, SnapshotQuality);

    std::unique_lock lock(m_mutex);
    Lane &lane = m_lanes[job.key];
    ++lane.saved;
    if (lane.saved == lane.issued)
        m_lanes.erase(job.key);
    if (!saved.ok) {
        ++m_failures;
        if (m_firstFailure.order < 0 || job.order < m_firstFailure.order)
            m_firstFailure = {job.order, job.path, saved.error};
    }
    ++m_done;
    lock.unlock();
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
