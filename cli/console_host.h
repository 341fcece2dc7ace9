#pragma once

#include "queries/query_host.h"
#include "queries/scan_progress.h"

#include <QString>

#include <chrono>
#include <functional>

namespace velmora::cli {

// The queries' host on a console: the field and the clipboard are given up front, the window's
// title, height, buttons and canvas go nowhere (main() prints from the command's outcome), and the
// scan's progress is drawn as a one-line bar on standard error when asked to (only when standard
// error is a terminal), at the screen's pace.
class ConsoleHost final : public QueryHost
{
public:
    using Clock = std::function<ProgressPace::TimePoint()>;
    using Writer = std::function<void(const QString &)>;

    // The bar is drawn with write (standard error's writeStderr unless a test passes its own), at
    // the times clock gives (steady_clock's unless a test passes its own).
    ConsoleHost(QString fieldText, QString listText, QString outputDir, bool showProgress,
                Clock clock = {}, Writer write = {});
    ~ConsoleHost() override;

    void setTitle(const QString &) override {}
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return m_field; }
    QString listText() const override { return m_list; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_outputDir; }
    // Redraws the bar when its tenth of a percent moved, at the screen's pace (ProgressPace):
    // one the pace held back is drawn by a later line or wait once its time has come.
    void showProgress(const ScanProgress &progress) override;
    // Draws the bar held back, when its time has come.
    void refreshWhileWaiting() override;
    // True once SIGINT or SIGTERM came (the console's Ctrl+C and close on Windows), when the
    // program asked for it (stopOnInterruption()).
    bool stopRequested() const override;

    // Clears the progress bar's line, so what follows starts on a clean line.
    void endProgress();

private:
    void draw(const ScanProgress &progress);

    QString m_field;
    QString m_list;
    QString m_outputDir;
    bool m_showProgress = false;
    bool m_barDrawn = false;
    int m_offeredPermille = -1;
    bool m_heldBack = false; // the pace holds a progress not yet drawn
    ProgressPace m_pace;
    Clock m_clock;
    Writer m_write;
};

} // namespace velmora::cli
