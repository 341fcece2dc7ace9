// The two commands through a host that records what they ask of the window.
#include "queries/batch_report.h"
#include "queries/queries.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_pictures.h"
#include "tests/support/titles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

using test::RecordingHost;

using test::pictureOf;
using test::recordLine;
using test::testTemplate;

QString queryTitle(qsizetype i, qsizetype highest, const QString &search)
{
    return u"title:%1/%2)正在查找用户编号:%3(未响应是正常现象，请耐心等待..)"_qs.arg(
        QString::number(i), QString::number(highest), search);
}

QString batchTitle(qsizetype found, qsizetype i, qsizetype highest)
{
    return u"title:%1/%2/%3)正在批量导出截图(未响应是正常现象，请耐心等待..)"_qs.arg(
        QString::number(found), QString::number(i), QString::number(highest));
}

// The second number is the highest line index, not the number of lines: two matches in three lines
// read 共找到2条/共2条.
QString summary(qsizetype found, qsizetype highest)
{
    return u"执行完成，共找到%1条/共%2条！"_qs.arg(QString::number(found),
                                                   QString::number(highest));
}

using test::filesIn;

// "name@line" rows: the picture name.jpg shows line.
void checkPictures(const QString &dir, const QStringList &lines, const QStringList &expected)
{
    QStringList names;
    for (const QString &row : expected) {
        // "0308001@2" splits into the file name 0308001.jpg and index 2 of lines.
        const QString name = row.section(u'@', 0, 0);
        const int line = row.section(u'@', 1).toInt();
        names.append(name + u".jpg"_qs);
        const QImage saved(QDir(dir).filePath(name + u".jpg"_qs));
        QVERIFY2(!saved.isNull(), qPrintable(name));
        // The pixels must be equal, with no margin. QImage's comparison also looks at the format,
        // so the loaded picture is brought to RGB888 first.
        QVERIFY2(saved.convertToFormat(QImage::Format_RGB888) == pictureOf(lines[line]),
                 qPrintable(row));
    }
    // Rows may name pictures in any order, so the names are sorted before the comparison. The
    // lists must match as a whole, so an extra file fails too, and an empty expectation demands an
    // empty folder.
    names.sort();
    QCOMPARE(filesIn(dir), names);
}

RecordText recordsOf(const QStringList &lines)
{
    // No line end follows the last line, so the records have exactly as many lines as the list and
    // an index means the same in both.
    return RecordText(lines.join(u"\r\n"));
}

// One thread shows every canvas right after its pair, so the host's events are the whole
// sequence; with more threads only the titles, buttons and messages keep their exact order.
const BatchOptions OneThread{1};

// A host that shows progress at the window's pace on a clock of its own, which moves by step on
// every report and every wait: it keeps every line's title, and the titles it showed.
class PacedHost final : public QueryHost
{
public:
    // The step is how far the clock moves per call, so a test chooses how many reports fall within
    // one interval.
    explicit PacedHost(ProgressPace::Duration step) : m_step(step) {}

    QString field = u"0308"_qs;
    // Answers listText, which stands for the batch's list; the query searches for the field
    // instead.
    QString list;
    QString outDir;
    QStringList perLine; // every line's title, as reported
    QStringList shown;   // the titles shown, progress and the summary, in order

    // Titles set directly, such as the batch's summary, skip the pace and are shown at once.
    void setTitle(const QString &title) override { shown.append(title); }
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return field; }
    QString listText() const override { return list; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return outDir; }
    // The clock moves before the title is offered. An offer that comes too early returns nothing
    // and the pace holds the report, which a later call may still show.
    void showProgress(const ScanProgress &progress) override
    {
        perLine.append(progressTitle(progress));
        m_now += m_step;
        if (const auto due = m_pace.offer(progress, m_now))
            shown.append(progressTitle(*due));
    }
    // Waiting moves the clock as well, so a held title can come out although no new line was
    // reported.
    void refreshWhileWaiting() override
    {
        m_now += m_step;
        if (const auto due = m_pace.due(m_now))
            shown.append(progressTitle(*due));
    }

private:
    ProgressPace m_pace;
    ProgressPace::Duration m_step;
    // Starts at the clock's epoch. Only differences between time points matter to the pace, so the
    // start value is free.
    ProgressPace::TimePoint m_now;
};

} // namespace

