#include "ui/form1.h"

#include "assets/assets.h"
#include "queries/account_list.h"
#include "queries/batch_report.h"
#include "queries/every_record.h"
#include "queries/queries.h"
#include "queries/texts.h"
#include "queries/while_idle.h"
#include "records/record_fields.h"
#include "snapshot/renderer.h"
#include "ui/account_field.h"
#include "ui/column_chooser.h"
#include "ui/fitted_layout.h"
#include "ui/hint_balloon.h"
#include "ui/list_drop.h"
#include "ui/outcome_hint.h"
#include "ui/record_loading.h"
#include "ui/qt_translation.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/wrapping_button.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace velmora {

namespace {

// The layout is designed in twips at 15 to the pixel (96 dpi).
constexpr double TwipsPerPixel = 15.0;

constexpr QSize ClientSizeAtStart{922, 168};

// Pixel places in the client area, from the design table.
constexpr QRect Command4Rect{320, 8, 377, 25};
constexpr QRect Text1Rect{104, 12, 201, 18};
constexpr QRect Label6Rect{104, 32, 201, 17};
constexpr QRect Label4Rect{16, 16, 89, 17};
constexpr QRect Label1Rect{16, 64, 97, 17};
constexpr QRect AllPicRect{112, 61, 65, 17};
constexpr QRect Command1Rect{16, 96, 121, 57};
constexpr QRect Label2Rect{144, 96, 265, 57};
constexpr QRect Picture1Rect{24, 176, 873, 337};
constexpr QRect Image1Rect{24, 224, 873, 343};

// The room the design leaves below its lowest controls, Command1 and Label2.
constexpr int BottomMargin = ClientSizeAtStart.height() - (Label2Rect.top() + Label2Rect.height());

QLabel *makeLabel(QWidget *parent, const char *name, QStringView text, const QRect &rect)
{
    auto *label = new QLabel(text.toString(), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    return label;
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The message box a command ends with, or the empty text when it ends silently.
QString outcomeMessage(const QueryOutcome &outcome)
{
    using Status = QueryOutcome::Status;
    switch (outcome.status) {
    case Status::Refused:
    case Status::NotFound:
    case Status::Stopped:
        return {};
    case Status::ThreadsFailed:
        return QString::fromUtf16(query_texts::ThreadsFailed).arg(outcome.error);
    case Status::Written:
    case Status::NotWritten:
        break;
    }
    // The batch ends with its summary, and a line below it for the pictures not saved.
    if (!outcome.summary.isEmpty()) {
        if (outcome.notWritten == 0)
            return outcome.summary;
        return outcome.summary + u'\n' + batchNotWrittenText(outcome);
    }
    return pictureFailureText(outcome.firstFailure);
}

} // namespace

Form1::Form1(const QString &appDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_appDir(appDir), m_template(templatePicture())
{
    // The window is Chinese throughout, so are the buttons and dialogs Qt draws for it.
    installQtTranslation();
    setWindowTitle(QString::fromUtf16(ui_texts::WindowTitle));
    setWindowIcon(QIcon(QString::fromUtf16(IconResource)));
    resize(ClientSizeAtStart);
    createControls();
    takeListDrops();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::createControls()
{
    // Created in tab order, so the focus chain and the first focus follow the design.
    m_command4 = new WrappingButton(QString::fromUtf16(ui_texts::Command4), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setGeometry(Command4Rect);

    m_text1 = new AccountField(QString::fromUtf16(ui_texts::Text1), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Text1Rect);

    QList<QLabel *> &labels = m_labels;
    labels << makeLabel(this, "Label6", ui_texts::Label6, Label6Rect)
           << makeLabel(this, "Label4", ui_texts::Label4, Label4Rect)
           << makeLabel(this, "Label1", ui_texts::Label1, Label1Rect);
    m_allpic = makeLabel(this, "allpic", ui_texts::AllPic, AllPicRect);
    labels << m_allpic;

    QFont countFont(songFaceFamily());
    countFont.setPointSize(12);
    countFont.setBold(true);
    m_allpic->setFont(countFont);
    QPalette countPalette = m_allpic->palette();
    countPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_allpic->setPalette(countPalette);

    m_command1 = new WrappingButton(QString::fromUtf16(ui_texts::Command1), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(Command1Rect);

    labels << makeLabel(this, "Label2", ui_texts::Label2, Label2Rect);

    // Labels are painted on the form itself, beneath every control that has a window of its
    // own: where a label's box overlaps the field, the field stays whole.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        (*it)->lower();

    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(Picture1Rect);
    m_picture1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture1->setFocusPolicy(Qt::TabFocus);
    m_picture1->hide();

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(Image1Rect);
    m_image1->setPixmap(QPixmap::fromImage(m_template));
    m_image1->hide();

    m_hint = new HintBalloon(this);

    setTabOrder(m_command4, m_text1);
    setTabOrder(m_text1, m_command1);
    setTabOrder(m_command1, m_picture1);
    m_command4->setFocus();

    layOutControls();

    connect(m_command4, &QPushButton::clicked, this, [this] {
        const QueryOutcome outcome =
            runCommand([this] { return velmora::Command4_Click(*this, m_records, m_template); });
        showOutcomeHint(outcome, m_command4);
    });
    connect(m_command1, &QPushButton::clicked, this, [this] {
        const QueryOutcome outcome =
            runCommand([this] { return velmora::Command1_Click(*this, m_records, m_template); });
        showOutcomeHint(outcome, m_command1);
    });
    connect(m_text1, &AccountField::doubleClicked, this, &Form1::Text1_DblClick);
}

void Form1::layOutControls()
{
    // Every control stands at its design place now.
    const QList<QWidget *> widgets =
        QList<QWidget *>{m_command4, m_text1, m_command1, m_picture1, m_image1} +
        QList<QWidget *>(m_labels.begin(), m_labels.end());
    QList<DesignedControl> controls;
    for (QWidget *widget : widgets) {
        widget->ensurePolished(); // the style's font and metrics, as the control will be shown
        int needed = 0;
        if (widget == m_text1)
            needed = m_text1->heightForLine();
        else if (widget != m_picture1 && widget != m_image1)
            needed = widget->heightForWidth(widget->width()); // a label or a wrapping button
        const bool belowEdge = widget == m_picture1 || widget == m_image1;
        controls.append({widget->geometry(), needed, belowEdge});
    }
    const FittedWindow fitted = fitWindow(controls, ClientSizeAtStart.height(), BottomMargin);
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets[i]->setGeometry(fitted.places[i]);
    m_pictureDrop = m_picture1->y() - Picture1Rect.y();
    resize(ClientSizeAtStart.width(), fitted.startHeight);
}

void Form1::Form_Load()
{
    LoadResult loaded = loadRecordsShowingProgress(m_appDir);
    m_allpic->setToolTip(recordFileTip(loaded));
    m_records = std::move(loaded.text);
    m_allpic->setText(m_records.countCaption());
    if (loaded.status == LoadResult::Status::Unreadable) {
        m_loadError = QString::fromUtf16(ui_texts::RecordFileUnreadable) + loaded.path +
                      QLatin1Char('\n') + loaded.error;
    }
    loaded.text = RecordText();
    m_load = std::move(loaded);
}

void Form1::Text1_DblClick()
{
    const QString text = mapLineEnds(QGuiApplication::clipboard()->text());
    if (!satisfiesAccountRule(text))
        return;
    m_text1->setText(text);
}

void Form1::takeListDrops()
{
    // The field would take a dropped file's name as text.
    new ListDrop(this, {m_text1}, [this](const QList<QUrl> &urls) { runDroppedList(urls); });
}

void Form1::runDroppedList(const QList<QUrl> &urls)
{
    if (m_busy)
        return;
    QString refusal;
    QString shown;
    const QueryOutcome outcome = runCommand([this, &urls, &refusal, &shown] {
        // A large list takes a while to read: the window paints meanwhile.
        DroppedList dropped =
            whileIdle([&urls] { return readDroppedList(urls); }, [this] { refreshWhileWaiting(); });
        if (dropped.noAccountColumn) {
            std::optional<DroppedList> picked = pickDroppedColumn(dropped);
            if (!picked)
                return QueryOutcome{};
            dropped = std::move(*picked);
        }
        if (!dropped.ok) {
            refusal = dropped.message;
            return QueryOutcome{};
        }
        shown = dropped.shown;
        m_droppedList = dropped.text;
        QueryOutcome outcome = velmora::Command1_Click(*this, m_records, m_template);
        m_droppedList.reset();
        return outcome;
    });
    if (!refusal.isEmpty())
        showMessage(refusal);
    else
        showOutcomeHint(outcome, m_command1, shown);
}

std::optional<DroppedList> Form1::pickDroppedColumn(const DroppedList &table)
{
    const TablePreview preview = previewTable(table.bytes, table.path, QString());
    if (!preview.ok) {
        DroppedList failed = table;
        failed.noAccountColumn = false;
        return failed;
    }
    const std::optional<ChosenColumn> chosen =
        chooseColumn(this, table.shown, table.bytes, table.path, preview);
    if (!chosen)
        return std::nullopt;
    const ListOptions options{QString::number(chosen->column + 1), chosen->sheet};
    return whileIdle([&] { return readDroppedColumn(table, options); },
                     [this] { refreshWhileWaiting(); });
}

QueryOutcome Form1::runCommand(const std::function<QueryOutcome()> &command)
{
    if (m_busy)
        return {};
    m_busy = true;
    m_stopRequested = false;
    // Input is held off at the application, for this window and every widget in it: not all of
    // it comes through the window (an input method talks to the focus widget directly, and so
    // does anything sent to a widget), and holding it off leaves every control looking as the
    // command leaves it.
    QCoreApplication::instance()->installEventFilter(this);
    m_paintedAt = std::chrono::steady_clock::now();
    m_titlePace.reset();
    m_linesUnclocked = LinesPerClockReading; // the first line's title is shown at once
    // A button disabled while it has the focus hands the focus on to the field, all its text
    // selected; it goes back where the user left it once the command is done.
    const QPointer<QWidget> focusBefore = focusWidget();

    const QueryOutcome outcome = command();
    applyCanvas();
    // Shown while input is still held off, as the command's own last step.
    const QString message = outcomeMessage(outcome);
    if (!outcome.summary.isEmpty())
        showBatchMessage(message, outcome.entries);
    else if (!message.isEmpty())
        showMessage(message);

    if (focusBefore && focusBefore->isEnabled() && focusWidget() != focusBefore)
        focusBefore->setFocus();

    QCoreApplication::instance()->removeEventFilter(this);
    m_busy = false;
    if (m_stopRequested)
        close();
    return outcome;
}

void Form1::showOutcomeHint(const QueryOutcome &outcome, QWidget *anchor,
                            const QString &droppedFile)
{
    if (!isVisible())
        return;
    const QString hint = outcomeHint(outcome, {m_load, m_text1->text(), droppedFile});
    if (!hint.isEmpty())
        m_hint->showAt(anchor, hint);
}

void Form1::paintAndHandleEvents(std::chrono::steady_clock::time_point now)
{
    if (!m_busy || now - m_paintedAt < m_paintInterval)
        return;
    applyCanvas();
    // All events, not only the non-input ones: a close from the window system counts as input
    // for the toolkit, and it must reach closeEvent() to stop the command. Input proper is
    // dropped by eventFilter() meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_paintedAt = std::chrono::steady_clock::now();
}

bool Form1::isInThisWindow(const QObject *object) const
{
    if (object == windowHandle())
        return true;
    // isAncestorOf() stays within one window: a message box the command opens takes its input.
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget == this || isAncestorOf(widget));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (m_busy && isUserInput(event->type()) && isInThisWindow(watched))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Form1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_loadError.isEmpty())
        return;
    // Once the window is painted the window system has placed it, so the message box centres
    // over the open window and its count rather than over where the window was asked to be.
    QTimer::singleShot(0, this, [this] {
        const QString message = std::exchange(m_loadError, QString());
        if (!message.isEmpty())
            showMessage(message);
    });
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        // The command still uses the window: let it stop, then close (runCommand()).
        m_stopRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Form1::setTitle(const QString &title)
{
    m_titlePace.reset(); // no progress waits to replace it
    setWindowTitle(title);
    paintAndHandleEvents();
}

void Form1::showProgress(const ScanProgress &progress)
{
    // The clock is read every few lines only: a line takes a fraction of a microsecond to scan,
    // and a reading costs a good part of that. One reading serves the title and the painting.
    if (!progress.last && ++m_linesUnclocked < LinesPerClockReading)
        return;
    m_linesUnclocked = 0;
    const auto now = std::chrono::steady_clock::now();
    if (const std::optional<ScanProgress> shown = m_titlePace.offer(progress, now))
        setWindowTitle(progressTitle(*shown));
    paintAndHandleEvents(now);
}

void Form1::refreshWhileWaiting()
{
    const auto now = std::chrono::steady_clock::now();
    if (const std::optional<ScanProgress> shown = m_titlePace.due(now))
        setWindowTitle(progressTitle(*shown));
    paintAndHandleEvents(now);
}

void Form1::setOuterHeightTwips(int twips)
{
    // Where the font moved the drawing surface down, the window grows as much more.
    const int outer = qRound(twips / TwipsPerPixel) + m_pictureDrop;
    const int frame = frameGeometry().height() - geometry().height();
    const int client = std::max(outer - frame, 0);
    // The frame as the system draws it around the drawing surface, before it grows.
    const QRect drawn = windowFrame(*this);
    const QRect inner = geometry();
    resize(width(), client);
    keepFrameOnScreen(drawn.adjusted(0, 0, 0, client - inner.height()));
}

void Form1::keepFrameOnScreen(const QRect &drawn)
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int below = drawn.bottom() - available.bottom();
    if (below <= 0)
        return;
    const int top = std::max(available.top(), drawn.top() - below);
    // move() places Qt's frame, which may lie apart from the drawn one by a few pixels.
    const QRect qtFrame = frameGeometry();
    move(qtFrame.left(), qtFrame.top() + top - drawn.top());
}

void Form1::setButtonEnabled(Button button, bool enabled)
{
    (button == Button::Query ? m_command4 : m_command1)->setEnabled(enabled);
}

QString Form1::fieldText() const
{
    return m_text1->text();
}

QString Form1::listText() const
{
    if (m_droppedList)
        return *m_droppedList;
    return QGuiApplication::clipboard()->text();
}

void Form1::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(ui_texts::MessageTitle), text,
                    QMessageBox::Ok, this);
    // OK alone, no picture anywhere: some styles put one on the button too.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

void Form1::showBatchMessage(const QString &text, const QList<EntryOutcome> &batchEntries)
{
    // The numbered pictures join the rows once written, for the report saved after them.
    QList<EntryOutcome> entries = batchEntries;
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(ui_texts::MessageTitle), text,
                    QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setInformativeText(countsKeptTogether(countsText(countEntries(entries))));
    if (const QString details = detailsText(entries); !details.isEmpty())
        box.setDetailedText(details);
    const QString noRecord = noRecordEntriesText(entries);
    // A message box closes at a click on any of its buttons; these two do their work and leave it
    // open where it is, its details as they were. Their clicks reach only the work: the box's
    // own connection to them goes, and OK (Esc, the close button) alone closes it.
    const auto addWorkButton = [&](const char16_t *label, auto work) {
        QPushButton *button = box.addButton(QString::fromUtf16(label), QMessageBox::ActionRole);
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        connect(button, &QAbstractButton::clicked, &box, work);
    };
    if (!noRecord.isEmpty()) {
        addWorkButton(ui_texts::CopyNoRecord,
                      [&noRecord] { QGuiApplication::clipboard()->setText(noRecord); });
    }
    if (hasSeveralRecords(entries)) {
        addWorkButton(ui_texts::ExportEveryRecord,
                      [this, &entries, &box] { exportEveryRecordFrom(entries, box); });
    }
    if (!entries.isEmpty())
        addWorkButton(ui_texts::SaveReport, [this, &entries, &box] { saveReportAs(entries, box); });
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

void Form1::saveReportAs(const QList<EntryOutcome> &entries, QWidget &box)
{
    const QString suggested =
        QDir(outputDirectory()).filePath(reportFileName(QDateTime::currentDateTime()));
    // The workbook first, and the default. The dialog adds the chosen type's suffix to a name
    // without one before it asks whether to replace the file, so it asks about the final name.
    const QString workbook = QString::fromUtf16(ui_texts::ReportFilterXlsx);
    const auto suffixOf = [&workbook](const QString &filter) {
        return filter == workbook ? u"xlsx"_qs : u"csv"_qs;
    };
    QFileDialog dialog(this, QString::fromUtf16(ui_texts::SaveReportTitle), suggested,
                       workbook + u";;"_qs + QString::fromUtf16(ui_texts::ReportFilterCsv));
    dialog.setObjectName(QStringLiteral("SaveReportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectNameFilter(workbook);
    dialog.setDefaultSuffix(suffixOf(workbook));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    if (!reportFormatOf(path)) {
        // A suffix of another type ("报告.v2"): the chosen type's goes after it, and the dialog
        // did not ask about that name.
        path += u'.' + suffixOf(dialog.selectedNameFilter());
        if (QFileInfo::exists(path) &&
            QMessageBox::question(
                &dialog, QString::fromUtf16(ui_texts::SaveReportTitle),
                QString::fromUtf16(ui_texts::ReplaceReport).arg(QFileInfo(path).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // Saved off this thread, the window painting meanwhile: a held file must not freeze it. The
    // box takes no clicks until the save has ended.
    box.setEnabled(false);
    const QString failed =
        whileIdle([&] { return saveReport(path, entries); }, [this] { paintAndHandleEvents(); });
    box.setEnabled(true);
    if (!failed.isEmpty())
        showMessage(failed);
}

void Form1::exportEveryRecordFrom(QList<EntryOutcome> &entries, QMessageBox &box)
{
    // A disabled box loses its focus; it goes back to the button pressed.
    const QPointer<QWidget> focused = box.focusWidget();
    box.setEnabled(false);
    const QString title = windowTitle();
    // Its progress is shown as the batch's was: the first line's title at once.
    m_titlePace.reset();
    m_linesUnclocked = LinesPerClockReading;
    const QueryOutcome outcome = exportEveryRecord(*this, m_records, m_template, entries);
    applyCanvas();
    setTitle(title);
    box.setEnabled(true);
    if (focused)
        focused->setFocus();
    if (outcome.status == QueryOutcome::Status::ThreadsFailed) {
        showMessage(QString::fromUtf16(query_texts::ThreadsFailed).arg(outcome.error));
        return;
    }
    box.setInformativeText(countsText(countEntries(entries)) + u'\n' +
                           everyRecordCountsText(entries));
    QStringList details{detailsText(entries), everyRecordDetailsText(entries)};
    details.removeAll(QString());
    box.setDetailedText(details.join(u"\n\n"_qs));
}

void Form1::showCanvas(const QImage &canvas)
{
    // Kept until the window paints: a batch draws pictures faster than any screen shows them.
    m_unshownCanvas = canvas;
    if (!m_busy)
        applyCanvas();
    paintAndHandleEvents();
}

void Form1::applyCanvas()
{
    if (m_unshownCanvas.isNull())
        return;
    const QImage canvas = std::exchange(m_unshownCanvas, QImage());
    m_picture1->setPixmap(QPixmap::fromImage(canvas));
    const int border = m_picture1->frameWidth();
    m_picture1->resize(canvas.size() + QSize(2 * border, 2 * border));
    m_picture1->show();
}

QString Form1::outputDirectory() const
{
    return m_appDir;
}

} // namespace velmora
