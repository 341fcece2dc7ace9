// The main window in a real X server: layout and start state, the paste gesture, both commands
// end to end, an unreadable record file and a close during a batch.

#include "assets/assets.h"
#include "records/record_fields.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/cp936_encoder.h"
#include "tests/support/csv_reader.h"
#include "tests/support/files.h"
#include "tests/support/hold_file.h"
#include "tests/support/jpeg_header.h"
#include "tests/support/titles.h"
#include "ui/form1.h"
#include "ui/record_loading.h"
#include "ui/texts.h"
#include "ui/window_frame.h"
#include "ui/wrapping_button.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>
#include <QThread>
#include <QTimer>

#ifdef VELMORA_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace velmora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(velmora::RecordEncoding)

namespace {

constexpr QStringView ProgressTail = u"(未响应是正常现象，请耐心等待..)";

using test::recordLine;

// Writes Velmora.txt into dir.
bool writeRecordFile(const QString &dir, const QStringList &lines)
{
    return test::writeRecords(QDir(dir).filePath(u"Velmora.txt"_s), lines);
}

// The lines of the end-to-end tests: three records and an empty line.
QStringList fourLines()
{
    return {recordLine(1, u"03080001"_s), recordLine(2, u"03080002"_s), QString(),
            recordLine(3, u"03080003"_s)};
}

template <class T = QWidget> T *control(QWidget &form, const char *name)
{
    return form.findChild<T *>(QString::fromLatin1(name));
}

bool isJpegOfCanvasSize(const QString &path)
{
    return test::readJpegHeader(test::fileBytes(path))
        .isBaseline444Jfif(QSize(CanvasWidth, CanvasHeight));
}

QImage shownPicture(QWidget &form)
{
    return control<QLabel>(form, "Picture1")
        ->pixmap()
        .toImage()
        .convertToFormat(QImage::Format_RGB888);
}

// Where a control lays out its text (box) and the room its text takes there (needed), both in
// the control's coordinates, as the control draws it; error says when the widget is not a
// label, a wrapping button or a line edit.
struct TextFit
{
    QRect box;
    QRect needed;
    const char *error = nullptr;

    bool fits() const { return box.contains(needed); }
};

TextFit textFit(QWidget *widget)
{
    const QFontMetrics metrics(widget->font(), widget);
    if (auto *button = dynamic_cast<WrappingButton *>(widget)) {
        const QRect box = button->captionRect();
        return {box, metrics.boundingRect(box, WrappingButton::CaptionFlags, button->text())};
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return {box, metrics.boundingRect(box, flags, label->text())};
    }
    if (auto *field = qobject_cast<QLineEdit *>(widget)) {
        // A line edit centres its one line, a font's height tall, in what its frame and margins
        // leave, and clips it there.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->contentsRect();
        option.lineWidth =
            field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        option.state |= QStyle::State_Sunken;
        const QRect box = field->style()
                              ->subElementRect(QStyle::SE_LineEditContents, &option, field)
                              .marginsRemoved(field->textMargins());
        const int line = std::max(metrics.height(), metrics.boundingRect(field->text()).height());
        return {box, QRect(box.x(), box.y() + (box.height() - line + 1) / 2, box.width(), line)};
    }
    return {{}, {}, "not a label, a wrapping button or a line edit"};
}

// The lines text breaks into at width pixels, as a label lays it out.
QStringList laidOutLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QString sizeText(QSize size)
{
    return u"%1 x %2"_s.arg(size.width()).arg(size.height());
}

QString pointText(QPoint point)
{
    return u"(%1, %2)"_s.arg(point.x()).arg(point.y());
}

// Closes every modal message box that opens while it lives, noting what the box showed and,
// through the probe, what the window showed at that moment.
class MessageBoxCatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool modal;
        QString okText; // the OK button's text, as Qt's translation gives it
    };

    explicit MessageBoxCatcher(std::function<void()> probe = {}) : m_probe(std::move(probe))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton *okButton = box->button(QMessageBox::Ok);
            seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                         box->isModal(), okButton ? okButton->text() : QString()});
            if (m_probe)
                m_probe();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start(10);
    }

    QList<Seen> seen;

private:
    std::function<void()> m_probe;
    QTimer m_timer;
};

// What the window looked like each time its title changed.
struct TitleStep
{
    QString title;
    bool queryEnabled;
    bool batchEnabled;
};

// Asks the window to close the way a window manager does: WM_DELETE_WINDOW through the server.
// Returns false where that cannot be done; the caller then closes the window directly.
bool requestCloseThroughWindowSystem(QWidget &window)
{
#ifdef VELMORA_HAVE_XCB
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *c = x11->connection();
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, false, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, false, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    // A round trip: the request is on the server, and its event on its way back to us.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace

class TestUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAtStart_data();
    void layoutAtStart();
    void startState();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
    void pasteGesture_data();
    void pasteGesture();
    void dropListFile_data();
    void dropListFile();
    void dropDuringCommand();
    void queryEndToEnd_data();
    void queryEndToEnd();
    void batchEndToEnd();
    void pictureNotWritten_data();
    void pictureNotWritten();
    void batchMessageButtons_data();
    void batchMessageButtons();
    void everyRecordButton();
    void hintAfterQueryOfSeveralRecords();
    void heldPictureKeepsWindowPainting();
    void unreadableRecordFile_data();
    void unreadableRecordFile();
    void hintWhenNothingDone_data();
    void hintWhenNothingDone();
    void frameStaysOnScreen_data();
    void frameStaysOnScreen();
    void dropTableWithoutAccountColumn_data();
    void dropTableWithoutAccountColumn();
    void saveDialogAsksBeforeReplacing_data();
    void saveDialogAsksBeforeReplacing();
    void loadingWindow_data();
    void loadingWindow();
    void loadingBarMoves();
    void closeDuringBatch();
    void noInputDuringCommand_data();
    void noInputDuringCommand();
    void largeClipboard();

private:
    // The point size of the font the window is made with from now on; 0 leaves the platform's.
    // cleanup() brings back the platform's font.
    void setWindowFontSize(int pointSize);
    // A window on the application directory dir, shown and exposed.
    bool openWindow(const QString &dir);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
    QFont m_platformFont;
};

void TestUi::initTestCase()
{
    const QString platform = QGuiApplication::platformName();
    QVERIFY2(platform != u"offscreen"_s && platform != u"minimal"_s,
             "the window's tests need a real window system (run them under Xvfb with xcb)");
    // The tests close windows; the test program itself goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    m_platformFont = QApplication::font();
    // Qt's own file dialog, which a test can fill in, wherever the system has one of its own.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestUi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QGuiApplication::clipboard()->clear();
}

void TestUi::cleanup()
{
    m_form.reset();
    m_dir.reset();
    QApplication::setFont(m_platformFont);
}

void TestUi::setWindowFontSize(int pointSize)
{
    if (pointSize == 0)
        return;
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    QApplication::setFont(font);
}

bool TestUi::openWindow(const QString &dir)
{
    m_form = std::make_unique<Form1>(dir);
    m_form->show();
    return QTest::qWaitForWindowExposed(m_form.get());
}

void TestUi::layoutAtStart_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("place"); // the design's
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize"); // the window's font; 0: the platform's

    struct Row
    {
        const char *what;
        QByteArray name;
        QRect place;
        QString text;
    };
    const Row rows[] = {
        {"query button",
         "Command4"_ba,
         {320, 8, 377, 25},
         u"查询并输出JPG截图至软件相同目录并以户号命名"_s},
        {"account field", "Text1"_ba, {104, 12, 201, 18}, u"0308"_s},
        {"paste hint", "Label6"_ba, {104, 32, 201, 17}, u"(双击文本栏粘贴复制的户号)"_s},
        {"field caption", "Label4"_ba, {16, 16, 89, 17}, u"查询用户编号:"_s},
        {"count caption", "Label1"_ba, {16, 64, 97, 17}, u"当前可查记录数:"_s},
        {"count, no record file", "allpic"_ba, {112, 61, 65, 17}, u"0"_s},
        {"batch button",
         "Command1"_ba,
         {16, 96, 121, 57},
         u"从剪贴板批量查询输出截图并以户号命名"_s},
        {"batch instructions",
         "Label2"_ba,
         {144, 96, 265, 57},
         u"说明：如果您有个EXCEL报表，里面是需要查询的数据，其中有用户编号列，请选中整列并复制，"
         u"再到此点左边的批量处理按钮，即可批量导出截图到软件目录，并以用户编号命名。"_s},
        {"drawing surface, below the client area", "Picture1"_ba, {24, 176, 873, 337}, {}},
        {"template holder", "Image1"_ba, {24, 224, 873, 343}, {}},
    };
    // The platform's font, and one so tall that every text control grows and the drawing
    // surface moves down.
    for (const int pointSize : {0, 16}) {
        for (const Row &row : rows) {
            const QByteArray tag =
                pointSize ? row.what + ", "_ba + QByteArray::number(pointSize) + " pt font"_ba
                          : QByteArray(row.what);
            QTest::newRow(tag.constData()) << row.name << row.place << row.text << pointSize;
        }
    }
}