// The commands run on real records and a real output folder, and only the window is replaced by a
// host. Most tests compare three things: the outcome returned, the events the host saw, and the
// files left in the folder.
class TestQueries : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QTest calls init before every test and every data row. Replacing the optional destroys
        // the previous QTemporaryDir, which deletes its folder.
        m_tmp.emplace();
        QVERIFY(m_tmp->isValid());
        // The output folder lies one level down, so a test can also see what a command writes
        // beside it.
        m_out = m_tmp->filePath(u"out"_qs);
        QVERIFY(QDir().mkpath(m_out));
    }

    void queryRefused_data();
    void queryRefused();
    void queryScan_data();
    void queryScan();
    void queryNotSaved_data();
    void queryNotSaved();
    void batchRefused_data();
    void batchRefused();
    void batchExport_data();
    void batchExport();
    void batchSaveFails();
    void batchEntries_data();
    void batchEntries();
    void stopRequested_data();
    void stopRequested();
    void progressPace();
    void pacedTitles_data();
    void pacedTitles();
    void querySaveKeepsWindowPainting();

private:
    // QTemporaryDir cannot be copied; the optional lets init build a new one in place.
    std::optional<QTemporaryDir> m_tmp;
    // Normally the folder made by init; queryNotSaved points it at a place that cannot be written.
    QString m_out;
};

void TestQueries::queryRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QueryOutcome::Refusal>("refusal");

    using R = QueryOutcome::Refusal;
    QTest::newRow("no records loaded") << QString() << u"0308"_qs << R::RecordsEmpty;
    // The line contains the search text, but without a line break the records count as one line
    // and are refused before any search.
    QTest::newRow("single line holding the search text")
        << recordLine(1, u"0308001"_qs) << u"0308001"_qs << R::RecordsOneLine;
    // Two lines, so the text gets past the rule on single lines and fails only for the missing
    // 0308.
    QTest::newRow("records without 0308") << u"abc\r\ndef"_qs << u"0308"_qs << R::RecordsNoMarker;
    // The line end after the record makes a second, empty line. Without it this row and the next
    // would stop at RecordsOneLine and never reach the check of the field.
    QTest::newRow("field emptied")
        << recordLine(1, u"0308001"_qs) + u"\r\n"_qs << QString() << R::SearchNoMarker;
    QTest::newRow("field without 0308")
        << recordLine(1, u"0308001"_qs) + u"\r\n"_qs << u"1234"_qs << R::SearchNoMarker;
}

void TestQueries::queryRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QueryOutcome::Refusal, refusal);
    RecordingHost host;
    host.field = field;
    host.outDir = m_out;

    const RecordText records(text);
    const QueryOutcome outcome = Command4_Click(host, records, testTemplate());

    QCOMPARE(outcome.status, QueryOutcome::Status::Refused);
    QCOMPARE(outcome.refusal, refusal);
    QCOMPARE(outcome.found, 0);
    // A refusal comes before anything is asked of the window: not even the height event that opens
    // each accepted query.
    QCOMPARE(host.events, QStringList());
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestQueries::queryScan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("lastIndex"); // the last index whose title is set
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<int>("records"); // the non-empty lines holding the field's text

    const QString two = recordLine(2, u"03080002"_qs);
    const QString five = recordLine(5, u"03080005"_qs);
    // The scan ends at index 2, so titles stop there and one picture is written, yet the line at
    // index 5 is still counted among the records.
    QTest::newRow("first of two matching lines wins")
        << QStringList{u"x"_qs, QString(), two, u"y"_qs, QString(), five} << u"0308"_qs << 2
        << QStringList{u"03080002@2"_qs} << 2;
    // The search text stands in another field of the line. The picture is named 0308777, after the
    // account, not after what was searched.
    QTest::newRow("match outside the account field names the file after the line's account")
        << QStringList{recordLine(0, u"0308777"_qs, u"03081234"_qs), u"z"_qs} << u"03081234"_qs << 0
        << QStringList{u"0308777@0"_qs} << 1;
    // Empty lines keep their indexes and get titles, so the match on the fourth line is index 3.
    QTest::newRow("empty lines counted, the last line scanned")
        << QStringList{QString(), u"abc"_qs, QString(), recordLine(3, u"0308999"_qs)}
        << u"0308999"_qs << 3 << QStringList{u"0308999@3"_qs} << 1;
    // The field is not trimmed. Records are cut at CR LF, so no line can contain the search text,
    // and the scan runs to the end without a match.
    QTest::newRow("search text with CR LF matches nothing")
        << QStringList{recordLine(0, u"0308001"_qs), recordLine(1, u"0308001"_qs)}
        << u"0308001\r\n"_qs << 1 << QStringList() << 0;
    QTest::newRow("case differs") << QStringList{recordLine(0, u"0308AB"_qs), u"x"_qs}
                                  << u"0308ab"_qs << 1 << QStringList() << 0;
    QTest::newRow("full-width digit differs") << QStringList{recordLine(0, u"03081"_qs), u"x"_qs}
                                              << u"0308１"_qs << 1 << QStringList() << 0;
    // The account's own dot stays in front of the extension, so the file is called "0308..jpg".
    QTest::newRow("name kept exactly, trailing dot included")
        << QStringList{u"x"_qs, recordLine(1, u"0308."_qs)} << u"0308."_qs << 1
        << QStringList{u"0308.@1"_qs} << 1;
    QTest::newRow("records past the match counted, the title staying at the match")
        << QStringList{recordLine(0, u"0308001"_qs), u"0308001"_qs, QString(), u"x0308001"_qs,
                       u"0308002"_qs}
        << u"0308001"_qs << 0 << QStringList{u"0308001@0"_qs} << 3;
}

