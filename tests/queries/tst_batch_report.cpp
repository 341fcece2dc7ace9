// The batch's report and the words made of its rows: the CSV read back by Python's csv module,
// as a spreadsheet would read it, and the report's path tested before a batch.
#include "queries/batch_report.h"
#include "tests/support/csv_reader.h"
#include "tests/support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

using Result = EntryOutcome::Result;

EntryOutcome row(qsizetype number, const QString &entry, Result result, qsizetype lines = 0,
                 qsizetype kept = -1, const QString &path = {}, const QString &reason = {})
{
    return {number, entry, result, lines, kept, path, reason};
}

// Every result once, with cells that need quoting or the apostrophe.
const QList<EntryOutcome> &mixedRows()
{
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
    void reportPath_data();
    void reportPath();
};

void TestBatchReport::csvReadBack()
{
    if (!test::haveCsvReader())
        QSKIP("python3 is not installed here");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"report.csv"_qs);
    QVERIFY(test::writeBytes(path, reportCsv(mixedRows())));
    const std::optional<QList<QStringList>> read = test::readCsv(path);
    QVERIFY(read);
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
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 3);
    QCOMPARE(bytes.count('\n'), 3);
    QCOMPARE(bytes.count('\r'), 3);
    QCOMPARE(reportCsv({}).count("\r\n"), 1);
}

void TestBatchReport::words()
{
    const BatchCounts counts = countEntries(mixedRows());
    QCOMPARE(counts.entries, 11);
    QCOMPARE(countsText(counts), u"列表共 11 项：已导出 1，未找到记录 4，不是户号 5，未保存 1"_qs);
    QCOMPARE(
        detailsText(mixedRows()),
        u"未找到记录：\n"
        u"第 3 行：0308999\n"
        u"第 7 行：+0308003\n"
        u"第 8 行：-0308\n"
        u"第 11 行：0308005\n"
        u"未保存：\n"
        u"第 5 行：0308002（截图未能保存到 /out/0308002.jpg：Access \"denied\", try again）"_qs);
    QCOMPARE(noRecordEntriesText(mixedRows()), u"0308999\r\n+0308003\r\n-0308\r\n0308005\r\n"_qs);
    // Nothing to list, nothing to copy.
    const QList<EntryOutcome> written{row(1, u"0308001"_qs, Result::Written, 1, 0, u"a.jpg"_qs)};
    QCOMPARE(detailsText(written), QString());
    QCOMPARE(noRecordEntriesText(written), QString());
    QCOMPARE(reportFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
             u"批量导出报告-20260304-050607.csv"_qs);
}

void TestBatchReport::reportPath_data()
{
    QTest::addColumn<QString>(
        "name"); // within a fresh folder holding a file "file", a folder "dir"
    QTest::addColumn<bool>("writable");
    QTest::newRow("new file") << u"r.csv"_qs << true;
    QTest::newRow("existing file") << u"file"_qs << true;
    QTest::newRow("a folder in the way") << u"dir"_qs << false;
    QTest::newRow("folder missing") << u"missing/r.csv"_qs << false;
    QTest::newRow("folder is a file") << u"file/r.csv"_qs << false;
}

void TestBatchReport::reportPath()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    QTemporaryDir tmp;
    QVERIFY(test::writeBytes(tmp.filePath(u"file"_qs), "old"));
    QVERIFY(QDir(tmp.path()).mkdir(u"dir"_qs));
    const QString path = tmp.filePath(name);
    const QStringList before =
        QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString problem = reportPathProblem(path);
    QCOMPARE(problem.isEmpty(), writable);
    if (!writable)
        QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    // The trial leaves nothing behind, and an existing file as it was.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    QCOMPARE(test::fileBytes(tmp.filePath(u"file"_qs)), QByteArray("old"));

    // The save meets the same: it writes the whole report, or says why with the path.
    const QString saved = saveReport(path, mixedRows());
    QCOMPARE(saved.isEmpty(), writable);
    if (writable)
        QCOMPARE(test::fileBytes(path), reportCsv(mixedRows()));
}

QTEST_MAIN(TestBatchReport)
#include "tst_batch_report.moc"
