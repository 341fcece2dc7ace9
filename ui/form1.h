#pragma once

#include "queries/queries.h"
#include "queries/query_host.h"
#include "queries/scan_progress.h"
#include "records/record_text.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QPushButton;

namespace velmora {

class AccountField;
class HintBalloon;
struct DroppedList;

// The program's one window and the host of both commands.
//
// Its controls carry their names as object names ("Command4", "Text1", "Label6", "Label4",
// "Label1", "allpic", "Command1", "Label2", "Picture1", "Image1") and stand at fixed pixel places;
// nothing moves when the window is resized. The client area is 922 x 168 pixels at start. The
// places are designed for a font whose lines are 12 pixels apart: where the platform's font
// needs more room, a control grows downwards and what lies below it moves down (fitWindow()),
// and the client area grows to match, so every text is seen whole; the drawing surface stays
// below the client area's lower edge until a query enlarges the window.
//
// The constructor installs Qt's own Chinese translation into the application
// (installQtTranslation()) and is the load handler: it reads the record file of appDir before the
// window is first shown, with a small window of its progress when that takes long
// (loadRecordsShowingProgress()). A record file that exists but cannot be read leaves the record
// text empty and the count at "0"; once the window is up it reports the file and the reason in a
// message box.
//
// While a command runs the window takes no input (input events to it and to its widgets, an input
// method's included, are dropped) but keeps painting: the picture is repainted at most every paint
// interval, and the progress title changes at most once per frame of the screen, to the newest
// line's title (ProgressPace); the title a scan ends on is shown at once. A close asked for during
// a command stops the command, and the window closes when the command has returned. Every QueryHost
// call must come from the GUI thread.
class Form1 : public QWidget, public QueryHost
{
    Q_OBJECT

public:
    explicit Form1(const QString &appDir, QWidget *parent = nullptr);
    ~Form1() override;

    // The record text, loaded once by the constructor and never changed.
    const QString &alltxt() const { return m_records.alltxt(); }

    // True while a command runs.
    bool isBusy() const { return m_busy; }

    // How often a running command lets the window repaint (50 ms unless changed).
    void setPaintInterval(std::chrono::milliseconds interval) { m_paintInterval = interval; }
    // How often the progress title may change (ProgressPace::FrameInterval unless changed).
    void setTitleInterval(std::chrono::milliseconds interval)
    {
        m_titlePace = ProgressPace(interval);
    }

    // QueryHost
    void setTitle(const QString &title) override;
    // Outer height in twips, 15 to the pixel, and as many pixels more as the font moved the
    // drawing surface down; the frame the window system adds is kept out of the client height.
    // The width stays.
    void setOuterHeightTwips(int twips) override;
    void setButtonEnabled(Button button, bool enabled) override;
    QString fieldText() const override;
    // The clipboard's text, or the dropped file's list while a batch runs from a drop.
    QString listText() const override;
    void showCanvas(const QImage &canvas) override;
    QString outputDirectory() const override;
    void showProgress(const ScanProgress &progress) override;
    bool stopRequested() const override { return m_stopRequested; }
    void refreshWhileWaiting() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    // Places the controls at their design places, grown where the platform's font needs it
    // (fitWindow()), and the client area's height at start to match.
    void layOutControls();
    void Form_Load();
    void Text1_DblClick();
    // A list file dropped on the window runs the batch as its account column pasted would.
    void takeListDrops();
    void runDroppedList(const QList<QUrl> &urls);
    // Runs one command with input held off, then shows the message it ends with; a command never
    // starts inside another (it then gives Refused, with no refusal).
    QueryOutcome runCommand(const std::function<QueryOutcome()> &command);
    // A command that did nothing says why in a hint at anchor, its button (outcomeHint()):
    // droppedFile names the list file it ran on, empty for the clipboard.
    void showOutcomeHint(const QueryOutcome &outcome, QWidget *anchor,
                         const QString &droppedFile = {});
    // A dropped table whose account column cannot be told: the user picks one (and the sheet),
    // and the table is read again on it. Nothing when the user cancels.
    std::optional<DroppedList> pickDroppedColumn(const DroppedList &table);
    // Moves the window up as far as its frame, drawn where the rectangle drawn lies once the
    // window has grown, needs to stay inside its screen's available area, never above that
    // area's top.
    void keepFrameOnScreen(const QRect &drawn);
    // A modal message titled "Velmora" with an OK button; returns when it is closed.
    void showMessage(const QString &text);
    // The message a batch run to its end shows: text, its counts below, the accounts with no
    // record and those not saved as details, and beside OK the buttons that copy the accounts
    // with no record, write the numbered pictures of those with several records and save the
    // report, each only when it has something to give. Each button does its work and leaves the
    // message open, in place; only OK (Esc, the close button) closes it.
    void showBatchMessage(const QString &text, const QList<EntryOutcome> &entries);
    // Asks where the report goes (in the pictures' folder by default) and saves it there, off the
    // window's thread, box (the message it is asked from) taking no clicks meanwhile; a failed
    // save is told. Nothing is written when the user cancels.
    void saveReportAs(const QList<EntryOutcome> &entries, QWidget &box);
    // Writes the numbered pictures of the accounts of entries with several records
    // (exportEveryRecord()) with the batch's progress, box taking no clicks meanwhile, the title
    // back to the batch's at the end; entries then hold them, and box's counts and details say
    // what was written.
    void exportEveryRecordFrom(QList<EntryOutcome> &entries, QMessageBox &box);
    // When the paint interval has passed since the last time, at now: puts the latest canvas in
    // place and handles every pending event, a close request included (input to this window is
    // dropped by eventFilter() meanwhile).
    void paintAndHandleEvents(std::chrono::steady_clock::time_point now);
    void paintAndHandleEvents() { paintAndHandleEvents(std::chrono::steady_clock::now()); }
    // Puts the latest canvas a command showed into the drawing surface.
    void applyCanvas();
    // True for this window's own QWindow, this widget and every widget inside this window.
    bool isInThisWindow(const QObject *object) const;

    QString m_appDir;
    RecordText m_records;
    QString m_loadError; // the message for an unreadable record file, shown after the first show
    LoadResult m_load;   // how the record file's load ended (its text is m_records)
    QImage m_template;

    QPushButton *m_command4 = nullptr;
    AccountField *m_text1 = nullptr;
    QLabel *m_allpic = nullptr;
    QPushButton *m_command1 = nullptr;
    QLabel *m_picture1 = nullptr;
    QLabel *m_image1 = nullptr;
    QList<QLabel *> m_labels; // the text labels, allpic among them
    HintBalloon *m_hint = nullptr;

    // How far the font's needs moved the drawing surface down from its design place.
    int m_pictureDrop = 0;

    bool m_busy = false;
    bool m_stopRequested = false;
    std::chrono::milliseconds m_paintInterval{50};
    std::chrono::steady_clock::time_point m_paintedAt;
    ProgressPace m_titlePace;
    static constexpr int LinesPerClockReading = 16;
    int m_linesUnclocked = 0;
    QImage m_unshownCanvas;               // shown by the command, not yet in the drawing surface
    std::optional<QString> m_droppedList; // the batch's list while it runs from a dropped file
};

} // namespace velmora