void TestQueries::queryScan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, field);
    QFETCH(int, lastIndex);
    QFETCH(QStringList, pictures);
    QFETCH(int, records);
    RecordingHost host;
    host.field = field;
    host.outDir = m_out;

    const QueryOutcome outcome = Command4_Click(host, recordsOf(lines), testTemplate());
    QCOMPARE(outcome.records, records);

    // The height is set once before the scan, each scanned line then gives its title, and the
    // canvas follows only a match.
    QStringList expected{u"height:8950"_qs};
    for (int i = 0; i <= lastIndex; ++i)
        expected.append(queryTitle(i, lines.size() - 1, field));
    if (!pictures.isEmpty())
        expected.append(u"canvas"_qs);
    QCOMPARE(host.events, expected);
    // One report for each line scanned, up to the match; the line the scan ends on is marked.
    QCOMPARE(host.progress.size(), lastIndex + 1);
    QCOMPARE(host.progress.last().linesDone(), lastIndex + 1);
    // lineCount covers all the records, even when the scan stops early at a match.
    QCOMPARE(host.progress.last().lineCount(), lines.size());
    // Addresses are compared, which works because p refers to the element in the list itself;
    // exactly one report, the final one, may be marked.
    for (const ScanProgress &p : std::as_const(host.progress))
        QCOMPARE(p.last, &p == &host.progress.last());
    QCOMPARE(outcome.status,
             pictures.isEmpty() ? QueryOutcome::Status::NotFound : QueryOutcome::Status::Written);
    checkPictures(m_out, lines, pictures);
    if (!pictures.isEmpty()) {
        const QString name = pictures[0].section(u'@', 0, 0) + u".jpg"_qs;
        // Both paths go through QFileInfo, so a different spelling of the same file does not fail
        // the test.
        QCOMPARE(QFileInfo(outcome.lastPath).absoluteFilePath(),
                 QFileInfo(QDir(m_out).filePath(name)).absoluteFilePath());
    }
}

void TestQueries::queryNotSaved_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("outBlocked");
    QTest::addColumn<PictureFailure::Kind>("kind");
    QTest::addColumn<QString>("name"); // the picture's name; its path is that in the output folder

    using K = PictureFailure::Kind;
    // Written out by hand because the line must lack the account field entirely. Its Number holds
    // 0308, so the scan still finds it.
    QTest::newRow("line without account number")
        << uR"({"RecordID":1,"Number":"0308","Message":"m","Time":"T","SendState":"S"})"_qs << false
        << K::NoAccountNumber << QString();
    // The 0308 comes from the third argument, so the line matches although its account is empty.
    QTest::newRow("empty account number")
        << recordLine(1, QString(), u"0308"_qs) << false << K::NoAccountNumber << QString();
    // Joined to the output folder, this name would put the picture in the folder above.
    QTest::newRow("account number that leaves the folder")
        << recordLine(1, u"../0308evil"_qs) << false << K::RefusedName << u"../0308evil"_qs;
    // Windows reserves "con" as a device name, even with an extension after it.
    QTest::newRow("device name") << recordLine(1, u"con.txt"_qs, u"0308"_qs) << false
                                 << K::RefusedName << u"con.txt"_qs;
    QTest::newRow("save fails") << recordLine(1, u"0308001"_qs) << true << K::SaveFailed
                                << u"0308001"_qs;
}

