#pragma once

#include "queries/scan_progress.h"

#include <QImage>
#include <QString>

namespace velmora {

// The window's side of the two commands: everything the queries show, read or change beyond
// the record text. The window implements it; velmora-cli and the tests implement it too. What a
// command ends with (a summary, a failure) comes back as its QueryOutcome, which each host words
// for itself.
class QueryHost
{
public:
    enum class Button { Batch /* Command1 */, Query /* Command4 */ };

    virtual ~QueryHost() = default;

    // The title a command ends with: the batch's summary.
    virtual void setTitle(const QString &title) = 0;
    // The window's outer height, title bar and frame included, in twips (15 to the pixel).
    virtual void setOuterHeightTwips(int twips) = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual QString fieldText() const = 0;
    // The batch's list as text: the clipboard's plain text as the platform gives it (empty when
    // it holds no text), or the account column of a list file the user gave instead.
    virtual QString listText() const = 0;
    // The latest snapshot; makes the drawing surface visible.
    virtual void showCanvas(const QImage &canvas) = 0;
    // Where the pictures are written: the application directory for the window.
    virtual QString outputDirectory() const = 0;
    // Called once per scanned line, so it must cost next to nothing: the window shows the line's
    // progress title (progressTitle()) at the screen's pace (ProgressPace), and the last one
    // at once; a host that shows no progress ignores it.
    virtual void showProgress(const ScanProgress &progress) { Q_UNUSED(progress); }
    // Asked once per scanned line: true ends the command at once, with no summary (the window
    // asks this when it is being closed during a command).
    virtual bool stopRequested() const { return false; }
    // Called every few milliseconds while a command waits for work on other threads: the window
    // shows the progress title that has come due, paints what changed and handles its pending
    // events (a close request among them); it must not hand input to the window.
    virtual void refreshWhileWaiting() {}
};

} // namespace velmora