void TestUi::layoutAtStart()
{
    QFETCH(QByteArray, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(int, pointSize);

    setWindowFontSize(pointSize);
    QVERIFY(openWindow(m_dir->path()));
    QWidget *widget = control(*m_form, name.constData());
    QVERIFY(widget);
    QCOMPARE(widget->property("text").toString(), text);

    // The design's place, with a font that fits it. Where the platform's font needs more room, a
    // control grows downwards as far as its own text needs, and moves down only to stay below a
    // control above it that grew.
    const QRect at = widget->geometry();
    QCOMPARE(at.left(), place.left());
    QCOMPARE(at.width(), place.width());
    QVERIFY2(at.top() >= place.top() && at.height() >= place.height(),
             qPrintable(pointText(at.topLeft()) + u' ' + sizeText(at.size())));
    if (at.height() > place.height()) {
        widget->setGeometry(QRect(at.topLeft(), place.size()));
        const bool fitsDesignHeight = textFit(widget).fits();
        widget->setGeometry(at);
        QVERIFY2(!fitsDesignHeight, "grown, though its text fits the design's height");
    }
    // The drawing surfaces, below the client area at start, may also have moved to its lower
    // edge, where the controls made the client area reach past them.
    const bool surface = name == "Picture1" || name == "Image1";
    if (surface)
        QVERIFY2(at.top() >= m_form->height(), qPrintable(pointText(at.topLeft())));
    if (at.top() > place.top() && !(surface && at.top() == m_form->height())) {
        const QList<QWidget *> siblings =
            m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QVERIFY2(std::any_of(siblings.begin(), siblings.end(),
                             [&](QWidget *above) {
                                 const QRect r = above->geometry();
                                 return r.top() + r.height() == at.top() &&
                                        r.left() < at.left() + at.width() &&
                                        at.left() < r.left() + r.width();
                             }),
                 "moved down, though no control above reaches its design top");
    }

    // A larger window shows more of the client area; nothing moves or grows.
    m_form->resize(1200, 700);
    QTRY_COMPARE(m_form->size(), QSize(1200, 700));
    QCOMPARE(widget->geometry(), at);
}

void TestUi::startState()
{
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;

    QCOMPARE(form.windowTitle(), u"Velmora - 程序设计:Quimbrel"_s);
    // 168 pixels high, or as much more as the font made the lowest controls reach further down.
    const auto bottomOf = [&](const char *name) {
        const QRect r = control(form, name)->geometry();
        return r.top() + r.height();
    };
    QCOMPARE(form.width(), 922);
    QCOMPARE(form.height(), std::max(168, std::max(bottomOf("Command1"), bottomOf("Label2")) + 15));
    QVERIFY(form.alltxt().isEmpty());
    QVERIFY(!form.windowIcon().isNull());

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(form.minimumSize() != form.maximumSize());

    auto *allpic = control<QLabel>(form, "allpic");
    QCOMPARE(allpic->font().family(), songFaceFamily());
    QCOMPARE(allpic->font().pointSize(), 12);
    QVERIFY(allpic->font().bold());
    QVERIFY(!allpic->font().italic() && !allpic->font().underline());
    QCOMPARE(allpic->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Its tooltip says where the record file was looked for, and that it was not there.
    QCOMPARE(allpic->toolTip(),
             u"记录文件："_s +
                 QDir::toNativeSeparators(QDir(m_dir->path()).filePath(u"Velmora.txt"_s)) +
                 u"\n没有找到这个文件，没有可查的记录。"_s);

    QVERIFY(!control(form, "Picture1")->isVisible());
    auto *image1 = control<QLabel>(form, "Image1");
    QVERIFY(!image1->isVisible());
    QCOMPARE(image1->pixmap().toImage().convertToFormat(QImage::Format_RGB888),
             templatePicture().convertToFormat(QImage::Format_RGB888));

    // The focus starts on the query button and moves in the design's tab order.
    QCOMPARE(form.focusWidget(), control(form, "Command4"));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), control(form, "Command4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(form, "Text1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(form, "Command1"));
}

// Every text as its control lays it out, with the control's own font, wrapping and width, lies
// inside the control: with the platform's font and at any display scale, nothing is cut off.
void TestUi::textsFitTheirControls_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");  // the control's text; empty: as at start
    QTest::addColumn<int>("pointSize"); // the window's font; 0: the platform's

    struct Row
    {
        const char *what;
        QByteArray name;
        QString text;
    };
    const Row rows[] = {
        {"query button", "Command4"_ba, {}},
        {"account field", "Text1"_ba, {}},
        {"paste hint", "Label6"_ba, {}},
        {"field caption", "Label4"_ba, {}},
        {"count caption", "Label1"_ba, {}},
        {"count, no record file", "allpic"_ba, {}},
        {"count of a million lines", "allpic"_ba, u"1000000"_s},
        {"batch button", "Command1"_ba, {}},
        {"batch instructions", "Label2"_ba, {}},
        // Below the client area's lower edge after a batch, whatever the start height became.
        {"drawing surface after a batch", "Picture1"_ba, {}},
    };
    // The platform's font, and one far taller than the design's, which makes every text control
    // grow and the drawing surface move down.
    for (const int pointSize : {0, 16}) {
        for (const Row &row : rows) {
            const QByteArray tag =
                pointSize ? row.what + ", "_ba + QByteArray::number(pointSize) + " pt font"_ba
                          : QByteArray(row.what);
            QTest::newRow(tag.constData()) << row.name << row.text << pointSize;
        }
    }
}

void TestUi::textsFitTheirControls()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    QFETCH(int, pointSize);

    const bool surface = name == "Picture1";
    if (surface)
        QVERIFY(writeRecordFile(m_dir->path(), fourLines()));
    setWindowFontSize(pointSize);
    QVERIFY(openWindow(m_dir->path()));
    QWidget *widget = control(*m_form, name.constData());
    QVERIFY(widget);
    if (!text.isEmpty())
        widget->setProperty("text", text);
    if (surface) {
        // A batch without a query draws its pictures on the surface and leaves the window's
        // height as it was: no pixel of the picture lies inside the client area.
        QGuiApplication::clipboard()->setText(u"03080001\n03080003\n"_s);
        MessageBoxCatcher catcher;
        QTest::mouseClick(control(*m_form, "Command1"), Qt::LeftButton);
        QCOMPARE(catcher.seen.size(), 1);
        QVERIFY(widget->isVisibleTo(m_form.get()));
        const QRect picture = widget->geometry();
        QVERIFY2(!m_form->rect().intersects(picture),
                 qPrintable(u"the picture's rows %1 to %2 in a client area %3 high"_s.arg(
                     QString::number(picture.top()), QString::number(picture.bottom()),
                     QString::number(m_form->height()))));
        return;
    }

    const TextFit fit = textFit(widget);
    QVERIFY2(!fit.error, fit.error);
    const QFont font = widget->font();
    QVERIFY2(fit.fits(),
             qPrintable(u"%1: the text needs %2 at %3, the control has %4 at %5; font %6 %7 pt, "
                        u"%8 px a line; scale %9"_s.arg(
                            QString::fromLatin1(name), sizeText(fit.needed.size()),
                            pointText(fit.needed.topLeft()), sizeText(fit.box.size()),
                            pointText(fit.box.topLeft()), font.family(),
                            QString::number(font.pointSizeF()),
                            QString::number(QFontMetrics(font, widget).lineSpacing()),
                            QString::number(widget->devicePixelRatioF()))));
    // Nor does the window's edge cut the control at start.
    QVERIFY2(m_form->rect().contains(widget->geometry()),
             qPrintable(u"%1 ends at row %2 of a client area %3 high"_s.arg(
                 QString::fromLatin1(name), QString::number(widget->geometry().bottom()),
                 QString::number(m_form->height()))));
}

void TestUi::pasteGesture_data()
{
    QTest::addColumn<QString>("fieldBefore");
    QTest::addColumn<QString>("clipboard"); // "<picture>" puts a picture on the clipboard
    QTest::addColumn<QString>("fieldAfter");

    QTest::newRow("account and four more digits") << u"0308"_s << u"03081234"_s << u"03081234"_s;
    QTest::newRow("blanks before, inside and after stay")
        << u"0308"_s << u"  0308 12\t34  "_s << u"  0308 12\t34  "_s;
    QTest::newRow("copied cell keeps its CR LF")
        << u"0308"_s << u"03081234\r\n"_s << u"03081234\r\n"_s;
    QTest::newRow("a lone LF becomes CR LF") << u"0308"_s << u"03081234\n"_s << u"03081234\r\n"_s;
    QTest::newRow("three lines, only the second qualifies")
        << u"0308"_s << u"户号\n03081234\nabc"_s << u"户号\r\n03081234\r\nabc"_s;
    QTest::newRow("replaces an account already there, not extends it")
        << u"03080001"_s << u"03089999"_s << u"03089999"_s;
    QTest::newRow("digits without the marker") << u"03080001"_s << u"12345678"_s << u"03080001"_s;
    QTest::newRow("marker split by a blank") << u"0308"_s << u"03 08"_s << u"0308"_s;
    QTest::newRow("empty clipboard") << u"03080001"_s << QString() << u"03080001"_s;
    QTest::newRow("picture on the clipboard") << u"03080001"_s << u"<picture>"_s << u"03080001"_s;
}