void TestQueries::queryNotSaved()
{
    QFETCH(QString, line);
    QFETCH(bool, outBlocked);
    QFETCH(PictureFailure::Kind, kind);
    QFETCH(QString, name);
    if (outBlocked) {
        // A folder below a regular file cannot be made or written, not even by root.
        QFile blocker(m_tmp->filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The folder made by init stays where it was; the last check of the test looks there, not
        // at m_out.
        m_out = m_tmp->filePath(u"blocker/out"_qs);
    }
    RecordingHost host;
    host.outDir = m_out;

    // The line under test comes second, so the expected failure.line of 1 cannot be confused with
    // a zero left by default.
    const QStringList lines{u"x"_qs, line};
    const QueryOutcome outcome = Command4_Click(host, recordsOf(lines), testTemplate());

    // The line is drawn as usual, and counted as found; the outcome says what was not saved.
    QCOMPARE(host.events, (QStringList{u"height:8950"_qs, queryTitle(0, 1, u"0308"_qs),
                                       queryTitle(1, 1, u"0308"_qs), u"canvas"_qs}));
    QCOMPARE(outcome.status, QueryOutcome::Status::NotWritten);
    QCOMPARE(outcome.found, 1);
    QCOMPARE(outcome.notWritten, 1);
    const PictureFailure &failure = outcome.firstFailure;
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.line, 1);
    QCOMPARE(failure.name, name);
    // Without an account number there is no file name, so neither path nor reason can be given. A
    // refused name still reports the path it would have had.
    if (kind == PictureFailure::Kind::NoAccountNumber) {
        QCOMPARE(failure.path, QString());
        QCOMPARE(failure.reason, QString());
    } else {
        QCOMPARE(failure.path, QDir::toNativeSeparators(QDir(m_out).filePath(name + u".jpg"_qs)));
        QVERIFY(!failure.reason.isEmpty());
        // The path is named once, by whoever words the failure: not again in the reason.
        QVERIFY2(!failure.reason.contains(failure.path), qPrintable(failure.reason));
    }
    // Nothing anywhere: neither in the output folder nor beside it.
    const QStringList beside =
        outBlocked ? QStringList{u"blocker"_qs, u"out"_qs} : QStringList{u"out"_qs};
    // A picture that escaped through "../" would appear in this listing, next to "out".
    QCOMPARE(filesIn(m_tmp->path()), beside);
    QCOMPARE(filesIn(m_tmp->filePath(u"out"_qs)), QStringList());
}

void TestQueries::batchRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QueryOutcome::Refusal>("refusal");

    using R = QueryOutcome::Refusal;
    // Two good lines and, below, a good list: each row replaces just one input, so its refusal can
    // come only from that one.
    const QString records =
        recordLine(0, u"0308001"_qs) + u"\r\n"_qs + recordLine(1, u"0308002"_qs);
    const QString list = u"0308001\r\n"_qs;
    QTest::newRow("empty clipboard") << records << QString() << u"0308"_qs << R::ListEmpty;
    QTest::newRow("clipboard without 0308")
        << records << u"1234\r\n"_qs << u"0308"_qs << R::ListNoMarker;
    QTest::newRow("no records loaded") << QString() << list << u"0308"_qs << R::RecordsEmpty;
    QTest::newRow("single record line")
        << recordLine(0, u"0308001"_qs) << list << u"0308"_qs << R::RecordsOneLine;
    QTest::newRow("records without 0308")
        << u"a\r\nb"_qs << list << u"0308"_qs << R::RecordsNoMarker;
    // The batch takes its entries from the list, yet it also refuses a field without 0308. The
    // refusal differs from the query's SearchNoMarker.
    QTest::newRow("field emptied") << records << list << QString() << R::FieldNoMarker;
    QTest::newRow("field without 0308") << records << list << u"1234"_qs << R::FieldNoMarker;
}

void TestQueries::batchRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    QFETCH(QString, field);
    QFETCH(QueryOutcome::Refusal, refusal);
    RecordingHost host;
    host.clipboard = clipboard;
    host.field = field;
    host.outDir = m_out;

    const RecordText records(text);
    const QueryOutcome outcome = Command1_Click(host, records, testTemplate(), OneThread);

    QCOMPARE(outcome.status, QueryOutcome::Status::Refused);
    QCOMPARE(outcome.refusal, refusal);
    // A refused batch does not even disable the buttons, so there is nothing to enable again.
    QCOMPARE(host.events, QStringList());
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestQueries::batchExport_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QList<int>>("foundBefore"); // the found count in each line's title
    QTest::addColumn<int>("found");
    QTest::addColumn<QStringList>("pictures");

    const QStringList three{recordLine(0, u"0308001"_qs), recordLine(1, u"0308002"_qs),
                            recordLine(2, u"0308003"_qs)};
    QTest::newRow("spreadsheet column with its heading")
        << three << u"用户编号\r\n0308001\r\n0308002\r\n"_qs << QList<int>{0, 1, 2} << 2
        << QStringList{u"0308001@0"_qs, u"0308002@1"_qs};
    QTest::newRow("list with LF line ends is cut like CR LF")
        << three << u"0308001\n0308002\n"_qs << QList<int>{0, 1, 2} << 2
        << QStringList{u"0308001@0"_qs, u"0308002@1"_qs};
    QTest::newRow("blanks, tabs and apostrophes removed")
        << three << u"'0308 001\t\r\n"_qs << QList<int>{0, 1, 1} << 1
        << QStringList{u"0308001@0"_qs};
    // The line contains both entries, yet neither is searched: one has a character that is no
    // digit, the other lacks 0308. Nothing is found and nothing is written.
    QTest::newRow("CJK entry and number without 0308 passed over")
        << QStringList{recordLine(0, u"0308号"_qs, u"13900000000"_qs, u"1234"_qs), u"x"_qs}
        << u"0308号\r\n1234\r\n"_qs << QList<int>{0, 0} << 0 << QStringList();
    QTest::newRow("no line holds the entry")
        << three << u"0308999\r\n"_qs << QList<int>{0, 0, 0} << 0 << QStringList();
    QTest::newRow("entry 0308 alone: every line holding it, the last one remains")
        << QStringList{recordLine(0, u"0308001"_qs), QString(), recordLine(2, u"0308002"_qs),
                       u"none"_qs}
        << u"0308\r\n"_qs << QList<int>{0, 1, 1, 2} << 2 << QStringList{u"0308@2"_qs};
    // Matching looks for the entry anywhere in the line: 0308001 is the start of 03080012. The
    // file takes the entry's name.
    QTest::newRow("entry inside a longer run of digits")
        << QStringList{recordLine(0, u"03080012"_qs), u"x"_qs} << u"0308001\r\n"_qs
        << QList<int>{0, 1} << 1 << QStringList{u"0308001@0"_qs};
    QTest::newRow("entry twice in the list is exported and counted twice")
        << three << u"0308002\r\n0308002\r\n"_qs << QList<int>{0, 0, 2} << 2
        << QStringList{u"0308002@1"_qs};
    // One line adds 2 to the count and shows two canvases; the files differ because each carries
    // its own entry's name.
    QTest::newRow("line holding two entries gives a picture for each")
        << QStringList{recordLine(0, u"0308001"_qs, u"0308555"_qs), u"x"_qs}
        << u"0308555\r\n0308001\r\n"_qs << QList<int>{0, 2} << 2
        << QStringList{u"0308001@0"_qs, u"0308555@0"_qs};
    QTest::newRow("entry in several lines: the last line's picture remains")
        << QStringList{recordLine(0, u"0308001"_qs), recordLine(1, u"0308002"_qs),
                       recordLine(2, u"0308001"_qs)}
        << u"0308001\r\n"_qs << QList<int>{0, 1, 1} << 2 << QStringList{u"0308001@2"_qs};
}

