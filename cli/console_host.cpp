#include "cli/console_host.h"

#include "cli/terminal.h"

#include <QByteArray>

#include <algorithm>

namespace velmora::cli {

namespace {

constexpr int BarWidth = 40;

} // namespace

ConsoleHost::ConsoleHost(QString fieldText, QString listText, QString outputDir,
                         qsizetype lineCount, bool showProgress)
    : m_field(std::move(fieldText)), m_list(std::move(listText)), m_outputDir(std::move(outputDir)),
      m_lineCount(std::max<qsizetype>(lineCount, 1)), m_showProgress(showProgress)
{
}

ConsoleHost::~ConsoleHost()
{
    endProgress();
}

void ConsoleHost::setTitle(const QString &title)
{
    m_title = title;
    if (!m_showProgress)
        return;
    // Each scanned line sets one title; the batch's summary comes after the last line.
    m_titles = std::min(m_titles + 1, m_lineCount);
    const int permille = int(m_titles * 1000 / m_lineCount);
    // Drawn again only when it moved, so a long scan costs at most a thousand writes.
    if (permille == m_drawnPermille)
        return;
    m_drawnPermille = permille;
    const int filled = permille * BarWidth / 1000;
    QByteArray bar = "\r[";
    bar.append(filled, '#');
    bar.append(BarWidth - filled, '-');
    bar.append("] ");
    bar.append(QByteArray::number(permille / 10).rightJustified(3, ' '));
    bar.append("% ");
    bar.append(QByteArray::number(m_titles));
    bar.append('/');
    bar.append(QByteArray::number(m_lineCount));
    writeStderr(bar);
    m_barDrawn = true;
}

void ConsoleHost::endProgress()
{
    if (!m_barDrawn)
        return;
    m_barDrawn = false;
    m_drawnPermille = -1;
    writeStderr("\n");
}

} // namespace velmora::cli
