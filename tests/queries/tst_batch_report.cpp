// The batch's report and the words made of its rows: the CSV read back by Python's csv module
// and the workbook by openpyxl, as a spreadsheet would read them; LibreOffice's reading of the
// workbook; the report's path tested before a batch.
#include "queries/batch_report.h"

#include "lists/zip_archive.h"
#include "queries/report_workbook.h"
#include "tests/support/csv_reader.h"
#include "tests/support/files.h"
#include "tests/support/workbook_reader.h"
#include "workbook/sheet_cells.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace velmora;

namespace {

using Result = EntryOutcome::Result;

EntryOutcome row(qsizetype number, const QString &entry, Result result, qsizetype lines = 0,
                 qsizetype kept = -1, const QString &path = {}, const QString &reason = {})
{
    return {number, entry, result, lines, kept, path, reason, {}, {}};
}

// Every result once, with cells that need quoting or the apostrophe.
const QList<EntryOutcome> &mixedRows()
{
    // Static, so the returned reference stays valid after the call. Several tests share this list
    // and spell out its counts and texts, so a changed row must be followed up in csvReadBack,
    // words and libreOfficeKeepsLeadingZeros. Numbers run from 1 without gaps, so entry n is at
    // index n of a table that has a header at index 0.
    static const QList<EntryOutcome> rows{
        row(1, u"用户编号"_qs, Result::NotNumber),
        row(2, u"0308001"_qs, Result::Written, 3, 17, uR"(C:\报告\0308001.jpg)"_qs),
        row(3, u"0308999"_qs, Result::NoRecord),
        row(4, u"1234"_qs, Result::NoMarker),
        row(5, u"0308002"_qs, Result::NotWritten, 1, 4, u"/out/0308002.jpg"_qs,
            u"Access \"denied\", try again"_qs),
        row(6, u"=HYPERLINK(\"x\",\"y\")"_qs, Result::NotNumber),
        row(7, u"+0308003"_qs, Result::NoRecord),
        row(8, u"-0308"_qs, Result::NoRecord),
        row(9, u"@SUM(1,2)"_qs, Result::NotNumber),
        row(10, u"\r0308\n004"_qs, Result::NotNumber),
        row(11, u"0308005"_qs, Result::NoRecord),
    };
    return rows;
}

} // namespace

class TestBatchReport : public QObject
{
    Q_OBJECT

private slots:
    void csvReadBack();
    void csvBytes();
    void words();
    void workbookReadBack();
    void everyRecordReadBack();
    void workbookPastTheSheetsRows();
    void workbookLongCell_data();
    void workbookLongCell();
    void workbookLinkLength_data();
    void workbookLinkLength();
    void workbookTextEscapes_data();
    void workbookTextEscapes();
    void workbookManySlices();
    void libreOfficeKeepsLeadingZeros();
    void libreOfficeFollowsLinks();
    void pictureLink_data();
    void pictureLink();
    void reportFormat_data();
    void reportFormat();
    void reportPath_data();
    void reportPath();
};

