#pragma once

#include "queries/export_pool.h"
#include "queries/query_host.h"
#include "queries/queries.h"
#include "queries/scan_progress.h"
#include "storage/system_reason.h"

#include <optional>
#include <system_error>

namespace velmora {

// The template as the pool takes it: in RGB888, since the renderer copies it for every picture,
// which then converts nothing.
inline QImage preparedTemplate(const QImage &templ)
{
    if (templ.format() == QImage::Format_RGB888)
        return templ;
    return templ.convertToFormat(QImage::Format_RGB888);
}

// Starts pool's threads (jobs of them) on prepared (preparedTemplate(), which must outlive the
// pool), before anything changes on the host, so that a start that fails leaves it as it was:
// then false, with failed saying so (ThreadsFailed and the system's reason).
inline bool startPool(std::optional<ExportPool> &pool, const QImage &prepared, int jobs,
                      QueryOutcome &failed)
{
    try {
        pool.emplace(prepared, jobs);
        return true;
    } catch (const std::system_error &failure) {
        failed.status = QueryOutcome::Status::ThreadsFailed;
        failed.error = systemReason(failure.code());
        return false;
    }
}

// What the window is shown while a pool draws on other threads: the latest picture drawn, then
// the host's own refresh (the title due, painting, its events).
class PoolCanvas
{
public:
    PoolCanvas(ExportPool &pool, QueryHost &host) : m_pool(pool), m_host(host) {}

    void showLatest() const
    {
        if (const QImage canvas = m_pool.takeLatestCanvas(); !canvas.isNull())
            m_host.showCanvas(canvas);
    }
    void idle() const
    {
        showLatest();
        m_host.refreshWhileWaiting();
    }

private:
    ExportPool &m_pool;
    QueryHost &m_host;
};

// The batch's walk over the record lines 0 to highest: before line i, unless the host asks to
// stop, its progress (found(): the pictures found before it), then forLine(i). Returns false when
// the host stopped it.
template <class Found, class ForLine>
bool scanBatchLines(QueryHost &host, qsizetype highest, Found found, ForLine forLine)
{
    ScanProgress progress{ScanProgress::Command::Batch, 0, highest, 0, {}, false};
    for (qsizetype i = 0; i <= highest; ++i) {
        if (host.stopRequested())
            return false;
        progress.index = i;
        progress.found = found();
        progress.last = i == highest;
        host.showProgress(progress);
        forLine(i);
    }
    return true;
}

} // namespace velmora
