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
    endProgress();
}

void ConsoleHost::showProgress(qsizetype done, qsizetype total)
{
    if (!m_showProgress || total <= 0)
        return;
    done = std::clamp<qsizetype>(done, 0, total);
    const int permille = int(done * 1000 / total);
    // Drawn again only when it moved, so a long scan costs at most a thousand writes.
    if (permille == m_drawnPermille)
        return;
    m_drawnPermille = permille;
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
    m_drawnPermille = -1;
    writeStderr(u"\n"_qs);
}

} // namespace velmora::cli