// Writes the CSV's bytes to a file and has another program's parser read them, so quoting is
// checked by its effect on the cells and not by its exact spelling.
void TestBatchReport::csvReadBack()
{
    if (!test::haveCsvReader())
        QSKIP("python3 is not installed here");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"report.csv"_qs);
    QVERIFY(test::writeBytes(path, reportCsv(mixedRows())));
    const std::optional<QList<QStringList>> read = test::readCsv(path);
    QVERIFY(read);
    // The record count is empty for an entry that was no account, but 0 for an account that was
    // looked up and not found. The reason in row 5 carries both quotes and a comma and must come
    // back as one cell. Row 10 gets the apostrophe for its leading carriage return, and its line
    // breaks stay inside the cell.
    const QList<QStringList> expected{
        {u"行号"_qs, u"户号"_qs, u"结果"_qs, u"说明"_qs, u"记录数"_qs, u"截图记录行"_qs,
         u"截图"_qs},
        {u"1"_qs, u"用户编号"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"2"_qs, u"0308001"_qs, u"已导出"_qs, {}, u"3"_qs, u"17"_qs, uR"(C:\报告\0308001.jpg)"_qs},
        {u"3"_qs, u"0308999"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
        {u"4"_qs, u"1234"_qs, u"不是户号"_qs, u"不含0308"_qs, {}, {}, {}},
        {u"5"_qs, u"0308002"_qs, u"未保存"_qs, u"Access \"denied\", try again"_qs, u"1"_qs, u"4"_qs,
         u"/out/0308002.jpg"_qs},
        // A cell a spreadsheet would run as a formula is kept as text.
        {u"6"_qs, u"'=HYPERLINK(\"x\",\"y\")"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"7"_qs, u"'+0308003"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
        {u"8"_qs, u"'-0308"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
        {u"9"_qs, u"'@SUM(1,2)"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"10"_qs, u"'\r0308\n004"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"11"_qs, u"0308005"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
    };
    QCOMPARE(*read, expected);
}

void TestBatchReport::csvBytes()
{
    // No cell here holds a line break, so every CR LF ends a row and nothing else does.
    const QList<EntryOutcome> rows{row(1, u"0308001"_qs, Result::Written, 1, 0, u"a.jpg"_qs),
                                   row(2, u"0308999"_qs, Result::NoRecord)};
    const QByteArray bytes = reportCsv(rows);
    // The UTF-8 byte order mark, by which a spreadsheet can tell that the Chinese text is UTF-8.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    // One header and two entries make three row ends. Equal counts of CR LF, LF and CR show that
    // no bare CR or LF is among them.
    QCOMPARE(bytes.count("\r\n"), 3);
    QCOMPARE(bytes.count('\n'), 3);
    QCOMPARE(bytes.count('\r'), 3);
    // An empty batch still gives the header row.
    QCOMPARE(reportCsv({}).count("\r\n"), 1);
}

void TestBatchReport::words()
{
    // The eleven rows split into 1 written, 4 without a record (3, 7, 8, 11), 5 that are no
    // account and 1 not saved. The five join two results, NotNumber (1, 6, 9, 10) and NoMarker
    // (4), under one word.
    const BatchCounts counts = countEntries(mixedRows());
    QCOMPARE(counts.entries, 11);
    QCOMPARE(countsText(counts), u"列表共 11 项：已导出 1，未找到记录 4，不是户号 5，未保存 1"_qs);
    // Details are grouped by result, and within a group they keep list order. Written entries and
    // those that are no account are left out. Entries appear as typed, without the CSV's
    // apostrophe, and no line feed follows the last line.
    QCOMPARE(
        detailsText(mixedRows()),
        u"未找到记录：\n"
        u"第 3 行：0308999\n"
        u"第 7 行：+0308003\n"
        u"第 8 行：-0308\n"
        u"第 11 行：0308005\n"
        u"未保存：\n"
        u"第 5 行：0308002（截图未能保存到 /out/0308002.jpg：Access \"denied\", try again）"_qs);
    // Each entry ends in CR LF, the last one included. That is the break at which
    // NormalizeAccountList cuts, so the copied text divides into the same entries again.
    QCOMPARE(noRecordEntriesText(mixedRows()), u"0308999\r\n+0308003\r\n-0308\r\n0308005\r\n"_qs);
    // Nothing to list, nothing to copy.
    const QList<EntryOutcome> written{row(1, u"0308001"_qs, Result::Written, 1, 0, u"a.jpg"_qs)};
    QCOMPARE(detailsText(written), QString());
    QCOMPARE(noRecordEntriesText(written), QString());
    // Date and time are padded with zeros to a fixed width: 4 March 2026, 5:06:07 gives
    // 20260304-050607.
    QCOMPARE(reportFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
             u"批量导出报告-20260304-050607.xlsx"_qs);
}

namespace {

// The file a spreadsheet opens for a link of a report in folder.
QString linkedFile(const QString &folder, const QString &link)
{
    // The slash at the end marks the base as a folder. Without it, resolving would replace the
    // folder's own name: 0308002.jpg against /t/r would give /t/0308002.jpg instead of
    // /t/r/0308002.jpg. An absolute file link ignores the base, so both kinds of link can go
    // through here.
    return QUrl::fromLocalFile(QDir(folder).absolutePath() + u'/')
        .resolved(QUrl(link))
        .toLocalFile();
}

// Keeps only the values, so a row can be compared with a list of strings; types and links have to
// be checked apart from this.
QStringList cellTexts(const QList<test::WorkbookCell> &cells)
{
    QStringList texts;
    for (const test::WorkbookCell &cell : cells)
        texts.append(cell.value);
    return texts;
}

} // namespace

namespace {

// A report in a folder named in Chinese with blanks, '#' and '%', linking pictures in it, below it
// (in a folder of the same kind) and outside it; one not written, whose path stays text.
struct LinkedReport
{
    QString folder, path;
    QString below, beside, outside; // the pictures, in the order of their rows
    QList<EntryOutcome> rows;

    // Makes the pictures and saves the report; empty, or what failed.
    QString make(const QTemporaryDir &tmp)
    {
        folder = tmp.filePath(u"报告 #1 100%"_qs);
        below = folder + u"/截图 #1/0308001.jpg"_qs;
        beside = folder + u"/0308002.jpg"_qs;
        outside = tmp.filePath(u"别处 %20/0308003.jpg"_qs);
        for (const QString &picture : {below, beside, outside}) {
            if (!QDir().mkpath(QFileInfo(picture).path()) || !test::writeBytes(picture, "jpeg"))
                return picture;
        }
        const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
        rows = {
            row(1, u"用户编号"_qs, Result::NotNumber),
            row(2, u"0308001"_qs, Result::Written, 3, 17, native(below)),
            row(3, u"03081659"_qs, Result::NoRecord),
            row(4, u"0308002"_qs, Result::Written, 1, 0, native(beside)),
            row(5, u"=HYPERLINK(\"http://x\",\"y\")"_qs, Result::NotNumber),
            row(6, u"0308003"_qs, Result::Written, 2, 5, native(outside)),
            row(7, u"0308004"_qs, Result::NotWritten, 1, 4, native(folder + u"/0308004.jpg"_qs),
                u"=拒绝访问。"_qs),
            row(8, u"+0308005"_qs, Result::NoRecord),
            row(9, u"1234"_qs, Result::NoMarker),
            row(10, u"-0308\t6"_qs, Result::NoRecord),
        };
        path = folder + u"/r.xlsx"_qs;
        return saveReport(path, rows, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    }
};

} // namespace

void TestBatchReport::workbookReadBack()
{
    if (test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    QTemporaryDir tmp;
    LinkedReport linked;
    QCOMPARE(linked.make(tmp), QString());
    const QString &folder = linked.folder, &path = linked.path;
    const QString &below = linked.below, &beside = linked.beside, &outside = linked.outside;
    const QList<EntryOutcome> &rows = linked.rows;
    const auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    // Nothing but the report is left in its folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"0308002.jpg"_qs, u"r.xlsx"_qs}));

    // The shared strings before the sheets that use them, and the properties last: a reader of
    // the archive as a stream, which may lose its last entry, loses nothing of the sheets.
    const std::unique_ptr<ZipArchive> archive = ZipArchive::open(test::fileBytes(path));
    QVERIFY(archive);
    const QStringList names = archive->entryNames();
    QCOMPARE(names.mid(names.size() - 2),
             (QStringList{u"docProps/app.xml"_qs, u"docProps/core.xml"_qs}));
    QVERIFY(names.indexOf(u"xl/sharedStrings.xml"_qs) <
            names.indexOf(u"xl/worksheets/sheet1.xml"_qs));

    const std::optional<test::Workbook> book = test::readWorkbook(path);
    QVERIFY(book);
    QCOMPARE(book->title, u"批量导出报告"_qs);
    QCOMPARE(book->created, u"2026-03-04T05:06:07"_qs);
    QCOMPARE(book->application, u"Velmora"_qs);
    QCOMPARE(book->sheets.size(), 2);

    const test::WorkbookSheet &report = book->sheets[0];
    QCOMPARE(report.title, u"报告"_qs);
    QCOMPARE(report.frozen, u"A2"_qs);
    QCOMPARE(report.autoFilter, u"A1:G11"_qs);
    QCOMPARE(report.rows.size(), rows.size() + 1);
    QCOMPARE(cellTexts(report.rows[0]).join(u','),
             u"行号,户号,结果,说明,记录数,截图记录行,截图"_qs);
    for (const test::WorkbookCell &cell : report.rows[0])
        QVERIFY(cell.bold && cell.type == u's');
    // Each row as the CSV has it, without the CSV's apostrophes, and each cell of its type.
    const QList<QStringList> expected{
        {u"1"_qs, u"用户编号"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"2"_qs, u"0308001"_qs, u"已导出"_qs, {}, u"3"_qs, u"17"_qs, native(below)},
        {u"3"_qs, u"03081659"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
        {u"4"_qs, u"0308002"_qs, u"已导出"_qs, {}, u"1"_qs, u"0"_qs, native(beside)},
        {u"5"_qs, u"=HYPERLINK(\"http://x\",\"y\")"_qs, u"不是户号"_qs, u"不是数字"_qs, {}, {}, {}},
        {u"6"_qs, u"0308003"_qs, u"已导出"_qs, {}, u"2"_qs, u"5"_qs, native(outside)},
        {u"7"_qs, u"0308004"_qs, u"未保存"_qs, u"=拒绝访问。"_qs, u"1"_qs, u"4"_qs,
         native(folder + u"/0308004.jpg"_qs)},
        {u"8"_qs, u"+0308005"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
        {u"9"_qs, u"1234"_qs, u"不是户号"_qs, u"不含0308"_qs, {}, {}, {}},
        {u"10"_qs, u"-0308\t6"_qs, u"未找到记录"_qs, {}, u"0"_qs, {}, {}},
    };
    const QString types = u"nsssnns"_qs; // an empty cell reads as 'n'
    for (qsizetype r = 0; r < expected.size(); ++r) {
        const QList<test::WorkbookCell> &cells = report.rows[r + 1];
        QCOMPARE(cellTexts(cells), expected[r]);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QChar type = cells[c].value.isEmpty() ? u'n' : types[c];
            QVERIFY2(
                cells[c].type == type,
                qPrintable(u"row %1 column %2: %3"_qs.arg(r + 2).arg(c + 1).arg(cells[c].type)));
        }
    }
    // The links: relative within the report's folder, absolute outside it, each to its picture;
    // none for a picture not written.
    QStringList links, opened;
    for (qsizetype r = 1; r < report.rows.size(); ++r) {
        const QString link = report.rows[r][6].link;
        if (link.isEmpty())
            continue;
        links.append(link.startsWith(u"file:") ? u"absolute"_qs : u"relative"_qs);
        opened.append(linkedFile(folder, link));
        QVERIFY2(QFileInfo::exists(opened.last()), qPrintable(link));
    }
    QCOMPARE(links, (QStringList{u"relative"_qs, u"relative"_qs, u"absolute"_qs}));
    QCOMPARE(opened, (QStringList{below, beside, outside}));

    // Every column wide enough for its widest cell, a Chinese character counting two.
    QCOMPARE(report.widths.size(), 7);
    const QList<qsizetype> widest{2, 28, 10, 10, 6, 10, velmora::displayWidth(native(outside))};
    for (qsizetype c = 0; c < widest.size(); ++c)
        QVERIFY2(report.widths[c] >= widest[c],
                 qPrintable(u"column %1: %2"_qs.arg(c + 1).arg(report.widths[c])));

    // The entries with no record, as text, in list order.
    const test::WorkbookSheet &noRecord = book->sheets[1];
    QCOMPARE(noRecord.title, u"未找到记录"_qs);
    QList<QStringList> column;
    for (const QList<test::WorkbookCell> &cells : noRecord.rows) {
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].type, QChar(u's'));
        column.append(cellTexts(cells));
    }
    QCOMPARE(column, (QList<QStringList>{{u"03081659"_qs}, {u"+0308005"_qs}, {u"-0308\t6"_qs}}));
}

// The numbered pictures of two accounts, one of them not written, in both formats: the
// workbook's sheet 多条记录 and the CSV's second section hold the same rows.
void TestBatchReport::everyRecordReadBack()
{
    if (test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    QTemporaryDir tmp;
    const auto picture = [&](const QString &name) {
        return QDir::toNativeSeparators(tmp.filePath(name + u".jpg"_qs));
    };
    QList<EntryOutcome> rows{
        row(1, u"0308001"_qs, Result::Written, 2, 9, picture(u"0308001"_qs)),
        row(2, u"0308999"_qs, Result::NoRecord),
        row(3, u"0308002"_qs, Result::Written, 3, 7, picture(u"0308002"_qs)),
    };
    rows[0].pictures = {{1, 4, picture(u"0308001-1"_qs), true, {}},
                        {2, 9, picture(u"0308001-2"_qs), true, {}}};
    rows[2].pictures = {{1, 2, picture(u"0308002-1"_qs), true, {}},
                        {2, 5, picture(u"0308002-2"_qs), false, u"=拒绝访问。"_qs},
                        {3, 7, picture(u"0308002-3"_qs), true, {}}};
    const QList<QStringList> expected{
        {u"行号"_qs, u"户号"_qs, u"第几条"_qs, u"记录行"_qs, u"截图"_qs, u"说明"_qs},
        {u"1"_qs, u"0308001"_qs, u"1"_qs, u"4"_qs, picture(u"0308001-1"_qs), {}},
        {u"1"_qs, u"0308001"_qs, u"2"_qs, u"9"_qs, picture(u"0308001-2"_qs), {}},
        {u"3"_qs, u"0308002"_qs, u"1"_qs, u"2"_qs, picture(u"0308002-1"_qs), {}},
        {u"3"_qs, u"0308002"_qs, u"2"_qs, u"5"_qs, picture(u"0308002-2"_qs), u"=拒绝访问。"_qs},
        {u"3"_qs, u"0308002"_qs, u"3"_qs, u"7"_qs, picture(u"0308002-3"_qs), {}},
    };

    const QString workbook = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(workbook, rows), QString());
    const std::optional<test::Workbook> book = test::readWorkbook(workbook);
    QVERIFY(book);
    QCOMPARE(book->sheets.size(), 3);
    const test::WorkbookSheet &sheet = book->sheets[2];
    QCOMPARE(sheet.title, u"多条记录"_qs);
    QCOMPARE(sheet.frozen, u"A2"_qs);
    QList<QStringList> read;
    QStringList links;
    for (const QList<test::WorkbookCell> &cells : sheet.rows) {
        read.append(cellTexts(cells));
        while (read.last().size() < expected[0].size())
            read.last().append(QString());
        links.append(cells.value(4).link);
    }
    QCOMPARE(read, expected);
    // Each written picture linked beside the report, the one not written left as text.
    QCOMPARE(links, (QStringList{{},
                                 u"0308001-1.jpg"_qs,
                                 u"0308001-2.jpg"_qs,
                                 u"0308002-1.jpg"_qs,
                                 {},
                                 u"0308002-3.jpg"_qs}));
    for (const test::WorkbookCell &cell : sheet.rows[0])
        QVERIFY(cell.bold);
    QCOMPARE(sheet.rows[1][1].type, QChar(u's')); // the account as text, its zero kept

    // The CSV: the report's rows, a blank line, then the same rows as the sheet's.
    const QString csv = tmp.filePath(u"r.csv"_qs);
    QCOMPARE(saveReport(csv, rows), QString());
    const std::optional<QList<QStringList>> table = test::readCsv(csv);
    QVERIFY(table);
    QCOMPARE(table->size(), 1 + rows.size() + 1 + expected.size());
    QCOMPARE(table->at(1 + rows.size()), QStringList());
    QList<QStringList> escaped = expected; // a formula's look kept as text, as in the report's
    escaped[4][5] = u"'=拒绝访问。"_qs;
    QCOMPARE(table->mid(2 + rows.size()), escaped);
    // No numbered pictures, no second section and no sheet.
    for (EntryOutcome &each : rows)
        each.pictures.clear();
    QCOMPARE(reportCsv(rows).count("\r\n"), 1 + rows.size());
    QCOMPARE(saveReport(workbook, rows), QString());
    QCOMPARE(test::readWorkbook(workbook)->sheets.size(), 2);
}

void TestBatchReport::workbookLongCell_data()
{
    // A cell holds 32,767 characters: a longer text is cut to 32,766 and an ellipsis, or one
    // fewer where the cut would split a surrogate pair.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("cell");
    // With 32,765 units before the ending, "yz" fills the cell exactly. "yz!" makes 32,768, so the
    // text is cut after y and the ellipsis becomes unit 32,767. With the pair, that same cut would
    // fall between its two halves, so the whole pair goes and the cell holds 32,766 units.
    const QString xs(32765, u'x');
    QTest::newRow("fits") << xs + u"yz"_qs << xs + u"yz"_qs;
    QTest::newRow("cut") << xs + u"yz!"_qs << xs + u"y…"_qs;
    QTest::newRow("cut before a surrogate pair") << xs + u"\U00020BB7!"_qs << xs + u"…"_qs;
}

void TestBatchReport::workbookLongCell()
{
    QFETCH(QString, reason);
    QFETCH(QString, cell);
    if (test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    // The long text travels as the reason of a picture that was not saved, which the report puts
    // in column 说明, index 3 of the row under the header.
    QCOMPARE(saveReport(path, {row(1, u"0308001"_qs, Result::NotWritten, 1, 0,
                                   tmp.filePath(u"0308001.jpg"_qs), reason)}),
             QString());
    const std::optional<test::Workbook> book = test::readWorkbook(path);
    QVERIFY(book);
    QCOMPARE(book->sheets[0].rows.size(), 2);
    QCOMPARE(book->sheets[0].rows[1][3].value, cell);
}

void TestBatchReport::workbookLinkLength_data()
{
    // A link holds at most 2,079 characters, a Chinese one counting one as it stands in the link;
    // a picture whose link is longer keeps its path as plain text.
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("linked");
    QTest::newRow("2,079 characters: linked") << qsizetype(2079) << true;
    QTest::newRow("2,080 characters: plain text") << qsizetype(2080) << false;
}

void TestBatchReport::workbookLinkLength()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, linked);
    if (test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    QTemporaryDir tmp;
    const QString name = QString(length - 4, u'图') + u".jpg"_qs;
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(path, {row(1, u"0308001"_qs, Result::Written, 1, 0, tmp.filePath(name)),
                               row(2, u"0308002"_qs, Result::Written, 1, 1,
                                   tmp.filePath(u"0308002.jpg"_qs))}),
             QString());
    const std::optional<test::Workbook> book = test::readWorkbook(path);
    QVERIFY(book);
    const test::WorkbookSheet &report = book->sheets[0];
    QCOMPARE(report.rows[1][6].value, QDir::toNativeSeparators(tmp.filePath(name)));
    QCOMPARE(report.rows[1][6].link, linked ? name : QString());
    QCOMPARE(report.rows[2][6].link, u"0308002.jpg"_qs);
}

void TestBatchReport::workbookTextEscapes_data()
{
    // A text as the cell holds it, once the sheet's XML is parsed and its _xHHHH_ escapes are
    // undone as the format defines; whether it is marked to keep its blanks.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("preserved");
    const auto same = [](const QString &name, const QString &text, bool preserved = false) {
        QTest::newRow(qPrintable(name)) << text << text << preserved;
    };
    same(u"markup"_qs, u"<a href=\"x\">&amp;'</a>"_qs);
    same(u"control characters, a carriage return among them"_qs, u"\x01"
                                                                 "a\rb\x1f\x7f"_qs);
    same(u"a NUL"_qs, u"a"_qs + QChar(0) + u"b"_qs);
    same(u"tab and line feed within"_qs, u"a\tb\nc"_qs);
    same(u"non-characters"_qs, u"\uFFFE\uFFFF"_qs);
    same(u"an escape's look kept as typed"_qs, u"_x0041_ _x00e9_x"_qs);
    same(u"an escape's look made by the next character's escape"_qs,
         u"_x0041"_qs + QChar(0) + u"_x0042\x01."_qs);
    same(u"underscores that start no escape"_qs, u"_x004_ _x00G1_ __x_ _"_qs);
    same(u"blanks around"_qs, u" 0308 "_qs, true);
    same(u"a line feed last"_qs, u"0308\n"_qs, true);
    same(u"a tab first"_qs, u"\t0308"_qs, true);
    same(u"blanks within only"_qs, u"03  08"_qs);
    // Escaped as _x000B_ and the like: no blank a reader would drop, and the format allows no
    // xml:space there.
    same(u"a vertical tab first, a form feed last"_qs, u"\v0308\f"_qs);
    same(u"a carriage return last"_qs, u"0308\r"_qs);
    QTest::newRow("a surrogate pair and lone halves")
        << u"\U00020BB7"_qs + QChar(0xD800) + u"x"_qs + QChar(0xDC00)
        << u"\U00020BB7\uFFFDx\uFFFD"_qs << false;
}

void TestBatchReport::workbookTextEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QFETCH(bool, preserved);
    if (!test::haveCsvReader())
        QSKIP("python3 is not installed here");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(path, {row(1, text, Result::NotNumber)}), QString());
    QProcess reader;
    reader.start(
        u"python3"_qs,
        {u"-c"_qs,
         u"import json, re, sys, zipfile\n"
         "import xml.etree.ElementTree as ET\n"
         "main = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "sheet = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))\n"
         "c = [c for c in sheet.iter(main + 'c') if c.get('r') == 'B2'][0]\n"
         "assert c.get('t') == 's'\n"
         "sst = ET.fromstring(z.read('xl/sharedStrings.xml'))\n"
         "t = sst.findall(main + 'si')[int(c.find(main + 'v').text)].find(main + 't')\n"
         "text = re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), t.text or '')\n"
         "space = t.get('{http://www.w3.org/XML/1998/namespace}space') == 'preserve'\n"
         "print(json.dumps([text, space]))\n"_qs,
         path});
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonArray cell = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    QCOMPARE(cell.size(), 2);
    QCOMPARE(cell[0].toString(), read);
    QCOMPARE(cell[1].toBool(), preserved);
}

