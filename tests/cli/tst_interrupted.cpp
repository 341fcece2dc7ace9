// velmora-cli batch interrupted (SIGINT, SIGTERM; on Windows the console's Ctrl+Break) while it
// saves: it finishes what it began, leaves whole pictures and no run file or lock, says what it
// wrote, and exits 130 or 143.
#include "cli_runner.h"

#include "tests/support/files.h"
#include "tests/support/jpeg_decode.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#endif

namespace {

using velmora::test::decodesFully;
using velmora::test::fileBytesIn;
using velmora::test::Run;

constexpr int Accounts = 20000;

QString account(int i)
{
    return u"0308%1"_qs.arg(i, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestInterrupted : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interrupted_data();
    void interrupted();
};

void TestInterrupted::initTestCase()
{
    QVERIFY(makeSandbox());
    QStringList lines;
    QByteArray list;
    for (int i = 0; i < Accounts; ++i) {
        lines.append(velmora::test::recordLine(i, account(i)));
        list += account(i).toLatin1() + "\r\n";
    }
    QVERIFY(velmora::test::writeRecords(m_records, lines));
    QVERIFY(velmora::test::writeBytes(path(u"list.txt"_qs), list));
}

void TestInterrupted::interrupted_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");

#ifdef Q_OS_WIN
    // Ctrl+C cannot be sent to one process group alone; Ctrl+Break takes the same way.
    QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT) << 130;
#else
    QTest::newRow("SIGINT (Ctrl+C)") << SIGINT << 130;
    QTest::newRow("SIGTERM") << SIGTERM << 143;
#endif
}

void TestInterrupted::interrupted()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    const QString out = path(u"out-%1"_qs.arg(signal));

    QProcess process;
#ifdef Q_OS_WIN
    // A console of this program's own, which velmora-cli shares in a process group of its own:
    // Ctrl+Break reaches that group alone.
    FreeConsole();
    QVERIFY(AllocConsole());
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
#endif
    velmora::test::startCli(process, {u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, out,
                                      u"--report"_qs, path(u"r.xlsx"_qs), path(u"list.txt"_qs)});
    QVERIFY(process.waitForStarted());
    // Signalled once the saves are under way: pictures in place, more waiting.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(out).entryList({u"*.jpg"_qs}).size() >= 1, 60000);
#ifdef Q_OS_WIN
    if (!GenerateConsoleCtrlEvent(DWORD(signal), DWORD(process.processId()))) {
        const DWORD error = GetLastError();
        process.kill();
        process.waitForFinished();
        // Wine's console (8.0) refuses it with ERROR_INVALID_HANDLE.
        QSKIP(qPrintable(
            u"This console sends no Ctrl+Break (GenerateConsoleCtrlEvent: error %1)."_qs.arg(
                error)));
    }
#else
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
#endif
    const Run run = velmora::test::finish(process);

    QCOMPARE(run.exitCode, exitCode);
    static const QRegularExpression summary(
        u"^已中断：共找到([0-9]+)条，已保存([0-9]+)张截图；其余未导出，也未写报告。\n$"_qs);
    const QRegularExpressionMatch told = summary.match(run.out);
    QVERIFY2(told.hasMatch(), qPrintable(run.out));
    const qsizetype written = told.captured(2).toLongLong();
    QVERIFY2(written < Accounts, "the batch ended before the signal came");
    QCOMPARE(told.captured(1).toLongLong(), written); // one record per account, each saved

    // Every file left is a whole picture, the ones said written: no temporary, no lock.
    const std::map<QString, QByteArray> files = fileBytesIn(out);
    QCOMPARE(qsizetype(files.size()), written);
    for (const auto &[name, bytes] : files) {
        QVERIFY2(name.endsWith(u".jpg") && !name.startsWith(u'.'), qPrintable(name));
        QVERIFY2(decodesFully(bytes), qPrintable(name));
    }
    QVERIFY(!QFileInfo::exists(path(u"r.xlsx"_qs)));
}

QTEST_GUILESS_MAIN(TestInterrupted)
#include "tst_interrupted.moc"