void TestQueries::batchExport()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, clipboard);
    QFETCH(QList<int>, foundBefore);
    QFETCH(int, found);
    QFETCH(QStringList, pictures);
    RecordingHost host;
    host.clipboard = clipboard;
    host.outDir = m_out;

    const QueryOutcome outcome = Command1_Click(host, recordsOf(lines), testTemplate(), OneThread);

    using B = QueryHost::Button;
    const qsizetype highest = lines.size() - 1;
    QStringList expected{RecordingHost::buttonEvent(B::Batch, false),
                         RecordingHost::buttonEvent(B::Query, false)};
    // Only the pictures that remain are drawn, each in its line's turn.
    for (qsizetype i = 0; i <= highest; ++i) {
        // The title precedes the canvases of its line, which is why it carries the count from
        // before them.
        expected.append(batchTitle(foundBefore[i], i, highest));
        for (const QString &picture : pictures) {
            // A line gets one canvas for each remaining picture that names it. A line counted only
            // for a picture replaced later gets none.
            if (picture.section(u'@', 1).toInt() == i)
                expected.append(u"canvas"_qs);
        }
    }
    // The buttons come back before the summary is set, so the summary is the last event of a
    // completed batch.
    expected << RecordingHost::buttonEvent(B::Batch, true)
             << RecordingHost::buttonEvent(B::Query, true)
             << u"title:"_qs + summary(found, highest);
    QCOMPARE(host.events, expected);
    // Written means that nothing failed to save; the rows that find nothing expect it as well.
    QCOMPARE(outcome.status, QueryOutcome::Status::Written);
    QCOMPARE(outcome.found, found);
    QCOMPARE(outcome.summary, summary(found, highest));
    QCOMPARE(outcome.firstFailure.kind, PictureFailure::Kind::None);
    // One report for every line, the last one marked.
    QCOMPARE(host.progress.size(), lines.size());
    QCOMPARE(host.progress.last().linesDone(), lines.size());
    for (const ScanProgress &p : std::as_const(host.progress))
        QCOMPARE(p.last, &p == &host.progress.last());
    checkPictures(m_out, lines, pictures);

    // A second run writes the same files again and reports the same count.
    RecordingHost again;
    again.clipboard = clipboard;
    again.outDir = m_out;
    // The pictures are already there, so this run also shows that existing files are replaced
    // without changing the count or the events.
    QCOMPARE(Command1_Click(again, recordsOf(lines), testTemplate(), OneThread).found, found);
    QCOMPARE(again.events, expected);
    checkPictures(m_out, lines, pictures);
}