void TestBatchReport::workbookManySlices()
{
    if (test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    // Enough rows and links for the sheets and the links' part to be made in several pieces on
    // several threads: each row in its place, each link to its own picture.
    QTemporaryDir tmp;
    const qsizetype count = 5000;
    QList<EntryOutcome> rows;
    for (qsizetype i = 0; i < count; ++i) {
        // The index padded to seven digits, so every entry differs and names its own place: index
        // 12 gives 03080000012.
        const QString entry = u"0308%1"_qs.arg(i, 7, 10, QLatin1Char('0'));
        // Even indexes are written and odd ones have no record, so links and empty link cells
        // alternate all through the sheet. The kept row is the index itself, which makes a row
        // that lands in the wrong place show up.
        rows.append(i % 2 == 1 ? row(i + 1, entry, Result::NoRecord)
                               : row(i + 1, entry, Result::Written, 1, i,
                                     QDir::toNativeSeparators(tmp.filePath(entry + u".jpg"_qs))));
    }
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(path, rows), QString());
    const std::optional<test::Workbook> book = test::readWorkbook(path);
    QVERIFY(book);
    QCOMPARE(book->sheets.size(), 2);
    const test::WorkbookSheet &report = book->sheets[0];
    QCOMPARE(report.autoFilter, u"A1:G5001"_qs);
    QCOMPARE(report.rows.size(), count + 1);
    QStringList noRecord;
    for (qsizetype i = 0; i < count; ++i) {
        const QList<test::WorkbookCell> &cells = report.rows[i + 1];
        const bool written = rows[i].result == Result::Written;
        QCOMPARE(cells[0].value, QString::number(i + 1));
        QCOMPARE(cells[1].value, rows[i].entry);
        QCOMPARE(cells[5].value, written ? QString::number(i) : QString());
        // The pictures lie beside the report, so each link is just the file name. No picture is
        // created here: a link is made from the path alone.
        QCOMPARE(cells[6].link, written ? rows[i].entry + u".jpg"_qs : QString());
        if (!written)
            noRecord.append(rows[i].entry);
    }
    QStringList column;
    for (const QList<test::WorkbookCell> &cells : book->sheets[1].rows)
        column.append(cells[0].value);
    QCOMPARE(column, noRecord);
}

