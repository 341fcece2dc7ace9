// velmora-cli given the lists users have: Unicode text, code page 936 CSV, tables and workbooks.
// Each must give the very pictures of the same accounts given as a pasted column.
#include "cli_runner.h"
#include "tests/support/cp936_encoder.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

using velmora::test::fileBytesIn;
using velmora::test::filesIn;
using velmora::test::recordLine;
using velmora::test::Run;
using velmora::test::runCli;
using velmora::test::utf16;
using velmora::test::writeBytes;
using velmora::test::writeRecords;

// Gives an empty array when the resource can't be opened, so a missing fixture looks like an empty
// file; sameAsPasted() checks for that before it uses the bytes.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(u":/lists/"_qs + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Two data-driven tests share one set of records: sameAsPasted() runs the program on a pasted
// column and on a list file and compares the results, while badLists() expects a refusal that
// leaves no picture behind.
class TestCliLists : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void init();
    void sameAsPasted_data();
    void sameAsPasted();
    void badLists_data();
    void badLists();
};

// Qt Test calls this before each data row, not once per test function, so the records are written
// anew for each list.
void TestCliLists::init()
{
    QVERIFY(makeSandbox());
    // Account 0308002 has a record but is in no list that should succeed, so a picture of it would
    // show that the wrong accounts were taken.
    QVERIFY(writeRecords(m_records, {recordLine(1, u"0308001"_qs), QString(),
                                     recordLine(2, u"0308002"_qs), recordLine(3, u"0308003"_qs)}));
}

void TestCliLists::sameAsPasted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("columnTold"); // on standard error; empty: nothing told

    const QString column = u"0308001\r\n0308003\r\n"_qs;
    // The flag of utf16() picks the byte order: false for little-endian, true for big-endian.
    QTest::newRow("UTF-16 LE list")
        << utf16(column, false) << u"list.txt"_qs << QStringList() << QString();
    QTest::newRow("UTF-16 BE list")
        << utf16(column, true) << u"list.txt"_qs << QStringList() << QString();
    // The quoted "甲,乙" holds a comma that must not start a new field, and the last row ends in an
    // empty field. The accounts stand in the second column, hence column B in the line expected.
    QTest::newRow("code page 936 CSV with a Chinese header")
        << *velmora::test::encodeCp936(
               u"姓名,户号,备注\r\n张三,0308001,\"甲,乙\"\r\n李四,0308003,\r\n"_qs)
        << u"名单.csv"_qs << QStringList() << u"用户编号列：第 2 列（B 列，第 1 行为“户号”）"_qs;
    // With --column the caller has chosen, so no line about the column is expected.
    QTest::newRow("tab-separated .txt with --column")
        << QByteArray("name\tid\r\nA\t0308001\r\nB\t0308003\r\n") << u"list.txt"_qs
        << QStringList{u"--column"_qs, u"id"_qs} << QString();
    QTest::newRow(".xlsx whose account column holds text")
        << fixtureBytes(u"accounts-text.xlsx"_qs) << u"accounts.xlsx"_qs << QStringList()
        << u"用户编号列：第 2 列（B 列，第 1 行为“用户编号”）"_qs;
    // A number can't keep a leading zero: 0308001 comes out right only if the cell's format is
    // applied to 308001.
    QTest::newRow(".xlsx whose account column holds numbers formatted 0000000")
        << fixtureBytes(u"accounts-numbers.xlsx"_qs) << u"accounts.xlsx"_qs << QStringList()
        << u"用户编号列：第 1 列（A 列，第 1 行为“户号”）"_qs;
    // Same workbook as the row above, but with the column given by number and in the joined
    // --column=1 form.
    QTest::newRow(".xlsx sheet and column named")
        << fixtureBytes(u"accounts-numbers.xlsx"_qs) << u"accounts.xlsx"_qs
        << QStringList{u"--sheet"_qs, u"Sheet1"_qs, u"--column=1"_qs} << QString();
}

