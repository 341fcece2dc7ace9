/*
 * Turns a scan's numbers into its title and thins the stream of progress to what is worth showing.
 * offer() and due() both hand out through take(), which stamps the time and empties the waiting
 * slot, so one offered progress comes out at most once.
 */
#include "queries/scan_progress.h"

#include "queries/texts.h"

#include <initializer_list>

namespace velmora {

namespace {

QString concat(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    for (const QStringView part : parts)
        text.append(part);
    return text;
}

} // namespace

QString progressTitle(const ScanProgress &progress)
{
    const QString caption = QString::number(progress.highest);
    if (progress.command == ScanProgress::Command::Query) {
        // The temporary strings behind these views live until the full expression ends, after
        // concat() has copied them.
        return concat({QString::number(progress.index), u"/", caption,
                       query_texts::QueryProgressMiddle, progress.search,
                       query_texts::ProgressTail});
    }
    return concat({QString::number(progress.found), u"/", QString::number(progress.index), u"/",
                   caption, query_texts::BatchProgressTail});
}

std::optional<ScanProgress> ProgressPace::offer(const ScanProgress &progress, TimePoint now)
{
    // Replaces one still waiting, and comes before the test because take() returns m_waiting.
    m_waiting = progress;
    if (progress.last || !m_shownAt || now - *m_shownAt >= m_interval)
        return take(now);
    return std::nullopt;
}

std::optional<ScanProgress> ProgressPace::due(TimePoint now)
{
    if (!m_waiting || (m_shownAt && now - *m_shownAt < m_interval))
        return std::nullopt;
    return take(now);
}

void ProgressPace::reset()
{
    m_shownAt.reset();
    m_waiting.reset();
}

std::optional<ScanProgress> ProgressPace::take(TimePoint now)
{
    m_shownAt = now;
    // The exchange empties the slot; a plain move would leave it engaged.
    return std::exchange(m_waiting, std::nullopt);
}

} // namespace velmora