void TestBatchReport::workbookPastTheSheetsRows()
{
    // One entry more than a sheet holds under its header continues on a sheet of its own, with
    // the header again; the no-record sheet, which has none, takes as many as a sheet holds.
    QList<EntryOutcome> rows;
    rows.reserve(MaxSheetRows);
    for (qsizetype i = 0; i < MaxSheetRows; ++i)
        rows.append(row(i + 1, u"0308"_qs + QString::number(i), Result::NoRecord));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(path, rows), QString());
    if (!test::haveCsvReader())
        QSKIP("python3 is not installed here");
    // Each sheet's name and the range its rows span, read from the archive's parts, and the few
    // rows of the continued sheet through openpyxl-free parsing: reading a million rows cell by
    // cell would take most of a minute.
    QProcess reader;
    reader.start(
        u"python3"_qs,
        {u"-c"_qs,
         u"import re, sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1])\n"
         "names = re.findall(r'<sheet name=\"([^\"]*)\"', z.read('xl/workbook.xml').decode())\n"
         "for i, name in enumerate(names, 1):\n"
         "    part = z.read('xl/worksheets/sheet%d.xml' % i).decode()\n"
         "    print(name, re.search(r'<dimension ref=\"([^\"]*)\"', part).group(1))\n"
         "sst = re.findall(r'<si><t[^>]*>([^<]*)</t></si>', "
         "z.read('xl/sharedStrings.xml').decode())\n"
         "cells = re.findall(r'<c r=\"([A-Z]+2)\"[^>]*?( t=\"s\")?><v>([^<]*)</v>', "
         "z.read('xl/worksheets/sheet2.xml').decode())\n"
         "print([(r, sst[int(v)] if s else v) for r, s, v in cells][:2])\n"_qs,
         path});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    QCOMPARE(
        QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"报告 A1:G1048576"_qs, u"报告 (2) A1:G2"_qs, u"未找到记录 A1:A1048576"_qs,
                     u"[('A2', '1048576'), ('B2', '03081048575')]"_qs}));
}