void TestUi::pasteGesture()
{
    QFETCH(QString, fieldBefore);
    QFETCH(QString, clipboard);
    QFETCH(QString, fieldAfter);

    QVERIFY(openWindow(m_dir->path()));
    auto *text1 = control<QLineEdit>(*m_form, "Text1");
    text1->setText(fieldBefore);
    if (clipboard == u"<picture>"_s) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(picture);
    } else if (!clipboard.isEmpty()) {
        QGuiApplication::clipboard()->setText(clipboard);
    }

    // Through the window system's input path, as the user's double-click comes.
    QTest::mouseDClick(m_form->windowHandle(), Qt::LeftButton, {}, text1->geometry().center());
    QCOMPARE(text1->text(), fieldAfter);
}

namespace {

// Drops the files on the window the way the window system hands a drop over: an enter, then
// the drop itself.
void dropFiles(QWidget &window, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPointF at(window.width() / 2.0, window.height() - 4.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &drop);
}

QByteArray listFixture(const QString &name)
{
    QFile file(u":/lists/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList dropRecords()
{
    return {recordLine(1, u"0308001"_s), recordLine(2, u"0308002"_s), QString(),
            recordLine(3, u"0308003"_s)};
}

} // namespace

void TestUi::dropListFile_data()
{
    QTest::addColumn<QStringList>("names"); // written in the application directory; "dir/" a folder
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // the message box's text, or its start
    QTest::addColumn<QStringList>("pictures");

    const QString summary = u"执行完成，共找到2条/共3条！"_s;
    const QStringList two{u"0308001.jpg"_s, u"0308003.jpg"_s};
    QByteArray utf16le("\xFF\xFE");
    for (const QChar c : u"0308001\r\n0308003\r\n"_s)
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-16 .txt") << QStringList{u"list.txt"_s} << utf16le << summary << two;
    QTest::newRow("code page 936 .csv")
        << QStringList{u"名单.csv"_s}
        << *test::encodeCp936(u"姓名,户号\r\n张三,0308001\r\n李四,0308003\r\n"_s) << summary << two;
    QTest::newRow(".xlsx with numbers formatted 0000000")
        << QStringList{u"accounts.xlsx"_s} << listFixture(u"accounts-numbers.xlsx"_s) << summary
        << two;
    QTest::newRow("two files") << QStringList{u"a.txt"_s, u"b.txt"_s} << QByteArray("0308001")
                               << u"请一次只拖入一个用户编号列表文件。"_s << QStringList();
    QTest::newRow("a folder") << QStringList{u"lists/"_s} << QByteArray()
                              << u"拖入的是文件夹，不是用户编号列表文件："_s << QStringList();
    QTest::newRow("not a list file")
        << QStringList{u"list.doc"_s} << QByteArray("0308001")
        << u"只能拖入 .txt、.csv、.tsv 或 .xlsx 格式"_s << QStringList();
    QTest::newRow("a damaged .xlsx") << QStringList{u"accounts.xlsx"_s} << QByteArray("0308001\r\n")
                                     << u"用户编号列表无法读取："_s << QStringList();
}

void TestUi::dropListFile()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QStringList, pictures);
    QVERIFY(writeRecordFile(m_dir->path(), dropRecords()));
    const QDir dir(m_dir->path());
    QStringList paths;
    for (const QString &name : names) {
        paths.append(dir.filePath(name));
        QVERIFY(name.endsWith(u'/') ? dir.mkpath(name) : test::writeBytes(paths.last(), bytes));
    }
    // The clipboard holds another list: a drop takes the file's, never this one.
    QGuiApplication::clipboard()->setText(u"0308002\n"_s);
    QVERIFY(openWindow(m_dir->path()));

    MessageBoxCatcher catcher;
    dropFiles(*m_form, paths);
    QTRY_COMPARE(catcher.seen.size(), 1);
    const MessageBoxCatcher::Seen &box = catcher.seen.first();
    QCOMPARE(box.title, u"Velmora"_s);
    QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
    QCOMPARE(dir.entryList({u"*.jpg"_s}), pictures);
    if (!pictures.isEmpty()) {
        QCOMPARE(m_form->windowTitle(), message);
        QVERIFY(isJpegOfCanvasSize(dir.filePath(pictures.last())));
    } else {
        QCOMPARE(m_form->windowTitle(), QString::fromUtf16(ui_texts::WindowTitle));
    }
}

// A drop while the batch runs is input, and the window takes none then.
void TestUi::dropDuringCommand()
{
    QVERIFY(writeRecordFile(m_dir->path(), dropRecords()));
    const QDir dir(m_dir->path());
    QVERIFY(test::writeBytes(dir.filePath(u"list.txt"_s), "0308002\r\n"));
    QVERIFY(openWindow(m_dir->path()));
    QGuiApplication::clipboard()->setText(u"0308001\n"_s);
    bool dropped = false;
    connect(m_form.get(), &QWidget::windowTitleChanged, m_form.get(), [&] {
        if (!dropped && m_form->isBusy()) {
            dropped = true;
            dropFiles(*m_form, {dir.filePath(u"list.txt"_s)});
        }
    });
    MessageBoxCatcher catcher;
    QTest::mouseClick(control(*m_form, "Command1"), Qt::LeftButton);
    QTRY_COMPARE(catcher.seen.size(), 1);
    // A drop handed on would be run from the event loop, and would show its own message.
    QCoreApplication::processEvents();
    QVERIFY(dropped);
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(dir.entryList({u"*.jpg"_s}), QStringList{u"0308001.jpg"_s});
}

void TestUi::queryEndToEnd_data()
{
    QTest::addColumn<int>("pointSize");           // the window's font; 0: the platform's
    QTest::addColumn<RecordEncoding>("encoding"); // the record file's
    QTest::addColumn<QString>("countTip");        // the count label's tooltip below its path

    QTest::newRow("platform's font") << 0 << RecordEncoding::Cp936 << QString();
    // Label2 then reaches below the drawing surface's design top, which moves down.
    QTest::newRow("16 pt font") << 16 << RecordEncoding::Cp936 << QString();
    QTest::newRow("UTF-8 record file")
        << 0 << RecordEncoding::Utf8 << u"记录文件按 UTF-8 编码读取"_s;
}

void TestUi::queryEndToEnd()
{
    QFETCH(int, pointSize);
    QFETCH(RecordEncoding, encoding);
    QFETCH(QString, countTip);
    setWindowFontSize(pointSize);
    const QStringList lines = fourLines();
    QVERIFY(test::writeBytes(QDir(m_dir->path()).filePath(u"Velmora.txt"_s),
                             test::recordBytesIn(lines.join(u"\r\n") + u"\r\n"_s, encoding)));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    QCOMPARE(control<QLabel>(form, "allpic")->text(), u"3"_s);
    QCOMPARE(control<QLabel>(form, "allpic")->toolTip().section(u'\n', 1), countTip);
    const auto bottomOf = [&](const char *name) {
        const QRect r = control(form, name)->geometry();
        return r.top() + r.height();
    };
    // Below the controls, and below the client area's lower edge at start.
    const int pictureTop = std::max({176, bottomOf("Command1"), bottomOf("Label2"), form.height()});

    control<QLineEdit>(form, "Text1")->setText(u"03080002"_s);
    QTest::mouseClick(control(form, "Command4"), Qt::LeftButton);

    // 8950 twips of outer height, title bar and frame included, and as much more as the
    // drawing surface moved down; the width stays.
    QTRY_COMPARE(form.frameGeometry().height(), 597 + pictureTop - 176);
    QCOMPARE(form.width(), 922);
    QCOMPARE(form.windowTitle(), u"1/3)正在查找用户编号:03080002"_s + ProgressTail.toString());

    // The saved picture is the snapshot itself, whatever the font and the display's scale.
    const QImage snapshot = RenderSnapshot(recordFieldsOf(lines[1]), templatePicture());
    const QString path = QDir(m_dir->path()).filePath(u"03080002.jpg"_s);
    QVERIFY2(isJpegOfCanvasSize(path), qPrintable(path));
    QCOMPARE(test::fileBytes(path), encodeJpeg(snapshot, SnapshotQuality));

    // Shown whole, at the picture's own size in the window's pixels.
    auto *picture1 = control(form, "Picture1");
    QVERIFY(picture1->isVisible());
    QCOMPARE(picture1->visibleRegion(), QRegion(picture1->rect()));
    const int border = 2 * qobject_cast<QFrame *>(picture1)->frameWidth();
    QCOMPARE(picture1->geometry(),
             QRect(24, pictureTop, CanvasWidth + border, CanvasHeight + border));
    QCOMPARE(shownPicture(form), snapshot);
}