void TestCliLists::sameAsPasted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QStringList, options);
    QFETCH(QString, columnTold);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeBytes(path(fileName), bytes));
    const QString pasted = path(u"pasted"_qs);
    QVERIFY(QDir().mkpath(pasted));

    // No list file is named here, so the accounts come from standard input, below a header line.
    const Run fromPaste = runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, pasted},
                                 "\xe7\x94\xa8\xe6\x88\xb7\xe7\xbc\x96\xe5\x8f\xb7\r\n"
                                 "0308001\r\n0308003\r\n");
    QCOMPARE(fromPaste.exitCode, 0);
    const Run run = runCli(
        QStringList{u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, path(fileName)} +
        options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, fromPaste.out);
    // Naming the files exactly keeps the next comparison from passing on two empty folders.
    QCOMPARE(filesIn(m_out), (QStringList{u"0308001.jpg"_qs, u"0308003.jpg"_qs}));
    QVERIFY(fileBytesIn(m_out) == fileBytesIn(pasted));
    // Standard error: the column taken, when the rule chose it, then the list's counts.
    const QStringList err =
        run.err.trimmed().split(QRegularExpression(u"\r?\n"_qs), Qt::SkipEmptyParts);
    QCOMPARE(err.size(), columnTold.isEmpty() ? 1 : 2);
    if (!columnTold.isEmpty())
        QCOMPARE(err.first(), columnTold);
    // Only the opening words are compared; the counts after them are left unchecked.
    QVERIFY2(err.last().startsWith(u"列表共 "_qs), qPrintable(err.last()));
}

void TestCliLists::badLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reason");

    const QByteArray workbook = fixtureBytes(u"accounts-text.xlsx"_qs);
    QTest::newRow("not a valid .xlsx") << QByteArray("0308001\r\n") << u"a.xlsx"_qs << QStringList()
                                       << u"不是有效的 .xlsx 文件（不是 zip 文件）"_qs;
    // A zip file's directory stands at its end, so the first half still begins like a zip file but
    // can't be read as one.
    QTest::newRow("cut-off .xlsx") << workbook.first(workbook.size() / 2) << u"a.xlsx"_qs
                                   << QStringList() << u"不是有效的 .xlsx 文件"_qs;
    QTest::newRow("missing sheet")
        << workbook << u"a.xlsx"_qs << QStringList{u"--sheet"_qs, u"汇总"_qs}
        << u"工作簿中没有名为“汇总”的工作表（有：名单、第二页）"_qs;
    QTest::newRow("missing column by header")
        << workbook << u"a.xlsx"_qs << QStringList{u"--column"_qs, u"户名"_qs}
        << u"表头（第 1 行）中没有“户名”这一列"_qs;
    // "3" is taken as a position, not as a header; the line has two fields, so the message gives 2
    // as the highest.
    QTest::newRow("missing column by number")
        << QByteArray("a,0308001\r\n") << u"a.csv"_qs << QStringList{u"--column"_qs, u"3"_qs}
        << u"表中没有第 3 列（最多 2 列）"_qs;
    QTest::newRow("column 0") << QByteArray("a,0308001\r\n") << u"a.csv"_qs
                              << QStringList{u"--column"_qs, u"0"_qs}
                              << u"没有第 0 列：列从 1 数起"_qs;
    QTest::newRow("table without an account column")
        << QByteArray("a,b\r\n1,2\r\n") << u"a.csv"_qs << QStringList() << u"找不到用户编号列"_qs;
}

void TestCliLists::badLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    QVERIFY(writeBytes(path(fileName), bytes));

    const Run run = runCli(
        QStringList{u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, path(fileName)} +
        options);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    const QString told =
        u"用户编号列表无法读取："_qs + QDir::toNativeSeparators(path(fileName)) + u'：' + reason;
    // Comparing only the start lets a row's reason stop early, as the cut-off workbook's does,
    // whatever detail follows.
    QVERIFY2(run.err.startsWith(told), qPrintable(run.err));
    QCOMPARE(filesIn(m_out), QStringList());
}

QTEST_GUILESS_MAIN(TestCliLists)
#include "tst_cli_lists.moc"