namespace {

// LibreOffice, headless; empty when it is not installed.
QString soffice()
{
    return QStandardPaths::findExecutable(u"soffice"_qs);
}

// The workbook at path converted by LibreOffice through filter into the folder out; whether it
// ran to its end. A profile of its own in tmp: a LibreOffice the user has open is not disturbed,
// nor waited for.
bool officeConverted(const QTemporaryDir &tmp, const QString &path, const QString &filter,
                     const QString &out)
{
    QProcess office;
    office.start(
        soffice(),
        {u"-env:UserInstallation="_qs + QUrl::fromLocalFile(tmp.filePath(u"profile"_qs)).toString(),
         u"--headless"_qs, u"--convert-to"_qs, filter, u"--outdir"_qs, out, path});
    return office.waitForFinished(180000) && office.exitStatus() == QProcess::NormalExit &&
           office.exitCode() == 0;
}

} // namespace

void TestBatchReport::libreOfficeKeepsLeadingZeros()
{
    if (soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed here; the workbook's reading "
              "by a spreadsheet is not tested");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"r.xlsx"_qs);
    QCOMPARE(saveReport(path, mixedRows()), QString());
    QVERIFY(officeConverted(tmp, path, u"csv:Text - txt - csv (StarCalc):44,34,76,1"_qs,
                            tmp.filePath(u"out"_qs)));
    if (!test::haveCsvReader())
        QSKIP("python3 is not installed here");
    const std::optional<QList<QStringList>> rows = test::readCsv(tmp.filePath(u"out/r.csv"_qs));
    QVERIFY(rows);
    QCOMPARE(rows->size(), mixedRows().size() + 1);
    QCOMPARE(rows->at(0).join(u','), u"行号,户号,结果,说明,记录数,截图记录行,截图"_qs);
    // Each account as it was typed, its leading zero kept; a formula-like entry as text, with no
    // apostrophe.
    QCOMPARE(rows->at(2).mid(0, 6),
             (QStringList{u"2"_qs, u"0308001"_qs, u"已导出"_qs, {}, u"3"_qs, u"17"_qs}));
    QCOMPARE(rows->at(6)[1], u"=HYPERLINK(\"x\",\"y\")"_qs);
    QCOMPARE(rows->at(7)[1], u"+0308003"_qs);
    QCOMPARE(rows->at(11)[1], u"0308005"_qs);
}

