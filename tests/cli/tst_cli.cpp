// velmora-cli as a script sees it: exit statuses, standard output and the files it leaves.
#include "cli_runner.h"
#include "tests/support/csv_reader.h"
#include "tests/support/workbook_reader.h"
#include "records/cp936.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using velmora::test::Run;
using velmora::test::runCli;

// The most threads --jobs takes: four for each core.
int maxJobs()
{
    return 4 * std::max(1, QThread::idealThreadCount());
}

using velmora::test::filesIn;
using velmora::test::recordLine;
using velmora::test::writeBytes;
using velmora::test::writeRecords;

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

Q_DECLARE_METATYPE(velmora::RecordEncoding)

class TestCli : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void init();
    void usageErrors_data();
    void usageErrors();
    void help();
    void version();
    void unusableInput_data();
    void unusableInput();
    void refused_data();
    void refused();
    void threadsCannotStart_data();
    void recordEncodings_data();
    void recordEncodings();
    void threadsCannotStart();
    void noWarningUnrelatedToTheJob();
    void query_data();
    void query();
    void batch_data();
    void batch();
    void summaryBeforeCounts();
    void refusedBeforeAnythingIsMade_data();
    void refusedBeforeAnythingIsMade();
    void reportFailingAfterTheBatch();
    void listThroughAPipe();
    void report_data();
    void report();
    void reportOfTheExamples();
    void everyRecordOfTheExamples();
    void reportPathsAbsoluteWithRelativeOut();
    void missingOutputFolderIsMade_data();
    void missingOutputFolderIsMade();
    void longRecordText();
    void repeatedEntryLeavesLastLine();
    void namedHiddenRecordsRead();
    void namesAsTheFileSystemKeepsThem_data();
    void namesAsTheFileSystemKeepsThem();
    void existingPictureReadOnly();
    void recordFileInUse();
};

void TestCli::init()
{
    QVERIFY(makeSandbox());
    QVERIFY(writeRecords(m_records, {recordLine(1, u"0308001"_qs), QString(),
                                     recordLine(2, u"0308002"_qs), recordLine(3, u"0308003"_qs)}));
    // A folder below a regular file can be neither made nor written, not even by root.
    QVERIFY(writeBytes(path(u"blocker"_qs), "x"));
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");

    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"find"_qs, u"0308"_qs};
    QTest::newRow("query without text") << QStringList{u"query"_qs};
    QTest::newRow("query with two texts") << QStringList{u"query"_qs, u"0308"_qs, u"0309"_qs};
    QTest::newRow("unknown option") << QStringList{u"query"_qs, u"--fast"_qs, u"0308"_qs};
    QTest::newRow("option without value") << QStringList{u"query"_qs, u"0308"_qs, u"--out"_qs};
    QTest::newRow("jobs not a number") << QStringList{u"batch"_qs, u"--jobs"_qs, u"many"_qs};
    QTest::newRow("jobs given to query") << QStringList{u"query"_qs, u"--jobs=2"_qs, u"0308"_qs};
    QTest::newRow("jobs zero") << QStringList{u"batch"_qs, u"--jobs"_qs, u"0"_qs};
    QTest::newRow("jobs above four per core")
        << QStringList{u"batch"_qs, u"--jobs=%1"_qs.arg(maxJobs() + 1)};
    QTest::newRow("jobs far above four per core")
        << QStringList{u"batch"_qs, u"--jobs"_qs, u"100000"_qs};
    QTest::newRow("batch with two lists") << QStringList{u"batch"_qs, u"a.txt"_qs, u"b.txt"_qs};
    QTest::newRow("list options given to query")
        << QStringList{u"query"_qs, u"--column"_qs, u"1"_qs, u"0308"_qs};
    QTest::newRow("empty column") << QStringList{u"batch"_qs, u"--column="_qs};
    QTest::newRow("every record given a value")
        << QStringList{u"batch"_qs, u"--every-record=yes"_qs};
    QTest::newRow("every record given to query")
        << QStringList{u"query"_qs, u"--every-record"_qs, u"0308"_qs};
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    const Run run = runCli(args + QStringList{u"--records"_qs, m_records, u"--out"_qs, m_out});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains(u"--help"));
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestCli::help()
{
    for (const QStringList &args :
         {QStringList{u"--help"_qs}, QStringList{u"batch"_qs, u"-h"_qs}}) {
        const Run run = runCli(args);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(u"velmora-cli query"));
        QVERIFY(run.out.contains(u"velmora-cli batch"));
        // The bound of --jobs is said where --jobs is.
        QVERIFY(run.out.contains(u"--jobs N") && run.out.contains(QString::number(maxJobs())));
    }
}

void TestCli::version()
{
    const Run run = runCli({u"--version"_qs});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"velmora-cli " VELMORA_VERSION "\n"_qs);
    QCOMPARE(run.err, QString());
}

void TestCli::unusableInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");

    QTest::newRow("record file missing")
        << QStringList{u"query"_qs, u"--records"_qs, u"@/none.txt"_qs, u"0308001"_qs}
        << u"@/none.txt"_qs;
    QTest::newRow("record file is a folder")
        << QStringList{u"batch"_qs, u"--records"_qs, u"@/out"_qs, u"@/list.txt"_qs} << u"@/out"_qs;
    QTest::newRow("list missing") << QStringList{u"batch"_qs, u"--records"_qs, u"@/Velmora.txt"_qs,
                                                 u"@/none.txt"_qs}
                                  << u"@/none.txt"_qs;
    // Root reads whatever its permission bits say, so these are files that refuse root too.
    QTest::newRow("record file that opens but cannot be read")
        << QStringList{u"query"_qs, u"--records"_qs, u"/proc/self/mem"_qs, u"0308001"_qs}
        << u"/proc/self/mem"_qs;
    QTest::newRow("record file that cannot be opened for reading")
        << QStringList{u"query"_qs, u"--records"_qs, u"/proc/sys/vm/drop_caches"_qs, u"0308001"_qs}
        << u"/proc/sys/vm/drop_caches"_qs;
}