void TestUi::batchEndToEnd()
{
    const QStringList lines = fourLines();
    QVERIFY(writeRecordFile(m_dir->path(), lines));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    auto *text1 = control<QLineEdit>(form, "Text1");
    auto *command4 = control<QPushButton>(form, "Command4");
    auto *command1 = control<QPushButton>(form, "Command1");
    const int heightAtStart = form.height();

    // A copied spreadsheet column: its heading, two accounts, one a second time further down.
    QGuiApplication::clipboard()->setText(u"用户编号\n03080001\n03080003\n"_s);

    QList<TitleStep> steps;
    connect(&form, &QWidget::windowTitleChanged, &form, [&](const QString &title) {
        steps.append({title, command4->isEnabled(), command1->isEnabled()});
        // A double-click on the field while the batch runs: the window takes no input now,
        // though the clipboard's text would qualify.
        if (steps.size() == 1) {
            QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, text1->geometry().center());
        }
    });
    MessageBoxCatcher catcher;

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, command1->geometry().center());

    const QString summary = u"执行完成，共找到2条/共3条！"_s;
    const QString tail = u")正在批量导出截图(未响应是正常现象，请耐心等待..)"_s;
    const QStringList expectedTitles = {u"0/0/3"_s + tail, u"1/1/3"_s + tail, u"1/2/3"_s + tail,
                                        u"1/3/3"_s + tail, summary};
    QStringList titles;
    for (const TitleStep &step : std::as_const(steps))
        titles.append(step.title);
    // At the screen's pace: some lines' titles may be left out, the first and last never.
    const QString fault = test::pacedTitlesFault(titles, expectedTitles);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + u" in: "_s + titles.join(u" | ")));
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        QVERIFY2(!steps[i].queryEnabled && !steps[i].batchEnabled, qPrintable(steps[i].title));
    }
    QVERIFY(steps.last().queryEnabled && steps.last().batchEnabled);
    QVERIFY(command4->isEnabled() && command1->isEnabled());
    QCOMPARE(form.focusWidget(), command1); // back on the button, not on the field

    QCOMPARE(catcher.seen.size(), 1);
    const MessageBoxCatcher::Seen &box = catcher.seen.first();
    QCOMPARE(box.title, u"Velmora"_s);
    QCOMPARE(box.text, summary);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    // Qt's own words are Chinese too, whatever the system's language.
    QCOMPARE(box.okText, u"确定"_s);

    const QDir dir(m_dir->path());
    QVERIFY(isJpegOfCanvasSize(dir.filePath(u"03080001.jpg"_s)));
    QVERIFY(isJpegOfCanvasSize(dir.filePath(u"03080003.jpg"_s)));
    QCOMPARE(dir.entryList({u"*.jpg"_s}).size(), 2);

    QCOMPARE(text1->text(), u"0308"_s);
    QCOMPARE(form.height(), heightAtStart);
    QVERIFY(control(form, "Picture1")->isVisibleTo(&form));
    QCOMPARE(shownPicture(form), RenderSnapshot(recordFieldsOf(lines[3]), templatePicture()));
}

void TestUi::pictureNotWritten_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("text");    // the field's text, or the batch's list
    QTest::addColumn<QString>("blocked"); // a folder of this name where the picture would go
    // The message box's text, exactly; "@" stands for the picture's path. With a blocked picture
    // the system's reason follows it.
    QTest::addColumn<QString>("message");

    QTest::newRow("query: line without account number")
        << false << u"0308999"_s << QString()
        << u"序号 4 的记录行没有用户编号（“用户编号：”与“ 地址：”之间为空），截图未保存。"_s;
    QTest::newRow("query: account number that is no file name")
        << false << u"0308:5"_s << QString()
        << u"用户编号“0308:5”不能用作文件名：文件名含有不允许的字符。截图未保存。"_s;
    QTest::newRow("query: save fails")
        << false << u"03080002"_s << u"03080002.jpg"_s << u"截图未能保存到 @："_s;
    QTest::newRow("batch: save fails")
        << true << u"03080001\n03080003\n"_s << u"03080001.jpg"_s
        << u"执行完成，共找到2条/共5条！\n有 1 张截图未保存，第一张 @："_s;
}

void TestUi::pictureNotWritten()
{
    QFETCH(bool, batch);
    QFETCH(QString, text);
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    const QStringList lines =
        fourLines()
        << uR"({"RecordID":4,"Number":"0308999","Message":"m","Time":"T","SendState":"S"})"_s
        << recordLine(5, u"0308:5"_s);
    QVERIFY(writeRecordFile(m_dir->path(), lines));
    const QDir dir(m_dir->path());
    if (!blocked.isEmpty())
        QVERIFY(dir.mkdir(blocked));
    QVERIFY(openWindow(m_dir->path()));
    if (batch)
        QGuiApplication::clipboard()->setText(text);
    else
        control<QLineEdit>(*m_form, "Text1")->setText(text);
    MessageBoxCatcher catcher;

    QTest::mouseClick(control(*m_form, batch ? "Command1" : "Command4"), Qt::LeftButton);

    QCOMPARE(catcher.seen.size(), 1);
    const QString shown = catcher.seen.first().text;
    if (blocked.isEmpty()) {
        QCOMPARE(shown, message);
        return;
    }
    const QString path = QDir::toNativeSeparators(dir.filePath(blocked));
    const QString head = message.replace(u'@', path);
    QVERIFY2(shown.startsWith(head), qPrintable(shown));
    // The system's reason follows, and the path is named only once.
    QVERIFY2(shown.size() > head.size(), qPrintable(shown));
    QCOMPARE(shown.count(path), 1);
}

// A picture that another program holds open: the query's save waits for it off the window's
// thread, and the window's own events go on meanwhile. Windows only, where an open file stops the
// rename over it.
void TestUi::heldPictureKeepsWindowPainting()
{
#ifndef Q_OS_WIN
    QSKIP("Another program's open file stops a rename on Windows only.");
#else
    QVERIFY(writeRecordFile(m_dir->path(), fourLines()));
    QVERIFY(openWindow(m_dir->path()));
    const QString picture = QDir(m_dir->path()).filePath(u"03080002.jpg"_s);
    QVERIFY(test::writeBytes(picture, "an earlier picture"));
    QProcess holder;
    holder.start(test::holderProgram(), {u"2"_s, QDir::toNativeSeparators(picture)});
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    // Held for 2 s: a frozen window's timer would not fire at all until the save ends.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    control<QLineEdit>(*m_form, "Text1")->setText(u"03080002"_s);
    QTest::mouseClick(control(*m_form, "Command4"), Qt::LeftButton);
    ticker.stop();
    holder.kill();
    holder.waitForFinished();

    QVERIFY2(test::fileBytes(picture).startsWith("\xff\xd8"), "the picture was not written");
    QVERIFY2(ticks >= 10, qPrintable(u"the window's timer fired %1 times"_s.arg(ticks)));
#endif
}

void TestUi::batchMessageButtons_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("blocked"); // a folder of this name where the picture would go
    QTest::addColumn<QString>("text");    // the box's text begins so
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("details"); // begins so; "@" stands for the blocked picture's path
    QTest::addColumn<QStringList>("buttons"); // beside OK
    QTest::addColumn<QString>("copied");      // empty: nothing to copy
    QTest::addColumn<bool>("saved");          // false: the save dialog is cancelled

    const QString copy = u"复制未找到的户号"_s;
    const QString every = u"导出多条记录的全部截图"_s;
    const QString save = u"保存报告…"_s;
    QTest::newRow("heading, no record, a repeated entry that two lines contain")
        << u"用户编号\n03080001\n03080999\n03080001\n1234\n03080777\n"_s << QString()
        << u"执行完成，共找到4条/共4条！"_s << u"列表共 6 项：已导出 2，未找到记录 2，不是户号 2"_s
        << u"未找到记录：\n第 3 行：03080999\n第 6 行：03080777"_s << QStringList{copy, every, save}
        << u"03080999\r\n03080777\r\n"_s << true;
    QTest::newRow("every account written, the save cancelled")
        << u"03080002\n"_s << QString() << u"执行完成，共找到1条/共4条！"_s
        << u"列表共 1 项：已导出 1"_s << QString() << QStringList{save} << QString() << false;
    QTest::newRow("a picture not saved")
        << u"03080003\n03080999\n"_s << u"03080003.jpg"_s
        << u"执行完成，共找到1条/共4条！\n有 1 张截图未保存，第一张 "_s
        << u"列表共 2 项：未找到记录 1，未保存 1"_s
        << u"未找到记录：\n第 2 行：03080999\n未保存：\n第 1 行：03080003（截图未能保存到 @："_s
        << QStringList{copy, save} << u"03080999\r\n"_s << true;
}