void TestQueries::batchSaveFails()
{
    QFile blocker(m_tmp->filePath(u"blocker"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    RecordingHost host;
    host.clipboard = u"0308001\r\n0308002\r\n"_qs;
    // The output folder is itself a regular file, so no picture can be created below it.
    host.outDir = m_tmp->filePath(u"blocker"_qs);
    const QStringList lines{recordLine(0, u"0308001"_qs), recordLine(1, u"0308002"_qs)};

    const QueryOutcome outcome = Command1_Click(host, recordsOf(lines), testTemplate(), OneThread);

    // Both pairs are tried and counted; the title keeps the summary as it always reads.
    QCOMPARE(outcome.status, QueryOutcome::Status::NotWritten);
    QCOMPARE(outcome.found, 2);
    QCOMPARE(outcome.notWritten, 2);
    // A failed save does not keep its canvas from being shown, nor stop the pair after it.
    QCOMPARE(host.events.count(u"canvas"_qs), 2);
    // With two lines the highest index is 1, hence summary(2, 1). The title does not tell of the
    // failures; only the outcome does.
    QCOMPARE(host.events.last(), u"title:"_qs + summary(2, 1));
    QCOMPARE(outcome.summary, summary(2, 1));
    // The first pair's failure, named by its path once.
    const PictureFailure &failure = outcome.firstFailure;
    QCOMPARE(failure.kind, PictureFailure::Kind::SaveFailed);
    QCOMPARE(failure.line, 0);
    QCOMPARE(failure.name, u"0308001"_qs);
    QCOMPARE(failure.path, QDir::toNativeSeparators(host.outDir + u"/0308001.jpg"_qs));
    QVERIFY(!failure.reason.isEmpty());
    QVERIFY2(!failure.reason.contains(failure.path), qPrintable(failure.reason));
    QCOMPARE(filesIn(m_tmp->path()), (QStringList{u"blocker"_qs, u"out"_qs}));
}

void TestQueries::batchEntries_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("blocked"); // names whose picture has a folder in its way
    QTest::addColumn<QStringList>("rows");    // "line number|entry|result|lines|kept line"
    QTest::addColumn<QString>("counts");

    const QStringList three{recordLine(0, u"0308001"_qs), recordLine(1, u"0308002"_qs),
                            recordLine(2, u"0308001"_qs)};
    // Line numbers count from one and include empty cells: the empty sixth line is no entry, so
    // 0308002 keeps number 7 while the total is 6. A kept line of -1 means nothing was drawn. The
    // counts put NoMarker together with NotNumber: heading, name and 1234 make 3.
    QTest::newRow("column with heading, a name, no marker, no record, an empty cell")
        << three << u"用户编号\r\n0308001\r\n张三\r\n1234\r\n0308999\r\n\r\n0308002\r\n"_qs
        << QStringList()
        << QStringList{u"1|用户编号|NotNumber|0|-1"_qs, u"2|0308001|Written|2|2"_qs,
                       u"3|张三|NotNumber|0|-1"_qs,     u"4|1234|NoMarker|0|-1"_qs,
                       u"5|0308999|NoRecord|0|-1"_qs,   u"7|0308002|Written|1|1"_qs}
        << u"列表共 6 项：已导出 2，未找到记录 1，不是户号 3"_qs;
    // Each repeat gets a full row of its own, so the counts say three exported although the folder
    // holds two pictures.
    QTest::newRow("entry twice in the list, in several lines")
        << three << u"0308001\r\n0308002\r\n0308001\r\n"_qs << QStringList()
        << QStringList{u"1|0308001|Written|2|2"_qs, u"2|0308002|Written|1|1"_qs,
                       u"3|0308001|Written|2|2"_qs}
        << u"列表共 3 项：已导出 3"_qs;
    // The blocked name still reports both matching lines and the kept one; only its result
    // changes.
    QTest::newRow("a name's last pair is not saved")
        << three << u"0308001\r\n0308002\r\n"_qs << QStringList{u"0308001"_qs}
        << QStringList{u"1|0308001|NotWritten|2|2"_qs, u"2|0308002|Written|1|1"_qs}
        << u"列表共 2 项：已导出 1，未保存 1"_qs;
    // Removing the tab joins the two columns into 0308001张三, which is no number. A leading plus
    // sign passes as a number, but no line contains "+0308002", so that entry has no record.
    QTest::newRow("formula, two columns copied together, a signed account")
        << three << u"=SUM(A1)\r\n0308001\t张三\r\n+0308002\r\n"_qs << QStringList()
        << QStringList{u"1|=SUM(A1)|NotNumber|0|-1"_qs, u"2|0308001张三|NotNumber|0|-1"_qs,
                       u"3|+0308002|NoRecord|0|-1"_qs}
        << u"列表共 3 项：未找到记录 1，不是户号 2"_qs;
}

void TestQueries::batchEntries()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, blocked);
    QFETCH(QStringList, rows);
    QFETCH(QString, counts);
    // A folder that bears the picture's name makes saving that one picture fail and leaves the
    // others alone.
    for (const QString &name : blocked)
        QVERIFY(QDir(m_out).mkdir(name + u".jpg"_qs));
    RecordingHost host;
    host.clipboard = clipboard;
    host.outDir = m_out;

    const QueryOutcome outcome = Command1_Click(host, recordsOf(lines), testTemplate(), OneThread);

    // The switch has no default, so a compiler can warn when a new result lacks a case.
    const auto resultName = [](EntryOutcome::Result result) {
        using R = EntryOutcome::Result;
        switch (result) {
        case R::Written:
            return u"Written"_qs;
        case R::NoRecord:
            return u"NoRecord"_qs;
        case R::NotNumber:
            return u"NotNumber"_qs;
        case R::NoMarker:
            return u"NoMarker"_qs;
        case R::NotWritten:
            break;
        }
        return u"NotWritten"_qs;
    };
    QStringList actual;
    for (const EntryOutcome &row : outcome.entries) {
        actual.append(u"%1|%2|%3|%4|%5"_qs.arg(QString::number(row.lineNumber), row.entry,
                                               resultName(row.result), QString::number(row.lines),
                                               QString::number(row.keptLine)));
        // A path is reported for whatever was drawn, saved or not; an entry without a match has
        // none.
        const bool drawn = row.keptLine >= 0;
        QCOMPARE(row.path,
                 drawn ? QDir::toNativeSeparators(QDir(m_out).filePath(row.entry + u".jpg"_qs))
                       : QString());
        // A reason is present exactly when the picture was not written.
        QCOMPARE(row.reason.isEmpty(), row.result != EntryOutcome::Result::NotWritten);
        if (row.result == EntryOutcome::Result::Written)
            QVERIFY(QFileInfo(row.path).isFile());
    }
    QCOMPARE(actual, rows);
    // Classes with a count of zero are left out of the text, so the second row's counts mention
    // only the exported ones.
    QCOMPARE(countsText(countEntries(outcome.entries)), counts);
    // A name not saved counts once, as its last pair: the earlier ones were never tried.
    QCOMPARE(outcome.notWritten, blocked.size());
    // 2 is the last line with 0308001, the name blocked in these rows; blocking another name would
    // need its own line here.
    if (!blocked.isEmpty())
        QCOMPARE(outcome.firstFailure.line, 2);
}