void TestCli::unusableInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    if (named.startsWith(u"/proc/") && !QFileInfo(named).isFile())
        QSKIP("the fixture is a Linux /proc file");
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308001\r\n"));
    args.replaceInStrings(u"@"_qs, m_tmp->path());
    const Run run = runCli(args + QStringList{u"--out"_qs, m_out});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(named.replace(u'@', m_tmp->path()))),
             qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestCli::query_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("out"); // under the temporary folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("picture"); // the one file left in out, printed on standard output
    QTest::addColumn<QString>("errorHolds");

    QTest::newRow("found") << u"0308002"_qs << u"out"_qs << 0 << u"0308002.jpg"_qs << QString();
    QTest::newRow("not found") << u"0308999"_qs << u"out"_qs << 1 << QString() << u"0308999"_qs;
    QTest::newRow("account number that tries to leave the folder")
        << u"0308evil"_qs << u"out"_qs << 3 << QString() << u"../0308evil"_qs;
    QTest::newRow("output folder that cannot be made")
        << u"0308003"_qs << u"blocker/out"_qs << 2 << QString()
        << QDir::toNativeSeparators(u"blocker/out"_qs) + u"："_qs;
}

void TestCli::query()
{
    QFETCH(QString, text);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, picture);
    QFETCH(QString, errorHolds);
    QVERIFY(writeRecords(m_records,
                         {recordLine(1, u"0308001"_qs), QString(), recordLine(2, u"0308002"_qs),
                          recordLine(3, u"0308003"_qs), recordLine(4, u"../0308evil"_qs)}));

    const Run run = runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, path(out), text});

    QCOMPARE(run.exitCode, exitCode);
    if (picture.isEmpty()) {
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(errorHolds), qPrintable(run.err));
        QCOMPARE(filesIn(m_out), QStringList());
    } else {
        QCOMPARE(absolute(run.out.trimmed()), absolute(QDir(m_out).filePath(picture)));
        QCOMPARE(filesIn(m_out), QStringList{picture});
        const QImage image(QDir(m_out).filePath(picture));
        QCOMPARE(image.size(), QSize(873, 343));
    }
    // Nothing beside the output folder either.
    QCOMPARE(filesIn(m_tmp->path()), (QStringList{u"Velmora.txt"_qs, u"blocker"_qs, u"out"_qs}));
}

void TestCli::batch_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("fromStdin");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<int>("jobs");

    const QByteArray column =
        "\xe7\x94\xa8\xe6\x88\xb7\xe7\xbc\x96\xe5\x8f\xb7\r\n0308001\r\n0308003\r\n0308777\r\n";
    const QStringList two{u"0308001.jpg"_qs, u"0308003.jpg"_qs};
    QTest::newRow("spreadsheet column in a file")
        << column << false << u"out"_qs << 0 << u"执行完成，共找到2条/共3条！"_qs << two << 2;
    QTest::newRow("list on standard input with LF ends")
        << QByteArray("0308001\n0308003\n") << true << u"out"_qs << 0
        << u"执行完成，共找到2条/共3条！"_qs << two << 2;
    QTest::newRow("list with a BOM") << QByteArray("\xef\xbb\xbf"
                                                   "0308001\r\n")
                                     << false << u"out"_qs << 0 << u"执行完成，共找到1条/共3条！"_qs
                                     << QStringList{u"0308001.jpg"_qs} << 2;
    // Ran through its list and wrote nothing: 1, as --help says, with the summary all the same.
    QTest::newRow("nothing found") << QByteArray("0308999\r\n") << true << u"out"_qs << 1
                                   << u"执行完成，共找到0条/共3条！"_qs << QStringList() << 2;
    QTest::newRow("list without 0308")
        << QByteArray("1234\r\n") << true << u"out"_qs << 1 << QString() << QStringList() << 2;
    // Read as text, Windows' standard input would fold the CR LF pairs and stop at the 0x1A byte.
    const QByteArray crLfAnd1A = "0308001\r\n\x1a\r\n0308003\r\n0308002\r\n";
    const QStringList three{u"0308001.jpg"_qs, u"0308002.jpg"_qs, u"0308003.jpg"_qs};
    QTest::newRow("CR LF and a 0x1A byte in a file")
        << crLfAnd1A << false << u"out"_qs << 0 << u"执行完成，共找到3条/共3条！"_qs << three << 2;
    QTest::newRow("CR LF and a 0x1A byte on standard input")
        << crLfAnd1A << true << u"out"_qs << 0 << u"执行完成，共找到3条/共3条！"_qs << three << 2;
    QTest::newRow("output folder that cannot be made")
        << column << false << u"blocker/out"_qs << 2 << QString() << QStringList() << 2;
    QTest::newRow("most threads allowed") << column << false << u"out"_qs << 0
                                          << u"执行完成，共找到2条/共3条！"_qs << two << maxJobs();
}

void TestCli::batch()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, fromStdin);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    QFETCH(QStringList, pictures);
    QFETCH(int, jobs);
    QVERIFY(writeBytes(path(u"list.txt"_qs), list));

    QStringList args{u"batch"_qs,  u"--records"_qs,      m_records, u"--out"_qs, path(out),
                     u"--jobs"_qs, QString::number(jobs)};
    if (!fromStdin)
        args.append(path(u"list.txt"_qs));
    const Run run = runCli(args, fromStdin ? list : QByteArray());

    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, summary.isEmpty() ? QString() : summary + u'\n');
    QCOMPARE(filesIn(m_out), pictures);
    if (out != u"out") {
        // Refused before any picture is drawn, naming the folder and the reason.
        const QString told =
            u"无法创建输出文件夹："_qs + QDir::toNativeSeparators(path(out)) + u'：';
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY2(!run.err.contains(u".jpg"), qPrintable(run.err));
    }
}