void TestUi::batchMessageButtons()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, blocked);
    QFETCH(QString, text);
    QFETCH(QString, counts);
    QFETCH(QString, details);
    QFETCH(QStringList, buttons);
    QFETCH(QString, copied);
    QFETCH(bool, saved);
    QVERIFY(writeRecordFile(m_dir->path(), fourLines() << recordLine(4, u"03080001"_s)));
    const QDir dir(m_dir->path());
    if (!blocked.isEmpty())
        QVERIFY(dir.mkdir(blocked));
    QVERIFY(openWindow(m_dir->path()));
    QGuiApplication::clipboard()->setText(clipboard);
    const QString target = dir.filePath(u"报告.csv"_s);

    // The user's steps, one each time a box or the dialog is up: copy (when offered), save,
    // then OK.
    struct Seen
    {
        QString text, counts, details;
        QString detailsButton; // Qt's own, in Chinese too
        QStringList buttons;
        QStringList csvBefore; // report files in the folder before the user asked for one
        const QMessageBox *box;
        QPoint place;
        bool detailsShown;
    };
    QList<Seen> boxes;
    QStringList clipboardAfterCopy;
    QString suggested;
    int closes = 0; // of the box, counted from its first sighting
    bool detailsOpened = details.isEmpty();
    bool copyDone = copied.isEmpty();
    bool saveDone = false;
    bool savePending = false; // asked for, its dialog not up yet
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            savePending = false;
            suggested = dialog->selectedFiles().value(0);
            if (saved) {
                // selectFile() leaves the file-name box alone while it has the keyboard focus,
                // which it may have by now: type into the box, as the user does.
                auto *fileName = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
                QVERIFY(fileName);
                fileName->setText(target);
                static_cast<QDialog *>(dialog)->accept(); // the button's own path
            } else {
                dialog->reject();
            }
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || savePending)
            return;
        QStringList extra;
        QString detailsButton;
        for (QAbstractButton *button : box->buttons()) {
            // Ours, and apart from them the box's own button that shows the details.
            const QString label = button->text();
            if (box->buttonRole(button) != QMessageBox::ActionRole)
                continue;
            if (label == u"复制未找到的户号"_s || label == u"导出多条记录的全部截图"_s ||
                label == u"保存报告…"_s)
                extra.append(label);
            else
                detailsButton = label;
        }
        if (boxes.isEmpty())
            connect(box, &QDialog::finished, this, [&closes] { ++closes; });
        const auto *detailsEdit = box->findChild<QTextEdit *>();
        boxes.append({box->text(), box->informativeText(), box->detailedText(), detailsButton,
                      extra, dir.entryList({u"*.csv"_s}), box, box->pos(),
                      detailsEdit && detailsEdit->isVisible()});
        // The save is clicked once this tick is over: its dialog then runs outside the driver,
        // which can answer it.
        const auto clickText = [box](const QString &label,
                                     Qt::ConnectionType how = Qt::DirectConnection) {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == label)
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, how);
            }
        };
        if (!detailsOpened) {
            detailsOpened = true;
            clickText(detailsButton);
        } else if (!copyDone) {
            copyDone = true;
            clickText(u"复制未找到的户号"_s);
        } else if (!saveDone) {
            if (!copied.isEmpty())
                clipboardAfterCopy.append(QGuiApplication::clipboard()->text());
            saveDone = true;
            savePending = true;
            clickText(u"保存报告…"_s, Qt::QueuedConnection);
        } else {
            box->button(QMessageBox::Ok)->click();
        }
    });
    driver.start(10);

    QTest::mouseClick(control(*m_form, "Command1"), Qt::LeftButton);
    driver.stop();

    // One box throughout, never closed but by OK, in one place: the details opened first stay
    // open after each button.
    QCOMPARE(boxes.size(), (copied.isEmpty() ? 2 : 3) + (details.isEmpty() ? 0 : 1));
    QCOMPARE(closes, 1);
    for (const Seen &box : std::as_const(boxes)) {
        QCOMPARE(box.box, boxes.first().box);
        QCOMPARE(box.place, boxes.first().place);
        QCOMPARE(box.detailsShown, !details.isEmpty() && &box != &boxes.first());
        QVERIFY2(box.text.startsWith(text), qPrintable(box.text));
        QCOMPARE(QString(box.counts).remove(u'\u2060').replace(u'\u00A0', u' '), counts);
        // However narrow the box, a line breaks after an item's "：" or "，" only, never between
        // a label and its number.
        for (const QString &line : laidOutLines(box.counts, QApplication::font(), 40))
            QVERIFY2(line.endsWith(u'：') || line.endsWith(u'，') || box.counts.endsWith(line),
                     qPrintable(line));
        const QString path = QDir::toNativeSeparators(dir.filePath(blocked));
        QVERIFY2(box.details.startsWith(QString(details).replace(u'@', path)),
                 qPrintable(box.details));
        QCOMPARE(box.details.isEmpty(), details.isEmpty());
        QCOMPARE(box.detailsButton, details.isEmpty()  ? QString()
                                    : box.detailsShown ? u"隐藏详细信息…"_s
                                                       : u"显示详细信息…"_s);
        QCOMPARE(box.buttons, buttons);
    }
    QCOMPARE(boxes.first().csvBefore, QStringList());
    QCOMPARE(boxes.last().csvBefore, saved ? QStringList{u"报告.csv"_s} : QStringList());
    if (!copied.isEmpty())
        QCOMPARE(clipboardAfterCopy, QStringList{copied});

    // The dialog proposes a dated workbook in the pictures' folder.
    QCOMPARE(QFileInfo(suggested).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY2(QRegularExpression(u"^批量导出报告-\\d{8}-\\d{6}\\.xlsx$"_s)
                 .match(QFileInfo(suggested).fileName())
                 .hasMatch(),
             qPrintable(suggested));
    if (!saved) {
        QCOMPARE(dir.entryList({u"*.csv"_s}), QStringList());
        return;
    }
    QVERIFY(test::fileBytes(target).startsWith("\xEF\xBB\xBF"));
    if (test::haveCsvReader()) {
        const std::optional<QList<QStringList>> rows = test::readCsv(target);
        QVERIFY(rows);
        QCOMPARE(rows->size(), counts.section(u' ', 1, 1).toInt() + 1);
    }
}

// The numbered pictures from the batch's box: written with the batch's progress, the buttons off
// meanwhile, the box open all along, its counts and details saying what was written.
void TestUi::everyRecordButton()
{
    // 03080001 on lines 0, 4 and 5; 03080002 on line 1 alone.
    QVERIFY(writeRecordFile(m_dir->path(), fourLines() << recordLine(4, u"03080001"_s)
                                                       << recordLine(5, u"03080001"_s)));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    auto *command1 = control<QPushButton>(form, "Command1");
    auto *command4 = control<QPushButton>(form, "Command4");
    QGuiApplication::clipboard()->setText(u"03080001\n03080002\n"_s);
    const QString summary = u"执行完成，共找到4条/共5条！"_s;
    const QString every = u"导出多条记录的全部截图"_s;

    struct Seen
    {
        const QMessageBox *box;
        QString counts, details;
        QStringList pictures; // the numbered ones in the folder
    };
    QList<Seen> boxes;
    QList<TitleStep> steps; // once the box is up
    int closes = 0;
    const QDir dir(m_dir->path());
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box that takes no clicks is at its work.
        if (!box || !box->isVisible() || !box->isEnabled())
            return;
        if (boxes.isEmpty()) {
            connect(box, &QDialog::finished, this, [&closes] { ++closes; });
            connect(&form, &QWidget::windowTitleChanged, box, [&](const QString &title) {
                steps.append({title, command4->isEnabled(), command1->isEnabled()});
            });
        }
        boxes.append({box, box->informativeText(), box->detailedText(),
                      dir.entryList({u"*-*.jpg"_s}, QDir::Files, QDir::Name)});
        if (boxes.size() > 1) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            // Clicked once this tick is over, so that the driver sees the box while it works.
            if (button->text() == every)
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        }
    });
    driver.start(10);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, command1->geometry().center());
    driver.stop();

    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].box, boxes[0].box);
    QCOMPARE(closes, 1);
    QCOMPARE(boxes[0].pictures, QStringList());
    QCOMPARE(boxes[1].pictures,
             (QStringList{u"03080001-1.jpg"_s, u"03080001-2.jpg"_s, u"03080001-3.jpg"_s}));
    QCOMPARE(test::fileBytes(dir.filePath(u"03080001-3.jpg"_s)),
             test::fileBytes(dir.filePath(u"03080001.jpg"_s)));
    // The counts as the clerk reads them, without the joins that keep them from breaking.
    const auto read = [](QString counts) {
        return counts.remove(u'\u2060').replace(u'\u00A0', u' ');
    };
    QCOMPARE(read(boxes[0].counts), u"列表共 2 项：已导出 2"_s);
    QCOMPARE(read(boxes[1].counts),
             u"列表共 2 项：已导出 2\n多条记录的户号 1 个，已另存编号截图 3 张"_s);
    QVERIFY2(boxes[1].details.contains(u"03080001：03080001-1.jpg 至 03080001-3.jpg，共 3 张"_s),
             qPrintable(boxes[1].details));

    // The batch's progress, counting the numbered pictures, its buttons off; then its summary.
    QStringList titles;
    for (const TitleStep &step : std::as_const(steps))
        titles.append(step.title);
    const QString tail = u")正在批量导出截图(未响应是正常现象，请耐心等待..)"_s;
    QStringList expected;
    for (const QString &count : {u"0/0"_s, u"1/1"_s, u"1/2"_s, u"1/3"_s, u"1/4"_s, u"2/5"_s})
        expected.append(count + u"/5"_s + tail);
    expected.append(summary);
    const QString fault = test::pacedTitlesFault(titles, expected);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + u" in: "_s + titles.join(u" | ")));
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        QVERIFY2(!steps[i].queryEnabled && !steps[i].batchEnabled, qPrintable(steps[i].title));
    QCOMPARE(form.windowTitle(), summary);
    QVERIFY(command4->isEnabled() && command1->isEnabled());
}