void TestQueries::stopRequested_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QStringList>("expected");

    using B = QueryHost::Button;
    QTest::newRow("query stops before its match")
        << false << 1 << QStringList{u"height:8950"_qs, queryTitle(0, 2, u"0308003"_qs)};
    QTest::newRow("batch stops without summary, buttons enabled again")
        << true << 2
        << QStringList{RecordingHost::buttonEvent(B::Batch, false),
                       RecordingHost::buttonEvent(B::Query, false),
                       batchTitle(0, 0, 2),
                       u"canvas"_qs,
                       batchTitle(1, 1, 2),
                       RecordingHost::buttonEvent(B::Batch, true),
                       RecordingHost::buttonEvent(B::Query, true)};
}

void TestQueries::stopRequested()
{
    QFETCH(bool, batch);
    QFETCH(int, stopAfter);
    QFETCH(QStringList, expected);
    RecordingHost host;
    host.outDir = m_out;
    host.stopAfterLines = stopAfter;
    host.field = u"0308003"_qs;
    host.clipboard = u"0308001\r\n0308003\r\n"_qs;
    const QStringList lines{recordLine(0, u"0308001"_qs), QString(), recordLine(2, u"0308003"_qs)};

    const RecordText records = recordsOf(lines);
    const QueryOutcome outcome = batch ? Command1_Click(host, records, testTemplate(), OneThread)
                                       : Command4_Click(host, records, testTemplate());

    QCOMPARE(host.events, expected);
    // A stopped query has no status of its own and reports NotFound; only the batch tells a stop
    // from a finished run.
    QCOMPARE(outcome.status,
             batch ? QueryOutcome::Status::Stopped : QueryOutcome::Status::NotFound);
    QCOMPARE(outcome.summary, QString());
    QCOMPARE(outcome.found, batch ? 1 : 0);
    // What was saved before the stop stays in the folder.
    QCOMPARE(filesIn(m_out), batch ? QStringList{u"0308001.jpg"_qs} : QStringList());
}

void TestQueries::querySaveKeepsWindowPainting()
{
    // Its own ctest entry slows every data sync down (the tests' interposer): the query's save
    // then takes a while, as one waiting for a held file does, and the window keeps painting.
    if (qEnvironmentVariableIsEmpty("VELMORA_SLOW_SYNC_MS"))
        QSKIP("Runs only with the slow syncs of its own ctest entry.");
    RecordingHost host;
    host.field = u"0308001"_qs;
    host.outDir = m_out;
    const QStringList lines{u"x"_qs, recordLine(1, u"0308001"_qs)};
    const QueryOutcome outcome = Command4_Click(host, recordsOf(lines), testTemplate());
    QCOMPARE(outcome.status, QueryOutcome::Status::Written);
    // At least two calls show that the host was served repeatedly during the wait, not just once
    // around it.
    QVERIFY2(host.responsiveCalls >= 2, qPrintable(QString::number(host.responsiveCalls)));
    checkPictures(m_out, lines, {u"0308001@1"_qs});
}