void TestCli::summaryBeforeCounts()
{
    // Standard output and standard error into one pipe, as "2>&1" gives a script: the summary
    // stands before the counts, as it was written, not when the buffers were emptied at exit.
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308001\r\n0308404\r\n"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    velmora::test::startCli(process, {u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out,
                                      path(u"list.txt"_qs)});
    process.closeWriteChannel();
    const Run run = velmora::test::finish(process);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"执行完成，共找到1条/共3条！\n列表共 2 项：已导出 1，未找到记录 1\n"_qs);
}

void TestCli::refusedBeforeAnythingIsMade_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errHolds");

    QTest::newRow("report into a folder that cannot be made")
        << u"new"_qs << u"blocker/r.xlsx"_qs << u"list.txt"_qs << 2 << u"报告未能保存到"_qs;
    QTest::newRow("report into a folder that is a file")
        << u"new"_qs << u"blocker/sub/r.csv"_qs << u"list.txt"_qs << 2 << u"报告未能保存到"_qs;
    QTest::newRow("a folder as the list")
        << u"new"_qs << QString() << u"out"_qs << 2 << u"用户编号列表是一个文件夹，不是文件："_qs;
    QTest::newRow("report below the output folder, which cannot be made")
        << u"blocker/new"_qs << u"blocker/new/r.csv"_qs << u"list.txt"_qs << 2
        << u"无法创建输出文件夹"_qs;
    QTest::newRow("a list the opening tests refuse")
        << u"new"_qs << u"r.csv"_qs << u"no-marker.txt"_qs << 1
        << u"未执行：用户编号列表中没有“0308”。"_qs;
}

void TestCli::refusedBeforeAnythingIsMade()
{
    QFETCH(QString, out);
    QFETCH(QString, report);
    QFETCH(QString, list);
    QFETCH(int, exitCode);
    QFETCH(QString, errHolds);
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308001\r\n"));
    QVERIFY(writeBytes(path(u"no-marker.txt"_qs), "1234\r\n"));
    const QStringList before = filesIn(m_tmp->path());

    QStringList args{u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, path(out)};
    if (!report.isEmpty())
        args << u"--report"_qs << path(report);
    const Run run = runCli(args << path(list));

    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(errHolds), qPrintable(run.err));
    QCOMPARE(filesIn(m_tmp->path()), before);
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestCli::listThroughAPipe()
{
    // A list given as a pipe's name, as a shell's <(…) gives it, is read as a file is.
    if (velmora::test::bash().isEmpty())
        QSKIP("Needs bash's process substitution.");
    QProcess process;
    process.start(velmora::test::bash(),
                  {u"-c"_qs,
                   uR"(exec "$0" batch --records "$1" --out "$2" <(printf '0308002\r\n'))"_qs,
                   velmora::test::cliProgram(), m_records, m_out});
    const Run run = velmora::test::finish(process);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(filesIn(m_out), QStringList{u"0308002.jpg"_qs});
}

void TestCli::reportFailingAfterTheBatch()
{
    // A file-size limit the picture stays below and the report of a long list does not: the
    // report fails after the batch, as on a disk that fills up meanwhile.
    if (velmora::test::bash().isEmpty())
        QSKIP("Needs bash's ulimit to cap the size of the files velmora-cli writes.");
    QByteArray list = "0308001\r\n";
    for (int i = 0; i < 10000; ++i)
        list += "0308" + QByteArray::number(500000 + i) + "\r\n";
    QVERIFY(writeBytes(path(u"list.txt"_qs), list));

    const Run run = runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out,
                            u"--report"_qs, path(u"r.csv"_qs), path(u"list.txt"_qs)},
                           {}, u"ulimit -f 200;"_qs);

    // Something was not written: 3, as for a picture.
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, u"执行完成，共找到1条/共3条！\n"_qs);
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(path(u"r.csv"_qs))), qPrintable(run.err));
    QCOMPARE(filesIn(m_out), QStringList{u"0308001.jpg"_qs});
    QVERIFY(!QFileInfo::exists(path(u"r.csv"_qs)));
}

namespace {

// The first sheet's cells as text, as the CSV reader gives them.
std::optional<QList<QStringList>> workbookRows(const QString &path)
{
    const std::optional<velmora::test::Workbook> book = velmora::test::readWorkbook(path);
    if (!book || book->sheets.isEmpty())
        return std::nullopt;
    QList<QStringList> rows;
    for (const QList<velmora::test::WorkbookCell> &cells : book->sheets.first().rows) {
        QStringList row;
        for (const velmora::test::WorkbookCell &cell : cells)
            row.append(cell.value);
        rows.append(row);
    }
    return rows;
}

} // namespace