void TestUi::unreadableRecordFile_data()
{
    QTest::addColumn<QString>("reason"); // what the message box says after the path

    QTest::newRow("every read fails") << u"读取文件时出错"_s;
    QTest::newRow("records in UTF-16 without a mark") << u"UTF-16 LE"_s;
}

void TestUi::unreadableRecordFile()
{
    QFETCH(QString, reason);
    const QString path = QDir(m_dir->path()).filePath(u"Velmora.txt"_s);
    if (reason.startsWith(u"UTF-16")) {
        const QByteArray bytes =
            test::recordBytesIn(fourLines().join(u"\r\n"), RecordEncoding::Utf16Le);
        QVERIFY(test::writeBytes(path, bytes.sliced(2)));
    } else {
#ifndef Q_OS_LINUX
        QSKIP("the fixture is a Linux /proc file");
#endif
        // Opens as an ordinary file, but every read fails, for root as well.
        QVERIFY(QFile::link(u"/proc/self/mem"_s, path));
    }

    QString countWhileShown;
    bool windowUp = false;
    MessageBoxCatcher catcher([&] {
        countWhileShown = control<QLabel>(*m_form, "allpic")->text();
        windowUp = m_form->isVisible();
    });
    QVERIFY(openWindow(m_dir->path()));

    QTRY_COMPARE(catcher.seen.size(), 1);
    const MessageBoxCatcher::Seen &box = catcher.seen.first();
    QCOMPARE(box.title, u"Velmora"_s);
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY(windowUp);
    QCOMPARE(countWhileShown, u"0"_s);
    QVERIFY(m_form->alltxt().isEmpty());

    // The count's tooltip and the query's hint say the same, the load's reason included.
    const QString tip = control<QLabel>(*m_form, "allpic")->toolTip();
    QVERIFY2(tip.contains(QDir::toNativeSeparators(path)) && tip.contains(reason), qPrintable(tip));
    QTest::mouseClick(control(*m_form, "Command4"), Qt::LeftButton);
    const QLabel *hint = control<QLabel>(*m_form, "Hint");
    QVERIFY(hint && hint->isVisible());
    QVERIFY2(hint->text().startsWith(u"没有可查的记录：记录文件未能读取（"_s) &&
                 hint->text().contains(reason),
             qPrintable(hint->text()));
}

// A query whose text several records hold writes the first one's picture, as always, and its
// hint says how many there are and how the clerk gets each; one record gives no hint.
void TestUi::hintAfterQueryOfSeveralRecords()
{
    QVERIFY(writeRecordFile(m_dir->path(), fourLines() << recordLine(4, u"03080001"_s)));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    const QLabel *hint = control<QLabel>(form, "Hint");
    QVERIFY(hint);

    control<QLineEdit>(form, "Text1")->setText(u"03080002"_s);
    QTest::mouseClick(control(form, "Command4"), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(QDir(m_dir->path()).filePath(u"03080002.jpg"_s)));
    QVERIFY(!hint->isVisible());

    control<QLineEdit>(form, "Text1")->setText(u"03080001"_s);
    QTest::mouseClick(control(form, "Command4"), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(QDir(m_dir->path()).filePath(u"03080001.jpg"_s)));
    QTRY_VERIFY(hint->isVisible());
    QVERIFY2(hint->text().startsWith(u"共有 2 条记录包含“03080001”，截图是第 1 条。"_s) &&
                 hint->text().contains(u"导出多条记录的全部截图"_s),
             qPrintable(hint->text()));
}

void TestUi::hintWhenNothingDone_data()
{
    QTest::addColumn<QString>("records"); // Velmora.txt: "" none, "-" empty, else its lines by "|"
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("clipboard"); // "@name": dropped as a file of that name instead
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QStringList>("hint"); // the hint holds each; "@" is the record file's path
    QTest::addColumn<bool>("refused");     // an entry test: the window stays as it was, title too

    const QString records = fourLines().join(u'|');
    const QString path = u"@"_s;
    QTest::newRow("no record file")
        << QString() << u"0308"_s << QString() << "Command4"_ba
        << QStringList{u"找不到记录文件 "_s + path, u"Velmora.txt"_s} << true;
    QTest::newRow("an empty record file") << u"-"_s << u"0308"_s << u"03080001\n"_s << "Command1"_ba
                                          << QStringList{u"记录文件是空的（"_s + path} << true;
    QTest::newRow("one record line")
        << recordLine(1, u"03080001"_s) << u"0308"_s << QString() << "Command4"_ba
        << QStringList{u"记录文件只有一行（"_s + path} << true;
    QTest::newRow("no 0308 in the records")
        << QStringList{recordLine(1, u"12340001"_s), recordLine(2, u"12340002"_s)}.join(u'|')
        << u"0308"_s << QString() << "Command4"_ba << QStringList{u"记录文件中没有“0308”"_s, path}
        << true;
    QTest::newRow("query: no 0308 in the field")
        << records << u"1234"_s << QString() << "Command4"_ba
        << QStringList{u"请在“查询用户编号”栏中输入用户编号"_s} << true;
    QTest::newRow("batch: no 0308 in the field")
        << records << u"abc"_s << u"03080001\n"_s << "Command1"_ba
        << QStringList{u"“查询用户编号”栏中没有“0308”"_s} << true;
    QTest::newRow("batch: an empty clipboard") << records << u"0308"_s << QString() << "Command1"_ba
                                               << QStringList{u"剪贴板中没有文字"_s} << true;
    QTest::newRow("batch: Excel's numbers without their leading 0")
        << records << u"0308"_s << u"3080001\r\n3080002\r\n"_s << "Command1"_ba
        << QStringList{u"剪贴板的文字中没有含“0308”的用户编号"_s, u"开头的 0"_s} << true;
    QTest::newRow("a dropped list without an account")
        << records << u"0308"_s << u"@名单.txt"_s << "Command1"_ba
        << QStringList{u"拖入的用户编号列表中没有含“0308”的用户编号："_s, u"名单.txt"_s,
                       u"开头的 0"_s}
        << true;
    QTest::newRow("query: no record for the account")
        << records << u"03089999\r\n"_s << QString() << "Command4"_ba
        << QStringList{u"没有找到包含“03089999↵”的记录"_s, u"含有换行"_s} << false;
}

// A command that ends at its entry tests, or a query that finds nothing, does what it did (no
// message, no picture, no file, the window as it was) and says why in a hint at its button,
// gone at the next key.
void TestUi::hintWhenNothingDone()
{
    QFETCH(QString, records);
    QFETCH(QString, field);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, button);
    QFETCH(QStringList, hint);
    QFETCH(bool, refused);
    const QDir dir(m_dir->path());
    const QString recordPath = QDir::toNativeSeparators(dir.filePath(u"Velmora.txt"_s));
    if (records == u"-")
        QVERIFY(test::writeBytes(dir.filePath(u"Velmora.txt"_s), QByteArray()));
    else if (!records.isEmpty())
        QVERIFY(writeRecordFile(dir.path(), records.split(u'|')));
    QString dropped;
    if (clipboard.startsWith(u'@')) {
        dropped = dir.filePath(clipboard.mid(1));
        QVERIFY(test::writeBytes(dropped, "1234\r\n3080001\r\n"));
    } else if (!clipboard.isEmpty()) {
        QGuiApplication::clipboard()->setText(clipboard);
    }
    QVERIFY(openWindow(dir.path()));
    Form1 &form = *m_form;
    control<QLineEdit>(form, "Text1")->setText(field);
    const QStringList filesBefore = dir.entryList(QDir::Files);
    const QSize sizeBefore = form.frameGeometry().size();

    MessageBoxCatcher catcher;
    if (dropped.isEmpty())
        QTest::mouseClick(control(form, button.constData()), Qt::LeftButton);
    else
        dropFiles(form, {dropped});
    const QLabel *shown = control<QLabel>(form, "Hint");
    QVERIFY(shown);
    QTRY_VERIFY(shown->isVisible());
    for (QString part : std::as_const(hint)) {
        part.replace(u'@', recordPath);
        QVERIFY2(shown->text().contains(part), qPrintable(shown->text()));
    }
    QVERIFY2(!shown->text().contains(u"--"_s), qPrintable(shown->text()));
    // At its button, just below it.
    const QWidget *at = control(form, button.constData());
    const QPoint below = at->mapToGlobal(QPoint(0, at->height()));
    QVERIFY(std::abs(shown->geometry().top() - below.y()) <= 4);

    // Nothing else: no message, no picture, no file, the field as typed.
    QCoreApplication::processEvents();
    QCOMPARE(catcher.seen.size(), 0);
    QVERIFY(!control(form, "Picture1")->isVisible());
    QCOMPARE(dir.entryList(QDir::Files), filesBefore);
    QCOMPARE(control<QLineEdit>(form, "Text1")->text(), field);
    if (refused) {
        QCOMPARE(form.windowTitle(), QString::fromUtf16(ui_texts::WindowTitle));
        QCOMPARE(form.frameGeometry().size(), sizeBefore);
    }

    // Gone at the next key the user presses.
    QTest::keyClick(&form, Qt::Key_Shift);
    QVERIFY(!shown->isVisible());
}