// The remaining slots may be defined below this line because QTest reaches them through the
// class's meta-object.
QTEST_MAIN(TestQueries)
// The pace on a clock of the test's own: the first at once, then at most once per interval and
// always the newest, a last one at once, and nothing twice.
void TestQueries::progressPace()
{
    using namespace std::chrono_literals;
    // With 16 ms between showings, the steps below can be followed by hand from t0.
    ProgressPace pace(16ms);
    const ProgressPace::TimePoint t0;
    // Only the index and the last mark vary between reports; the index tells which one came back.
    const auto at = [](qsizetype index, bool last = false) {
        return ScanProgress{ScanProgress::Command::Batch, index, 9, 0, {}, last};
    };
    // -1 means the pace has nothing to show, since real indexes start at 0.
    const auto indexOf = [](const std::optional<ScanProgress> &p) { return p ? p->index : -1; };

    QCOMPARE(indexOf(pace.offer(at(0), t0)), 0);
    QCOMPARE(indexOf(pace.offer(at(1), t0 + 5ms)), -1);
    // Report 2 replaces report 1, which is never shown.
    QCOMPARE(indexOf(pace.offer(at(2), t0 + 10ms)), -1);
    // One millisecond short of the interval that began at t0.
    QCOMPARE(indexOf(pace.due(t0 + 15ms)), -1);
    QCOMPARE(indexOf(pace.due(t0 + 16ms)), 2);  // the newest of those that waited
    QCOMPARE(indexOf(pace.due(t0 + 40ms)), -1); // shown once only
    // The last showing was at 16 ms, so 17 ms have passed and this one goes out at once. The empty
    // answer at 40 ms must not have started a new interval, or it would be held back.
    QCOMPARE(indexOf(pace.offer(at(3), t0 + 33ms)), 3);
    QCOMPARE(indexOf(pace.offer(at(4, true), t0 + 34ms)), 4); // the last at once
    pace.reset();
    // Only 1 ms after the previous showing: the reset made the pace forget it, so the next report
    // counts as a first one again.
    QCOMPARE(indexOf(pace.offer(at(5), t0 + 35ms)), 5);
}

void TestQueries::pacedTitles_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<int>("stepMs"); // the clock's move per report: 16 / step lines per frame

    // At 1 ms per report about 16 lines share one frame; at 20 ms each report is already past the
    // interval, so each is shown.
    QTest::newRow("query, many lines per frame") << false << 1;
    QTest::newRow("query, a frame per line") << false << 20;
    QTest::newRow("batch, many lines per frame") << true << 1;
    QTest::newRow("batch, a frame per line") << true << 20;
}

// What the window shows of a scan at its pace: titles of lines in their order, the newest at
// each frame, and at the end the one the scan ends on, then the batch's summary.
void TestQueries::pacedTitles()
{
    QFETCH(bool, batch);
    QFETCH(int, stepMs);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(recordLine(i, u"0308%1"_qs.arg(i % 50 == 7 ? i : 9999, 4, 10, QChar(u'0'))));
    const RecordText records = recordsOf(lines);
    PacedHost host{std::chrono::milliseconds(stepMs)};
    host.outDir = m_out;
    host.list = u"03080007\n03080157\n"_qs;

    if (batch) {
        const QueryOutcome outcome = Command1_Click(host, records, testTemplate(), OneThread);
        QCOMPARE(outcome.found, 2);
        // The summary is taken off the end because perLine has no counterpart for it; what stays
        // in shown is progress only.
        QCOMPARE(host.shown.takeLast(), outcome.summary);
        QCOMPARE(host.perLine.size(), lines.size());
    } else {
        // The scan ends on the match, line 157.
        host.field = u"03080157"_qs;
        const QueryOutcome outcome = Command4_Click(host, records, testTemplate());
        QCOMPARE(outcome.found, 1);
        // Indexes 0 to 157 make 158 reports; the lines after the match are not reported.
        QCOMPARE(host.perLine.size(), 158);
    }
    // The titles shown are held against those reported. The helper returns a description of what
    // is wrong, so an empty text is a pass.
    const QString fault = test::pacedTitlesFault(host.shown, host.perLine);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // With 16 lines per frame, 200 reports lead to a dozen or so titles, well under the limit of
    // 50. At 20 ms each line is shown, so the check would not hold there.
    if (stepMs == 1)
        QVERIFY2(host.shown.size() < host.perLine.size() / 4, "fewer titles than lines");
}

#include "tst_queries.moc"