void TestCli::report_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("report");    // under the temporary folder
    QTest::addColumn<QStringList>("inWay"); // folders made in the output folder first
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("results"); // the report's 结果 column; empty: no report
    QTest::addColumn<QString>("errHolds");    // "@" stands for the report's path

    const QByteArray column =
        "\xe7\x94\xa8\xe6\x88\xb7\xe7\xbc\x96\xe5\x8f\xb7\r\n0308001\r\n0308003\r\n0308777\r\n";
    QTest::newRow("a column with its heading")
        << column << u"报告.csv"_qs << QStringList() << 0
        << QStringList{u"不是户号"_qs, u"已导出"_qs, u"已导出"_qs, u"未找到记录"_qs}
        << u"列表共 4 项：已导出 2，未找到记录 1，不是户号 1\n"_qs;
    QTest::newRow("written also when a picture is not saved")
        << column << u"r.csv"_qs << QStringList{u"0308003.jpg"_qs} << 3
        << QStringList{u"不是户号"_qs, u"已导出"_qs, u"未保存"_qs, u"未找到记录"_qs}
        << u"列表共 4 项：已导出 1，未找到记录 1，不是户号 1，未保存 1\n"_qs;
    QTest::newRow("report folder missing")
        << column << u"none/r.csv"_qs << QStringList() << 2 << QStringList()
        << u"报告未能保存到 @：文件夹不存在\n"_qs;
    QTest::newRow("report path is a folder")
        << column << u"out/r.xlsx"_qs << QStringList{u"r.xlsx"_qs} << 2 << QStringList()
        << u"报告未能保存到 @：该路径是一个文件夹\n"_qs;
    QTest::newRow("a workbook") << column << u"报告.xlsx"_qs << QStringList() << 0
                                << QStringList{u"不是户号"_qs, u"已导出"_qs, u"已导出"_qs,
                                               u"未找到记录"_qs}
                                << u"列表共 4 项：已导出 2，未找到记录 1，不是户号 1\n"_qs;
    QTest::newRow("neither a workbook nor a CSV")
        << column << u"r.txt"_qs << QStringList() << 2 << QStringList()
        << u"--report 的文件名须以 .xlsx（工作簿）或 .csv 结尾，而不是“@”。"_qs;
    QTest::newRow("refused batch writes no report")
        << QByteArray("1234\r\n") << u"r.csv"_qs << QStringList() << 1 << QStringList()
        << u"未执行："_qs;
}

void TestCli::report()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, report);
    QFETCH(QStringList, inWay);
    QFETCH(int, exitCode);
    QFETCH(QStringList, results);
    QFETCH(QString, errHolds);
    const bool workbook = report.endsWith(u".xlsx");
    if (!results.isEmpty() && !velmora::test::haveCsvReader())
        QSKIP("python3 is not installed here");
    if (!results.isEmpty() && workbook && velmora::test::workbookPython().isEmpty())
        QSKIP("openpyxl (python3-openpyxl) is not installed here");
    QVERIFY(writeBytes(path(u"list.txt"_qs), list));
    for (const QString &name : inWay)
        QVERIFY(QDir(m_out).mkdir(name));

    const Run run = runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out,
                            u"--report"_qs, path(report), path(u"list.txt"_qs)});

    QCOMPARE(run.exitCode, exitCode);
    const QString reportPath = exitCode == 2 && !report.contains(u'/')
                                   ? path(report)
                                   : QDir::toNativeSeparators(path(report));
    QVERIFY2(run.err.contains(errHolds.replace(u'@', reportPath)), qPrintable(run.err));
    if (results.isEmpty()) {
        QVERIFY(!QFileInfo(path(report)).isFile());
        QCOMPARE(filesIn(m_out), inWay);
        if (exitCode == 2)
            QCOMPARE(run.out, QString());
        return;
    }
    // Standard output as without a report.
    QCOMPARE(run.out, u"执行完成，共找到2条/共3条！\n"_qs);
    const std::optional<QList<QStringList>> rows =
        workbook ? workbookRows(path(report)) : velmora::test::readCsv(path(report));
    QVERIFY(rows);
    QCOMPARE(rows->size(), results.size() + 1);
    QCOMPARE(rows->first().join(u','), u"行号,户号,结果,说明,记录数,截图记录行,截图"_qs);
    QStringList read;
    for (qsizetype r = 1; r < rows->size(); ++r) {
        QCOMPARE(rows->at(r).size(), 7);
        QCOMPARE(rows->at(r)[0], QString::number(r));
        read.append(rows->at(r)[2]);
    }
    QCOMPARE(read, results);
    // 0308003 is on line 3 of the record file; its picture's path as the system writes it.
    const QStringList account = rows->at(3);
    QCOMPARE(account[1], u"0308003"_qs);
    QCOMPARE(account[4], u"1"_qs);
    QCOMPARE(account[5], u"3"_qs);
    QCOMPARE(account[6], QDir::toNativeSeparators(QDir(m_out).filePath(u"0308003.jpg"_qs)));
    QCOMPARE(account[3].isEmpty(), inWay.isEmpty());
}

