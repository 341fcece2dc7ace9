/*
 * Draws a scan's progress over itself on one line of standard error and ends that line once. Each
 * report passes two filters, a changed permille and then the pace, before anything is written.
 */
#include "cli/console_host.h"

#include "cli/terminal.h"

#include <QString>

#include <algorithm>

namespace velmora::cli {

namespace {

constexpr int BarWidth = 40;

} // namespace

ConsoleHost::ConsoleHost(QString fieldText, QString listText, QString outputDir, bool showProgress)
    : m_field(std::move(fieldText)), m_list(std::move(listText)), m_outputDir(std::move(outputDir)),
      m_showProgress(showProgress)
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
    const qsizetype done = std::clamp<qsizetype>(progress.linesDone(), 0, total);
    const int permille = int(done * 1000 / total);
    // Offered only when it moved, so the clock is read a thousand times a scan at most.
    if (permille == m_offeredPermille && !progress.last)
        return;
    // Kept even when the pace declines, so the same step is not offered twice.
    m_offeredPermille = permille;
    if (!m_pace.offer(progress, std::chrono::steady_clock::now()))
        return;
    // 246 permille fills 246 * 40 / 1000 = 9 cells and shows 24%.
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
    writeStderr(bar);
    m_barDrawn = true;
}

void ConsoleHost::endProgress()
{
    if (!m_barDrawn)
        return;
    m_barDrawn = false;
    // Back to -1, which no permille equals, so a next scan's first report is offered.
    m_offeredPermille = -1;
    m_pace.reset();
    writeStderr(u"\n"_qs);
}

} // namespace velmora::cli