void TestBatchReport::libreOfficeFollowsLinks()
{
    if (soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed here; the workbook's links "
              "are not followed by a spreadsheet");
    // The report's sheet as a web page: each link as LibreOffice resolved it, in row order.
    QTemporaryDir tmp;
    LinkedReport linked;
    QCOMPARE(linked.make(tmp), QString());
    const QString out = tmp.filePath(u"页 #2 %"_qs);
    QVERIFY(officeConverted(tmp, linked.path, u"html"_qs, out));
    const QString page = QString::fromUtf8(test::fileBytes(out + u"/r.html"_qs));
    static const QRegularExpression href(uR"re(<a href="([^"]*)")re"_qs);
    QStringList opened;
    for (QRegularExpressionMatchIterator it = href.globalMatch(page); it.hasNext();)
        opened.append(linkedFile(linked.folder, it.next().captured(1)));
    QCOMPARE(opened, (QStringList{linked.below, linked.beside, linked.outside}));
}

void TestBatchReport::pictureLink_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("link");
#ifdef Q_OS_WIN
    QTest::newRow("beside") << u"C:\\r"_qs << u"C:\\r\\0308.jpg"_qs << u"0308.jpg"_qs;
    QTest::newRow("below, its own characters")
        << u"C:\\r"_qs << u"C:\\r\\截图 #1\\0308.jpg"_qs << u"截图%20%231/0308.jpg"_qs;
    QTest::newRow("the folder in other capitals")
        << u"C:\\r"_qs << u"c:\\R\\截图\\0308.jpg"_qs << u"截图/0308.jpg"_qs;
    QTest::newRow("dot segments below")
        << u"C:\\r"_qs << u"C:\\r\\.\\a\\..\\0308.jpg"_qs << u"0308.jpg"_qs;
    QTest::newRow("another drive")
        << u"C:\\r"_qs << u"D:\\s\\0308.jpg"_qs << u"file:///D:/s/0308.jpg"_qs;
    QTest::newRow("a sibling with the folder's name as prefix")
        << u"C:\\r"_qs << u"C:\\rr\\0308.jpg"_qs << u"file:///C:/rr/0308.jpg"_qs;
    QTest::newRow("a share") << u"C:\\r"_qs << u"\\\\srv\\share\\0308.jpg"_qs
                             << u"file://srv/share/0308.jpg"_qs;
#else
    QTest::newRow("beside") << u"/r"_qs << u"/r/0308.jpg"_qs << u"0308.jpg"_qs;
    QTest::newRow("below, its own characters")
        << u"/r"_qs << u"/r/截图 #1/0308.jpg"_qs << u"截图%20%231/0308.jpg"_qs;
    QTest::newRow("what a URL cannot hold")
        << u"/r"_qs << u"/r/100% [a]?{b}|`^\"<>\\\t/0308.jpg"_qs
        << u"100%25%20%5Ba%5D%3F%7Bb%7D%7C%60%5E%22%3C%3E%5C%09/0308.jpg"_qs;
    QTest::newRow("outside, its own characters")
        << u"/r"_qs << u"/报告 #%/0308.jpg"_qs << u"file:///报告%20%23%25/0308.jpg"_qs;
    QTest::newRow("a colon in the first folder is no scheme")
        << u"/r"_qs << u"/r/a:b/0308.jpg"_qs << u"./a:b/0308.jpg"_qs;
    QTest::newRow("outside: absolute") << u"/r"_qs << u"/s/0308.jpg"_qs << u"file:///s/0308.jpg"_qs;
    QTest::newRow("a sibling with the folder's name as prefix")
        << u"/r"_qs << u"/rr/0308.jpg"_qs << u"file:///rr/0308.jpg"_qs;
    QTest::newRow("dot segments below")
        << u"/r"_qs << u"/r/./a/../截图//0308.jpg"_qs << u"截图/0308.jpg"_qs;
    QTest::newRow("dot segments out")
        << u"/r"_qs << u"/r/../s/0308.jpg"_qs << u"file:///s/0308.jpg"_qs;
    QTest::newRow("the folder with a trailing slash")
        << u"/r/"_qs << u"/r/0308.jpg"_qs << u"0308.jpg"_qs;
    QTest::newRow("the root folder") << u"/"_qs << u"/s/0308.jpg"_qs << u"s/0308.jpg"_qs;
#endif
}

void TestBatchReport::pictureLink()
{
    QFETCH(QString, folder);
    QFETCH(QString, picture);
    QFETCH(QString, link);
    QCOMPARE(velmora::pictureLink(folder, picture), link);
}

void TestBatchReport::reportFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format"); // -1: none
    QTest::newRow("workbook") << u"r.xlsx"_qs << int(ReportFormat::Xlsx);
    QTest::newRow("workbook, capitals") << u"报告.XLSX"_qs << int(ReportFormat::Xlsx);
    // Only the file name's own suffix counts; that of the folder before it does not.
    QTest::newRow("CSV") << u"dir.xlsx/r.csv"_qs << int(ReportFormat::Csv);
    QTest::newRow("an older workbook") << u"r.xls"_qs << -1;
    QTest::newRow("text") << u"r.txt"_qs << -1;
    QTest::newRow("no suffix") << u"r"_qs << -1;
    // The last suffix decides, so this is no workbook although .xlsx is in the name.
    QTest::newRow("a suffix after the one") << u"r.xlsx.bak"_qs << -1;
}