void TestCli::reportOfTheExamples()
{
    // The demo records and list the README shows the report of.
    const QDir examples(QStringLiteral(VELMORA_EXAMPLES));
    if (!examples.exists(u"accounts.txt"_qs) || !velmora::test::haveCsvReader())
        QSKIP("needs the source tree's examples and python3");
    const Run run =
        runCli({u"batch"_qs, u"--records"_qs, examples.filePath(u"Velmora.txt"_qs), u"--out"_qs,
                m_out, u"--report"_qs, path(u"r.csv"_qs), examples.filePath(u"accounts.txt"_qs)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"执行完成，共找到16条/共61条！\n"_qs);
    QVERIFY2(run.err.contains(u"列表共 10 项：已导出 8，未找到记录 1，不是户号 1\n"_qs),
             qPrintable(run.err));
    const std::optional<QList<QStringList>> rows = velmora::test::readCsv(path(u"r.csv"_qs));
    QVERIFY(rows);
    QStringList read;
    for (qsizetype r = 0; r < rows->size(); ++r) {
        const QStringList &row = rows->at(r);
        QCOMPARE(row.size(), 7);
        if (r > 0) // a picture's path for each one written
            QCOMPARE(row[6].isEmpty(), row[2] != u"已导出");
        read.append(row.mid(0, 6).join(u','));
    }
    const QStringList expected{
        u"行号,户号,结果,说明,记录数,截图记录行"_qs,
        u"1,用户编号,不是户号,不是数字,,"_qs,
        u"2,03081659,已导出,,1,23"_qs,
        u"3,03081759,已导出,,3,47"_qs,
        u"4,03081895,已导出,,3,58"_qs,
        u"5,03082210,已导出,,3,34"_qs,
        u"6,03082392,已导出,,1,32"_qs,
        u"7,03082465,已导出,,1,26"_qs,
        u"8,03089999,未找到记录,,0,"_qs,
        u"9,03082874,已导出,,2,50"_qs,
        u"10,03082922,已导出,,2,40"_qs,
    };
    QCOMPARE(read, expected);
}

// The demo records and list with every record: for each account with several records, every
// numbered picture in line order, the first the query's picture and the last the batch's, byte
// for byte; the report's second section lists them.
void TestCli::everyRecordOfTheExamples()
{
    const QDir examples(QStringLiteral(VELMORA_EXAMPLES));
    if (!examples.exists(u"accounts.txt"_qs) || !velmora::test::haveCsvReader())
        QSKIP("needs the source tree's examples and python3");
    const QString records = examples.filePath(u"Velmora.txt"_qs);
    const Run run =
        runCli({u"batch"_qs, u"--every-record"_qs, u"--records"_qs, records, u"--out"_qs, m_out,
                u"--report"_qs, path(u"r.csv"_qs), examples.filePath(u"accounts.txt"_qs)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, u"执行完成，共找到16条/共61条！\n"_qs);
    QVERIFY2(run.err.contains(u"多条记录的户号 5 个，已另存编号截图 13 张\n"_qs),
             qPrintable(run.err));

    // The lines that hold each account, found here in the file's bytes: an ASCII digit is never
    // part of a code page 936 character.
    const QList<QByteArray> lines = velmora::test::fileBytes(records).split('\n');
    const auto linesOf = [&](const QString &account) {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].contains(account.toLatin1()))
                found.append(i);
        }
        return found;
    };
    const QDir out(m_out);
    const std::optional<QList<QStringList>> report = velmora::test::readCsv(path(u"r.csv"_qs));
    QVERIFY(report);
    const qsizetype blank = report->indexOf(QStringList());
    QVERIFY(blank > 0);
    QCOMPARE(report->at(blank + 1).join(u','), u"行号,户号,第几条,记录行,截图,说明"_qs);
    QStringList numbered;
    for (const QStringList &row : report->mid(1, blank - 1)) {
        const QString account = row[1];
        if (row[2] != u"已导出")
            continue;
        const QList<qsizetype> held = linesOf(account);
        QCOMPARE(row[4].toLongLong(), held.size());
        if (held.size() == 1) { // one record: no numbered picture
            QVERIFY(!out.exists(account + u"-1.jpg"_qs));
            continue;
        }
        QList<qsizetype> shown;
        for (const QStringList &picture : report->mid(blank + 2)) {
            if (picture[1] != account)
                continue;
            QCOMPARE(picture[2].toLongLong(), shown.size() + 1);
            shown.append(picture[3].toLongLong());
            const QString name = u"%1-%2.jpg"_qs.arg(account).arg(shown.size());
            QCOMPARE(picture[4], QDir::toNativeSeparators(out.filePath(name)));
            QVERIFY2(QImage(out.filePath(name)).size() == QSize(873, 343), qPrintable(name));
            numbered.append(name);
        }
        QCOMPARE(shown, held);
        QVERIFY(!out.exists(u"%1-%2.jpg"_qs.arg(account).arg(held.size() + 1)));
        const QByteArray last =
            velmora::test::fileBytes(out.filePath(u"%1-%2.jpg"_qs.arg(account).arg(held.size())));
        QCOMPARE(last, velmora::test::fileBytes(out.filePath(account + u".jpg"_qs)));
        const QString queried = path(u"query-"_qs + account);
        const Run query =
            runCli({u"query"_qs, u"--records"_qs, records, u"--out"_qs, queried, account});
        QCOMPARE(query.exitCode, 0);
        QVERIFY2(query.err.contains(u"共有 %1 条记录包含查询文本"_qs.arg(held.size())),
                 qPrintable(query.err));
        QCOMPARE(velmora::test::fileBytes(QDir(queried).filePath(account + u".jpg"_qs)),
                 velmora::test::fileBytes(out.filePath(account + u"-1.jpg"_qs)));
    }
    QCOMPARE(numbered.size(), 13);
    QCOMPARE(out.entryList({u"*-*.jpg"_qs}).size(), 13);
}

// The report names each picture by its absolute path, also when --out is relative.
void TestCli::reportPathsAbsoluteWithRelativeOut()
{
    if (!velmora::test::haveCsvReader())
        QSKIP("needs python3");
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308001\r\n"));
    QProcess process;
    process.setWorkingDirectory(m_tmp->path());
    velmora::test::startCli(process, {u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs,
                                      u"out"_qs, u"--report"_qs, u"r.csv"_qs, u"list.txt"_qs});
    process.closeWriteChannel();
    const Run run = velmora::test::finish(process);
    QCOMPARE(run.exitCode, 0);
    const std::optional<QList<QStringList>> rows = velmora::test::readCsv(path(u"r.csv"_qs));
    QVERIFY(rows && rows->size() == 2 && rows->at(1).size() == 7);
    QCOMPARE(rows->at(1)[6], QDir::toNativeSeparators(QDir(m_out).filePath(u"0308001.jpg"_qs)));
}

void TestCli::missingOutputFolderIsMade_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("out"); // under the temporary folder; missing at the start
    QTest::addColumn<QString>("picture");

    QTest::newRow("query, one folder missing")
        << QStringList{u"query"_qs, u"0308002"_qs} << u"new"_qs << u"0308002.jpg"_qs;
    QTest::newRow("batch, several folders missing, CJK in the name")
        << QStringList{u"batch"_qs, u"--jobs"_qs, u"2"_qs, u"@/list.txt"_qs} << u"新建/截图/三"_qs
        << u"0308003.jpg"_qs;
}

