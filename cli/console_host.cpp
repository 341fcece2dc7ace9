#include "cli/console_host.h"

#include "cli/terminal.h"

#include <QString>

#include <algorithm>

namespace velmora::cli {

namespace {

constexpr int BarWidth = 40;

} // namespace

ConsoleHost::ConsoleHost(QString fieldText, QString listText, QString outputDir, bool showProgress,
                         Clock clock, Writer write)
    : m_field(std::move(fieldText)), m_list(std::move(listText)), m_outputDir(std::move(outputDir)),
      m_showProgress(showProgress),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_write(write ? std::move(write) : Writer(writeStderr))
{
}

ConsoleHost::~ConsoleHost()
{
    // Covers a host destroyed with its bar still open; after an earlier endProgress() it writes
    // nothing.
    endProgress();
}

void ConsoleHost::showProgress(const ScanProgress &progress)
{
    if (!m_showProgress)
        return;
    const qsizetype total = progress.lineCount();
    const int permille = int(std::clamp<qsizetype>(progress.linesDone(), 0, total) * 1000 / total);
    // Offered when it moved, or while the pace holds one back: the clock is read a thousand
    // times a scan, and for the lines of one frame after each, at most.
    if (permille == m_offeredPermille && !m_heldBack && !progress.last)
        return;
    m_offeredPermille = permille;
    const std::optional<ScanProgress> shown = m_pace.offer(progress, m_clock());
    m_heldBack = !shown;
    if (shown)
        draw(*shown);
}

void ConsoleHost::refreshWhileWaiting()
{
    if (!m_showProgress || !m_heldBack)
        return;
    if (const std::optional<ScanProgress> shown = m_pace.due(m_clock())) {
        m_heldBack = false;
        draw(*shown);
    }
}

bool ConsoleHost::stopRequested() const
{
    return interruptionStatus() != 0;
}

void ConsoleHost::draw(const ScanProgress &progress)
{
    const qsizetype total = progress.lineCount();
    const qsizetype done = std::clamp<qsizetype>(progress.linesDone(), 0, total);
    const int permille = int(done * 1000 / total);
    const int filled = permille * BarWidth / 1000;
    QString bar = u"\r["_qs;
    bar.append(QString(filled, u'#'));
    bar.append(QString(BarWidth - filled, u'-'));
    bar.append(u"] ");
    bar.append(QString::number(permille / 10).rightJustified(3, u' '));
    bar.append(u"% ");
    bar.append(QString::number(done));
    bar.append(u'/');
    bar.append(QString::number(total));
    m_write(bar);
    m_barDrawn = true;
}

void ConsoleHost::endProgress()
{
    if (!m_barDrawn)
        return;
    m_barDrawn = false;
    m_offeredPermille = -1;
    m_heldBack = false;
    m_pace.reset();
    m_write(u"\n"_qs);
}

} // namespace velmora::cli