void TestUi::frameStaysOnScreen_data()
{
    QTest::addColumn<int>("top"); // where the frame's top is put; -1: as low as it fits at start

    QTest::newRow("moved to y = 300") << 300;
    QTest::newRow("at the screen's lower edge") << -1;
}

// The query grows the window downwards: it moves up as far as its frame must to stay inside the
// screen's available area, and no further. The ctest runs repeat this on laptops' screens.
void TestUi::frameStaysOnScreen()
{
    QFETCH(int, top);
    QVERIFY(writeRecordFile(m_dir->path(), fourLines()));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    const QRect available = form.screen()->availableGeometry();
    // The frame as the system draws it: on Windows the system's own rectangle.
    const auto frame = [&] { return windowFrame(form); };
    const int target = top < 0 ? available.bottom() + 1 - frame().height() : available.top() + top;
    form.move(form.frameGeometry().left(), form.frameGeometry().top() + target - frame().top());
    QTRY_COMPARE(frame().top(), target);
    const QRect before = frame();

    control<QLineEdit>(form, "Text1")->setText(u"03080002"_s);
    QTest::mouseClick(control(form, "Command4"), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(QDir(m_dir->path()).filePath(u"03080002.jpg"_s)));
    QTRY_VERIFY2(frame().height() > before.height() && available.contains(frame()),
                 qPrintable(u"frame %1 at %2, available %3 at %4"_s.arg(
                     sizeText(frame().size()), pointText(frame().topLeft()),
                     sizeText(available.size()), pointText(available.topLeft()))));
    // Moved only as far as it had to, sideways not at all.
    QCOMPARE(frame().left(), before.left());
    const int overflow = before.top() + frame().height() - (available.bottom() + 1);
    const int expected =
        overflow > 0 ? std::max(available.top(), before.top() - overflow) : before.top();
    // Windows' rectangle is in the system's pixels: at a fractional scale, rounded outwards to
    // the window's coordinates, it may have the window one pixel higher.
    int slack = 0;
#ifdef Q_OS_WIN
    slack = form.devicePixelRatio() != std::floor(form.devicePixelRatio()) ? 1 : 0;
#endif
    QVERIFY2(frame().top() <= expected &&
                 frame().top() >= std::max(available.top(), expected - slack),
             qPrintable(u"frame's top %1, expected %2"_s.arg(frame().top()).arg(expected)));
}

void TestUi::dropTableWithoutAccountColumn_data()
{
    QTest::addColumn<QString>("pick"); // the column's letters; empty: the chooser is cancelled
    QTest::addColumn<QStringList>("pictures");

    QTest::newRow("column B picked") << u"B"_s << QStringList{u"0308001.jpg"_s};
    QTest::newRow("cancelled") << QString() << QStringList();
}

// A dropped table in which no column can be told for the accounts: the clerk picks one from its
// columns as they begin, and the batch runs on it; a cancel does nothing.
void TestUi::dropTableWithoutAccountColumn()
{
    QFETCH(QString, pick);
    QFETCH(QStringList, pictures);
    QVERIFY(writeRecordFile(m_dir->path(), dropRecords()));
    const QDir dir(m_dir->path());
    // One cell in three of column B is an account: not most, so the rule takes no column.
    const QString table = dir.filePath(u"名单.csv"_s);
    QVERIFY(test::writeBytes(table, "名称,编码\r\n甲,0308001\r\n乙,无\r\n丙,待查\r\n"));
    QVERIFY(openWindow(m_dir->path()));

    QList<QStringList> rows; // the chooser's rows as shown
    QStringList messages;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages.append(box->text());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (modal->objectName() != u"ColumnChooser" || !rows.isEmpty())
            return;
        auto *list = modal->findChild<QTreeWidget *>(u"Columns"_s);
        QVERIFY(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = list->topLevelItem(i);
            rows.append({item->text(0), item->text(1), item->text(2)});
            if (item->text(0) == pick)
                list->setCurrentItem(list->topLevelItem(i));
        }
        auto *dialog = static_cast<QDialog *>(modal);
        QMetaObject::invokeMethod(dialog, pick.isEmpty() ? &QDialog::reject : &QDialog::accept,
                                  Qt::QueuedConnection);
    });
    driver.start(10);
    dropFiles(*m_form, {table});
    QTRY_VERIFY(!rows.isEmpty());
    QTRY_VERIFY(!m_form->isBusy());
    driver.stop();

    QCOMPARE(rows, (QList<QStringList>{{u"A"_s, u"名称"_s, u"甲，乙，丙"_s},
                                       {u"B"_s, u"编码"_s, u"0308001，无，待查"_s}}));
    QCOMPARE(dir.entryList({u"*.jpg"_s}), pictures);
    if (pick.isEmpty()) {
        QCOMPARE(messages, QStringList());
        QCOMPARE(m_form->windowTitle(), QString::fromUtf16(ui_texts::WindowTitle));
    } else {
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(u"执行完成，共找到1条/"_s),
                 qPrintable(messages.first()));
        QVERIFY(isJpegOfCanvasSize(dir.filePath(pictures.first())));
    }
}

void TestUi::saveDialogAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("filter"); // the type chosen in the dialog; empty: as it offers
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("asked"); // the file the dialog asks about; empty: none
    QTest::addColumn<QString>("written");

    const QString csv = QString::fromUtf16(ui_texts::ReportFilterCsv);
    QTest::newRow("a workbook of that name, replace refused")
        << QString() << u"报告.xlsx"_s << u"报告.xlsx"_s << QString();
    QTest::newRow("the CSV type chosen, beside a workbook of that name")
        << csv << u"报告.xlsx"_s << QString() << u"报告.csv"_s;
}

// 报告 typed as the report's name: the chosen type's suffix is added before the dialog asks
// whether to replace, so a report of the final name is never replaced unasked.
void TestUi::saveDialogAsksBeforeReplacing()
{
    QFETCH(QString, filter);
    QFETCH(QString, existing);
    QFETCH(QString, asked);
    QFETCH(QString, written);
    QVERIFY(writeRecordFile(m_dir->path(), fourLines()));
    const QDir dir(m_dir->path());
    QVERIFY(test::writeBytes(dir.filePath(existing), "kept"));
    QVERIFY(openWindow(m_dir->path()));
    QGuiApplication::clipboard()->setText(u"03080002\n"_s);

    QStringList questions;
    bool saveAsked = false;
    bool dialogBack = false; // the dialog still open after the question, for another name
    QFileDialog *fileDialog = nullptr;
    QElapsedTimer sinceAccept;
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (fileDialog == dialog) {
                // The accept queued below may take a while to come on a loaded machine: the
                // dialog counts as back only after its question, or when it stays for seconds.
                if (questions.isEmpty() && sinceAccept.elapsed() < 3000)
                    return;
                // Back from the question, or never gone: leave the dialog.
                dialogBack = true;
                dialog->reject();
                return;
            }
            fileDialog = dialog;
            // The type chosen as the user does, in the dialog's list of types.
            auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
            QVERIFY(types);
            if (!filter.isEmpty()) {
                const int index = types->findText(filter);
                types->setCurrentIndex(index);
                emit types->activated(index);
                emit types->textActivated(filter);
            }
            auto *fileName = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(fileName);
            fileName->setText(u"报告"_s);
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            sinceAccept.start();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        if (fileDialog && box->parent() == fileDialog) { // the dialog's question
            questions.append(box->text());
            box->button(QMessageBox::No)->click();
        } else if (!saveAsked) {
            saveAsked = true;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == u"保存报告…"_s)
                    QMetaObject::invokeMethod(button, &QAbstractButton::click,
                                              Qt::QueuedConnection);
            }
        } else {
            box->button(QMessageBox::Ok)->click();
        }
    });
    driver.start(10);
    QTest::mouseClick(control(*m_form, "Command1"), Qt::LeftButton);
    driver.stop();

    QVERIFY(fileDialog);
    QVERIFY2(questions.size() == (asked.isEmpty() ? 0 : 1), qPrintable(questions.join(u"; "_s)));
    if (!asked.isEmpty())
        QVERIFY2(questions.first().contains(asked), qPrintable(questions.first()));
    QCOMPARE(dialogBack, !asked.isEmpty());
    QCOMPARE(test::fileBytes(dir.filePath(existing)), QByteArray("kept"));
    QStringList reports = dir.entryList({u"报告*"_s});
    reports.removeOne(existing);
    QCOMPARE(reports, written.isEmpty() ? QStringList() : QStringList{written});
}