void TestCli::missingOutputFolderIsMade()
{
    QFETCH(QStringList, command);
    QFETCH(QString, out);
    QFETCH(QString, picture);
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308003\r\n"));
    QVERIFY(!QFileInfo::exists(path(out)));
    command.replaceInStrings(u"@"_qs, m_tmp->path());

    const Run run =
        runCli(command + QStringList{u"--records"_qs, m_records, u"--out"_qs, path(out)});

    QCOMPARE(run.exitCode, 0);
    const QString told = u"已创建输出文件夹："_qs + QDir::toNativeSeparators(path(out));
    QVERIFY2(run.err.split(u'\n').contains(told), qPrintable(run.err));
    QCOMPARE(filesIn(path(out)), QStringList{picture});
    QCOMPARE(QImage(QDir(path(out)).filePath(picture)).size(), QSize(873, 343));
}

void TestCli::refused_data()
{
    QTest::addColumn<QStringList>("records"); // the record file's lines
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("errorHolds"); // "@" stands for the record file's path

    const QStringList standard{recordLine(1, u"0308001"_qs), recordLine(2, u"0308002"_qs)};
    QTest::newRow("query text without 0308")
        << standard << QStringList{u"query"_qs, u"1234"_qs} << u"未执行：查询文本中没有“0308”。"_qs;
    QTest::newRow("record file of a single line")
        << QStringList{recordLine(1, u"0308001"_qs)} << QStringList{u"query"_qs, u"0308001"_qs}
        << u"未执行：记录只有一行（记录文件：@）。"_qs;
    QTest::newRow("records without 0308")
        << QStringList{u"a"_qs, u"b"_qs} << QStringList{u"batch"_qs, u"-"_qs}
        << u"未执行：记录中没有“0308”（记录文件：@）。"_qs;
}

void TestCli::refused()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, args);
    QFETCH(QString, errorHolds);
    QVERIFY(writeRecords(m_records, records));

    const Run run =
        runCli(args + QStringList{u"--records"_qs, m_records, u"--out"_qs, m_out}, "0308001\r\n");

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    const QString expected = errorHolds.replace(u'@', QDir::toNativeSeparators(m_records));
    QVERIFY2(run.err.contains(expected), qPrintable(run.err));
    QCOMPARE(filesIn(m_out), QStringList());
}

void TestCli::threadsCannotStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");

    // The batch's saver needs a thread of its own even with one job.
    QTest::newRow("batch, one job") << QStringList{u"batch"_qs, u"--jobs"_qs, u"1"_qs} << 3;
    QTest::newRow("batch, two jobs") << QStringList{u"batch"_qs, u"--jobs"_qs, u"2"_qs} << 3;
    QTest::newRow("batch, a job per core") << QStringList{u"batch"_qs} << 3;
    // One picture needs no thread at all: the template and the canvas are converted on this one.
    QTest::newRow("query") << QStringList{u"query"_qs, u"0308002"_qs} << 0;
}

// The demo records saved again in each encoding Notepad offers give the summary and, byte for byte,
// the pictures of the code page 936 file, and one line says which encoding was read; a file whose
// account label stands in an encoding it does not say is refused, and nothing is written.
void TestCli::recordEncodings_data()
{
    using velmora::RecordEncoding;
    QTest::addColumn<RecordEncoding>("encoding");
    QTest::addColumn<bool>("withMark");  // false: UTF-16 without its byte-order mark
    QTest::addColumn<QString>("notice"); // the line on standard error; empty: refused

    QTest::newRow("UTF-8") << RecordEncoding::Utf8 << true << u"记录文件按 UTF-8 编码读取"_qs;
    QTest::newRow("UTF-8 with BOM")
        << RecordEncoding::Utf8Bom << true << u"记录文件按 UTF-8 编码读取"_qs;
    QTest::newRow("UTF-16 LE") << RecordEncoding::Utf16Le << true
                               << u"记录文件按 UTF-16 LE 编码读取"_qs;
    QTest::newRow("UTF-16 BE") << RecordEncoding::Utf16Be << true
                               << u"记录文件按 UTF-16 BE 编码读取"_qs;
    QTest::newRow("UTF-16 LE without a mark: refused")
        << RecordEncoding::Utf16Le << false << QString();
}

void TestCli::recordEncodings()
{
    QFETCH(velmora::RecordEncoding, encoding);
    QFETCH(bool, withMark);
    QFETCH(QString, notice);
    const QDir examples(QStringLiteral(VELMORA_EXAMPLES));
    if (!examples.exists(u"accounts.txt"_qs))
        QSKIP("needs the source tree's examples");
    const QString gbkRecords = examples.filePath(u"Velmora.txt"_qs);
    const QString accounts = examples.filePath(u"accounts.txt"_qs);
    QByteArray bytes = velmora::test::recordBytesIn(
        velmora::decodeCp936(velmora::test::fileBytes(gbkRecords)), encoding);
    if (!withMark)
        bytes = bytes.sliced(2);
    QVERIFY(writeBytes(m_records, bytes));
    const QString gbkOut = path(u"gbk"_qs);
    QVERIFY(QDir().mkpath(gbkOut));

    const Run gbk =
        runCli({u"batch"_qs, u"--records"_qs, gbkRecords, u"--out"_qs, gbkOut, accounts});
    const Run run = runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, accounts});

    QCOMPARE(gbk.exitCode, 0);
    QVERIFY2(!gbk.err.contains(u"编码"_qs), qPrintable(gbk.err));
    if (notice.isEmpty()) {
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(m_records)) &&
                     run.err.contains(u"UTF-16 LE"_qs),
                 qPrintable(run.err));
        QCOMPARE(filesIn(m_out), QStringList());
        return;
    }
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, gbk.out);
    QCOMPARE(run.err.count(notice + u'\n'), 1);
    const auto pictures = velmora::test::fileBytesIn(m_out);
    QCOMPARE(pictures.size(), size_t(8));
    QVERIFY(pictures == velmora::test::fileBytesIn(gbkOut));
}

