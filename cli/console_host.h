#pragma once

#include "queries/query_host.h"
#include "queries/scan_progress.h"

#include <QString>

namespace velmora::cli {

// The queries' host on a console: the field and the clipboard are given up front, the window's
// title, height, buttons and canvas go nowhere (main() prints from the command's outcome), and the
// scan's progress is drawn as a one-line bar on standard error when asked to (only when standard
// error is a terminal), at the screen's pace.
class ConsoleHost final : public QueryHost
{
public:
    ConsoleHost(QString fieldText, QString listText, QString outputDir, bool showProgress);
    ~ConsoleHost() override;

    void setTitle(const QString &) override {}
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return m_field; }
    QString listText() const override { return m_list; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_outputDir; }
    // Redraws the bar when its tenth of a percent moved, at the screen's pace (ProgressPace).
    void showProgress(const ScanProgress &progress) override;

    // Clears the progress bar's line, so what follows starts on a clean line.
    void endProgress();

private:
    QString m_field;
    QString m_list;
    QString m_outputDir;
    bool m_showProgress = false;
    bool m_barDrawn = false;
    int m_offeredPermille = -1;
    ProgressPace m_pace;
};

} // namespace velmora::cli