void TestUi::closeDuringBatch()
{
    constexpr int LineCount = 400;
    QStringList lines;
    for (int i = 0; i < LineCount; ++i)
        lines.append(recordLine(i, u"0308%1"_s.arg(i, 4, 10, QLatin1Char('0'))));
    QVERIFY(writeRecordFile(m_dir->path(), lines));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    // Every line's title shown, so the fifth comes early in the scan.
    form.setPaintInterval(std::chrono::milliseconds(0));
    form.setTitleInterval(std::chrono::milliseconds(0));
    QGuiApplication::clipboard()->setText(u"03080001\n03080300\n"_s);

    QStringList titles;
    bool throughWindowSystem = false;
    connect(&form, &QWidget::windowTitleChanged, &form, [&](const QString &title) {
        titles.append(title);
        if (titles.size() == 5) {
            throughWindowSystem = requestCloseThroughWindowSystem(form);
            if (!throughWindowSystem)
                form.close();
            // The request has reached the window before the scan goes on: on a loaded machine
            // the window system's answer could otherwise come after the scan's end.
            QTRY_VERIFY_WITH_TIMEOUT(form.stopRequested(), 10000);
        }
    });
    MessageBoxCatcher catcher;

    QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);

    if (!throughWindowSystem)
        qWarning("closed by QWidget::close(): no X11 connection to send the request through");
    QVERIFY2(!form.isBusy(), "the command has returned");
    QVERIFY2(form.isHidden(), "the window closes once the command has stopped");
    QVERIFY2(titles.size() < LineCount, qPrintable(titles.last()));
    QVERIFY2(!titles.last().startsWith(u"执行完成"_s), "no summary after a close");
    QVERIFY(catcher.seen.isEmpty());
    // The pair of line 1 was written before the close; line 300 was never reached.
    const QDir dir(m_dir->path());
    QVERIFY(isJpegOfCanvasSize(dir.filePath(u"03080001.jpg"_s)));
    QVERIFY(!dir.exists(u"03080300.jpg"_s));
}

// Input sent straight to the field, as an input method does to the focus widget, is held off while
// a command runs as well as input that comes through the window; after the command the same input
// reaches the field.
void TestUi::noInputDuringCommand_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("an input method commits text") << u"input method"_s;
    QTest::newRow("a key sent to the field") << u"key"_s;
    QTest::newRow("a double-click sent to the field") << u"double-click"_s;
}

void TestUi::noInputDuringCommand()
{
    QFETCH(QString, input);
    QVERIFY(writeRecordFile(m_dir->path(), fourLines()));
    QVERIFY(openWindow(m_dir->path()));
    Form1 &form = *m_form;
    auto *text1 = control<QLineEdit>(form, "Text1");
    QGuiApplication::clipboard()->setText(u"03080001\n"_s); // the paste gesture would take it

    const auto deliver = [&](QObject *to) {
        if (input == u"input method") {
            QInputMethodEvent event;
            event.setCommitString(u"9"_s);
            QCoreApplication::sendEvent(to, &event);
        } else if (input == u"key") {
            QTest::keyClick(qobject_cast<QWidget *>(to), Qt::Key_9);
        } else {
            QTest::mouseDClick(qobject_cast<QWidget *>(to), Qt::LeftButton);
        }
    };
    QWidget *focusDuringCommand = nullptr;
    QString textDuringCommand;
    connect(&form, &QWidget::windowTitleChanged, &form, [&] {
        if (focusDuringCommand || !form.isBusy())
            return;
        // The widget an input method talks to while the window is active.
        focusDuringCommand = form.focusWidget();
        deliver(text1);
        textDuringCommand = text1->text();
    });
    MessageBoxCatcher catcher;

    const QString before = text1->text();
    QTest::mouseClick(control(form, "Command1"), Qt::LeftButton);

    QCOMPARE(catcher.seen.size(), 1);
    // The batch disabled the button that had the focus, which went on to the field.
    QCOMPARE(focusDuringCommand, static_cast<QWidget *>(text1));
    QCOMPARE(textDuringCommand, before);
    QCOMPARE(text1->text(), before);

    text1->setFocus();
    deliver(text1);
    QVERIFY2(text1->text() != before, "the same input reaches the field once the command is done");
}

// A pasted column of 50,000 cells: the field takes it whole, and the batch runs through it.
void TestUi::largeClipboard()
{
    const QStringList lines = fourLines();
    QVERIFY(writeRecordFile(m_dir->path(), lines));
    QVERIFY(openWindow(m_dir->path()));
    auto *text1 = control<QLineEdit>(*m_form, "Text1");
    QString column = u"用户编号\n"_s;
    for (int i = 0; i < 50000; ++i)
        column += u"0308%1\n"_s.arg(i % 1000 == 1 ? 1 : 5000 + i, 4, 10, QLatin1Char('0'));
    QGuiApplication::clipboard()->setText(column);

    QTest::mouseDClick(m_form->windowHandle(), Qt::LeftButton, {}, text1->geometry().center());
    // Every LF became CR LF, and nothing was cut off.
    QCOMPARE(text1->text().size(), column.size() + column.count(u'\n'));

    MessageBoxCatcher catcher;
    QTest::mouseClick(control(*m_form, "Command1"), Qt::LeftButton);
    // 03080001 stands 50 times in the list, and line 0 holds it.
    const QString summary = u"执行完成，共找到50条/共3条！"_s;
    QTRY_COMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen.first().text, summary);
    QCOMPARE(m_form->windowTitle(), summary);
    const QDir dir(m_dir->path());
    QCOMPARE(dir.entryList({u"*.jpg"_s}), QStringList{u"03080001.jpg"_s});
}

QTEST_MAIN(TestUi)
void TestUi::loadingWindow_data()
{
    QTest::addColumn<int>("showAfterMs");
    QTest::addColumn<bool>("shown");

    QTest::newRow("a load that takes long") << 0 << true;
    QTest::newRow("a short load") << 500 << false;
}

// A long load of the record file shows a small window with the file's name and a progress bar;
// a short one shows nothing. Either way the records are loaded whole.
void TestUi::loadingWindow()
{
    QFETCH(int, showAfterMs);
    QFETCH(bool, shown);
    QVERIFY(writeRecordFile(m_dir->path(), fourLines()));

    QString text;
    int barMaximum = -1;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != u"LoadingWindow" || !widget->isVisible())
                continue;
            text = widget->findChild<QLabel *>(u"LoadingText"_s)->text();
            barMaximum = widget->findChild<QProgressBar *>(u"LoadingProgress"_s)->maximum();
            QCOMPARE(widget->windowTitle(), u"Velmora"_s);
        }
    });
    look.start(0);
    const LoadResult loaded =
        loadRecordsShowingProgress(m_dir->path(), std::chrono::milliseconds(showAfterMs));
    look.stop();

    QCOMPARE(loaded.status, LoadResult::Status::Loaded);
    QCOMPARE(loaded.text.highestIndex(), 3);
    QCOMPARE(text, shown ? u"正在读取记录文件 Velmora.txt，请稍候…"_s : QString());
    QCOMPARE(barMaximum, shown ? 1000 : -1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != u"LoadingWindow"); // gone with the load
}

// The bar follows the load while it reads: a load that waits at each quarter until the bar has
// shown it.
void TestUi::loadingBarMoves()
{
    std::atomic<int> shown{-1}; // the bar's value, as the window last showed it
    QList<int> values;          // each value the bar took, in order
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != u"LoadingWindow" || !widget->isVisible())
                continue;
            const int value = widget->findChild<QProgressBar *>(u"LoadingProgress"_s)->value();
            if (values.isEmpty() || values.last() != value)
                values.append(value);
            shown.store(value);
        }
    });
    look.start(0);
    const auto load = [&](const LoadProgress &progress) {
        for (int quarter = 1; quarter <= 4; ++quarter) {
            progress(quarter * 250, 1000);
            // A bar that stays where it is lets the load go on after a while, to fail below.
            QDeadlineTimer patience(10000);
            while (shown.load() != quarter * 250 && !patience.hasExpired())
                QThread::msleep(1);
        }
        LoadResult loaded;
        loaded.status = LoadResult::Status::Loaded;
        return loaded;
    };
    const LoadResult loaded = loadShowingProgress(load, u"Velmora.txt"_s, {});
    look.stop();

    QCOMPARE(loaded.status, LoadResult::Status::Loaded);
    values.removeAll(0); // before the first chunk
    QCOMPARE(values, (QList<int>{250, 500, 750, 1000}));
}

#include "tst_ui.moc"