void TestCli::threadsCannotStart()
{
    // Thread stacks of 4 GB in an address space of 3 GB: no thread of the default stack size
    // starts, however many cores the machine has. A pool that waits for such a thread (Qt's own
    // converts large images on one) would never end.
    if (velmora::test::AddressSanitizer || velmora::test::bash().isEmpty())
        QSKIP("needs bash and an address space that can be capped");
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QVERIFY(writeBytes(path(u"list.txt"_qs), "0308001\r\n"));
    const bool batch = args.first() == u"batch";
    if (batch)
        args << path(u"list.txt"_qs);

    const Run run = runCli(args + QStringList{u"--records"_qs, m_records, u"--out"_qs, m_out}, {},
                           u"ulimit -s 4000000; ulimit -v 3000000;"_qs);

    QCOMPARE(run.exitCode, exitCode);
    if (batch) {
        QCOMPARE(run.out, QString());
        // The system's reason in Chinese, as the window words it.
        QVERIFY2(run.err.startsWith(u"无法启动导出线程：资源暂时不可用"_qs), qPrintable(run.err));
        QCOMPARE(filesIn(m_out), QStringList());
    } else {
        QCOMPARE(filesIn(m_out), QStringList{u"0308002.jpg"_qs});
    }
}

void TestCli::noWarningUnrelatedToTheJob()
{
    // Without XDG_RUNTIME_DIR (root in a container, a cron job) Qt would warn at every start.
    const Run run =
        runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"0308002"_qs}, {}, {},
               {u"XDG_RUNTIME_DIR"_qs});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(absolute(run.out.trimmed()), absolute(QDir(m_out).filePath(u"0308002.jpg"_qs)));
}

void TestCli::longRecordText()
{
    // More lines than a 16-bit index reaches; the only match is the last line.
    constexpr int Lines = 40000;
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines - 1; ++i)
        lines.append(recordLine(i, u"1234"_qs + QString::number(i)));
    lines.append(recordLine(Lines - 1, u"03089999"_qs));
    QVERIFY(writeRecords(m_records, lines));

    const Run query =
        runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"03089999"_qs});
    QCOMPARE(query.exitCode, 0);
    QCOMPARE(absolute(query.out.trimmed()), absolute(QDir(m_out).filePath(u"03089999.jpg"_qs)));

    const QString batchOut = path(u"batch"_qs);
    QVERIFY(QDir().mkpath(batchOut));
    const Run batch =
        runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, batchOut}, "03089999\r\n");
    QCOMPARE(batch.exitCode, 0);
    QCOMPARE(batch.out, u"执行完成，共找到1条/共39999条！\n"_qs);
    QCOMPARE(filesIn(batchOut), QStringList{u"03089999.jpg"_qs});
}

void TestCli::repeatedEntryLeavesLastLine()
{
    // 0308001 stands in lines 0, 2 and 3; each line's number picks it out alone for a query.
    QVERIFY(writeRecords(m_records, {recordLine(1, u"0308001"_qs, u"0308-n1"_qs),
                                     recordLine(2, u"0308002"_qs, u"0308-n2"_qs),
                                     recordLine(3, u"0308001"_qs, u"0308-n3"_qs),
                                     recordLine(4, u"0308001"_qs, u"0308-n4"_qs)}));
    const Run batch =
        runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out}, "0308001\r\n");
    QCOMPARE(batch.exitCode, 0);
    QCOMPARE(batch.out, u"执行完成，共找到3条/共3条！\n"_qs);
    QCOMPARE(filesIn(m_out), QStringList{u"0308001.jpg"_qs});
    const QImage left(QDir(m_out).filePath(u"0308001.jpg"_qs));
    QVERIFY(!left.isNull());

    // The query names its picture after the line's account number: 0308001.jpg again. The
    // batch's picture must be line 4's, and no other line's.
    const auto queryPicture = [this](const QString &number) {
        const QString dir = path(number);
        if (!QDir().mkpath(dir))
            return QImage();
        const Run run = runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, dir, number});
        return run.exitCode == 0 ? QImage(QDir(dir).filePath(u"0308001.jpg"_qs)) : QImage();
    };
    QStringList leftBy; // the lines whose picture equals the batch's
    for (const QString &number : {u"0308-n1"_qs, u"0308-n3"_qs, u"0308-n4"_qs}) {
        const QImage picture = queryPicture(number);
        QVERIFY2(!picture.isNull(), qPrintable(number));
        if (picture == left)
            leftBy.append(number);
    }
    QCOMPARE(leftBy, QStringList{u"0308-n4"_qs});
}

// A record file marked hidden beside the program counts as missing, as in the window; one named
// with --records is read, since the user named it.
void TestCli::namedHiddenRecordsRead()
{
#ifndef Q_OS_WIN
    QSKIP("only Windows marks files hidden");
#else
    const auto native = [](const QString &path) {
        return reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16());
    };
    QVERIFY(SetFileAttributesW(native(m_records), FILE_ATTRIBUTE_HIDDEN));
    const Run run =
        runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"0308002"_qs});
    SetFileAttributesW(native(m_records), FILE_ATTRIBUTE_NORMAL);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(filesIn(m_out), QStringList{u"0308002.jpg"_qs});
#endif
}