void TestBatchReport::reportFormat()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    const std::optional<ReportFormat> found = reportFormatOf(path);
    // The optional is turned into an int so that "no format" can be compared, and printed, as -1.
    QCOMPARE(found ? int(*found) : -1, format);
}

void TestBatchReport::reportPath_data()
{
    // within a fresh folder holding the files "file.csv", "file.xlsx" and "read-only.xlsx" (read
    // only), and a folder "dir.xlsx"
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writable");
    QTest::newRow("new file") << u"r.csv"_qs << true;
    QTest::newRow("new workbook") << u"r.xlsx"_qs << true;
    QTest::newRow("existing file") << u"file.csv"_qs << true;
    QTest::newRow("existing file replaced by a workbook") << u"file.xlsx"_qs << true;
    QTest::newRow("a folder in the way") << u"dir.xlsx"_qs << false;
    QTest::newRow("folder missing") << u"missing/r.xlsx"_qs << false;
    QTest::newRow("folder is a file") << u"file.csv/r.xlsx"_qs << false;
    // Windows refuses to replace a file marked read-only; POSIX asks only the folder.
#ifdef Q_OS_WIN
    QTest::newRow("a read-only file") << u"read-only.xlsx"_qs << false;
#else
    QTest::newRow("a read-only file") << u"read-only.xlsx"_qs << true;
#endif
}