// Names as the platform's file system keeps them: Windows drops trailing points and blanks from
// a name (here ".jpg" follows them, so they stay), knows no difference of case, and takes Chinese
// folder names. Each row runs a batch of its list (or a query of its text) on one record line per
// account, in the row's folders, and lists what is left in the output folder.
void TestCli::namesAsTheFileSystemKeepsThem_data()
{
    QTest::addColumn<QStringList>("accounts"); // one record line each, in this order
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("input"); // the batch's list, or the query's text
    QTest::addColumn<QString>("recordsDir");
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<QStringList>("files"); // left in outDir, as its listing gives them
    QTest::addColumn<int>("lastLine");      // the line whose picture the one file holds, or -1

    QTest::newRow("trailing point kept before .jpg")
        << QStringList{u"0308."_qs} << u"batch"_qs << QByteArray("0308.\r\n") << QString()
        << u"out"_qs << QStringList{u"0308..jpg"_qs} << 0;
    QTest::newRow("trailing blank kept before .jpg")
        << QStringList{u"0308 "_qs} << u"query"_qs << QByteArray("0308") << QString() << u"out"_qs
        << QStringList{u"0308 .jpg"_qs} << 0;
    // The saves of one name go in pair order, where names are compared as the file system does:
    // the second line's picture is left.
#ifdef Q_OS_WIN
    const QStringList caseFiles{u"1e0308.jpg"_qs};
    const int caseLast = 1;
#else
    const QStringList caseFiles{u"1E0308.jpg"_qs, u"1e0308.jpg"_qs};
    const int caseLast = -1;
#endif
    QTest::newRow("names that differ only in case")
        << QStringList{u"1e0308"_qs, u"1E0308"_qs} << u"batch"_qs
        << QByteArray("1e0308\r\n1E0308\r\n") << QString() << u"out"_qs << caseFiles << caseLast;
    QTest::newRow("Chinese folder names")
        << QStringList{u"0308001"_qs} << u"batch"_qs << QByteArray("0308001\r\n") << u"记录/三月"_qs
        << u"截图/输出"_qs << QStringList{u"0308001.jpg"_qs} << 0;
}

void TestCli::namesAsTheFileSystemKeepsThem()
{
    QFETCH(QStringList, accounts);
    QFETCH(QString, command);
    QFETCH(QByteArray, input);
    QFETCH(QString, recordsDir);
    QFETCH(QString, outDir);
    QFETCH(QStringList, files);
    QFETCH(int, lastLine);
    QStringList lines;
    for (qsizetype i = 0; i < accounts.size(); ++i)
        lines.append(recordLine(int(i + 1), accounts[i], u"0308-line%1"_qs.arg(i)));
    lines.append(recordLine(99, u"9999999"_qs)); // a record file of one line is refused
    QVERIFY(QDir().mkpath(path(recordsDir)));
    const QString records = QDir(path(recordsDir)).filePath(u"Velmora.txt"_qs);
    QVERIFY(writeRecords(records, lines));
    const QString out = path(outDir);
    QVERIFY(QDir().mkpath(out));

    const QStringList options{u"--records"_qs, records, u"--out"_qs, out};
    const Run run =
        command == u"batch"
            ? runCli(QStringList{command} + options, input)
            : runCli(QStringList{command} + options + QStringList{QString::fromUtf8(input)});

    QCOMPARE(run.exitCode, 0);
    const QStringList left = filesIn(out);
#ifdef Q_OS_WIN
    // Which spelling a name keeps when a save replaces it in another case is the file system's.
    QCOMPARE(QStringList(left).replaceInStrings(u"E"_qs, u"e"_qs), files);
#else
    QCOMPARE(left, files);
#endif
    if (lastLine < 0)
        return;
    // The picture left is the one a query of that line alone writes (its number is in no other).
    const QString alone = path(u"alone"_qs);
    QVERIFY(QDir().mkpath(alone));
    const Run reference = runCli({u"query"_qs, u"--records"_qs, records, u"--out"_qs, alone,
                                  u"0308-line%1"_qs.arg(lastLine)});
    QCOMPARE(reference.exitCode, 0);
    QCOMPARE(filesIn(alone).size(), 1);
    QFile made(QDir(out).filePath(left.first()));
    QFile expected(QDir(alone).filePath(filesIn(alone).first()));
    QVERIFY(made.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
    QVERIFY(made.readAll() == expected.readAll());
}

// A picture of that name exists and is read-only. Windows refuses to replace a read-only file,
// so the query fails, says where, and leaves the old picture; elsewhere only the folder's
// permissions count, and the picture is replaced.
void TestCli::existingPictureReadOnly()
{
    const QString picture = QDir(m_out).filePath(u"0308002.jpg"_qs);
    const QByteArray old("an earlier picture");
    QVERIFY(writeBytes(picture, old));
    QVERIFY(QFile::setPermissions(picture, QFile::ReadOwner | QFile::ReadUser));

    const Run run =
        runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"0308002"_qs});

    QFile file(picture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    file.close();
    QFile::setPermissions(picture, QFile::ReadOwner | QFile::WriteOwner);
#ifdef Q_OS_WIN
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(picture)), qPrintable(run.err));
    QCOMPARE(now, old);
#else
    QCOMPARE(run.exitCode, 0);
    QVERIFY(now.startsWith("\xff\xd8"));
#endif
    QCOMPARE(filesIn(m_out), QStringList{u"0308002.jpg"_qs});
}

// Another program holds the record file open and shares it with no one: velmora-cli cannot read
// it, and says so with the file's name (exit 2), as for any record file it cannot read.
void TestCli::recordFileInUse()
{
#ifndef Q_OS_WIN
    QSKIP("only Windows lets a program keep others from opening a file it holds");
#else
    const HANDLE held =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_records).utf16()),
                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const Run run =
        runCli({u"query"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"0308002"_qs});
    CloseHandle(held);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(m_records)), qPrintable(run.err));
    QCOMPARE(filesIn(m_out), QStringList());
#endif
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