// Asks reportPathProblem first and then really saves to the same path, so the check before a batch
// and the save after it are held to the same answer for every row.
void TestBatchReport::reportPath()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    QTemporaryDir tmp;
    QVERIFY(test::writeBytes(tmp.filePath(u"file.csv"_qs), "old"));
    QVERIFY(test::writeBytes(tmp.filePath(u"file.xlsx"_qs), "old"));
    QVERIFY(QDir(tmp.path()).mkdir(u"dir.xlsx"_qs));
    const QString readOnly = tmp.filePath(u"read-only.xlsx"_qs);
    QVERIFY(test::writeBytes(readOnly, "old"));
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup |
                                                QFile::ReadOther));
    const QString path = tmp.filePath(name);
    // Taken after all the files are set up, and with hidden entries included, so a temporary left
    // by either call would show as an extra name.
    const QStringList before =
        QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString problem = reportPathProblem(path);
    QCOMPARE(problem.isEmpty(), writable);
    // The problem has to name the path in the platform's own spelling, as the user would see it.
    if (!writable)
        QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    // The check writes nothing, and leaves an existing file as it was.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    QCOMPARE(test::fileBytes(tmp.filePath(u"file.csv"_qs)), QByteArray("old"));
    QCOMPARE(test::fileBytes(tmp.filePath(u"file.xlsx"_qs)), QByteArray("old"));

    // The save meets the same: it writes the whole report, or says why with the path; the
    // workbook's temporaries are gone either way.
    const QString saved = saveReport(path, mixedRows());
    QCOMPARE(saved.isEmpty(), writable);
    // A save adds at most one name: the report's own, when it was not there before. entryList
    // returns its names sorted, so the new one has to be sorted in before comparing.
    QStringList after = before;
    if (writable && !after.contains(QFileInfo(path).fileName())) {
        after.append(QFileInfo(path).fileName());
        after.sort();
    }
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             after);
    // A failed save must leave the read-only file's bytes alone. A saved CSV must equal
    // reportCsv's bytes exactly, which also shows that the old content is fully replaced. A
    // workbook is only checked for the signature that starts a ZIP archive, as its contents are
    // read in the tests above.
    if (!writable) {
        QVERIFY2(saved.contains(QDir::toNativeSeparators(path)), qPrintable(saved));
        QCOMPARE(test::fileBytes(readOnly), QByteArray("old"));
    } else if (path.endsWith(u".csv"))
        QCOMPARE(test::fileBytes(path), reportCsv(mixedRows()));
    else
        QVERIFY(test::fileBytes(path).startsWith("PK\x03\x04"));
}

// Unlike the guiless variant, this sets up a GUI application when the test is linked with Qt Gui
// or Widgets.
QTEST_MAIN(TestBatchReport)
#include "tst_batch_report.moc"
