// velmora-cli batch while another program holds one of its pictures open, as a viewer or a virus
// scanner does: the save waits for it a while, and then says why it gave up. Windows only, where
// such an open file stops a rename (another platform renames over it); the same retries are
// tested on every platform through the store's double of the system calls (tst_store_calls).
#include "cli_runner.h"

#include "tests/support/files.h"
#include "tests/support/hold_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

using velmora::test::fileBytes;
using velmora::test::fileBytesIn;
using velmora::test::holderProgram;
using velmora::test::Run;
using velmora::test::runCli;
using velmora::test::writeBytes;

const QStringList Accounts{u"0308001"_qs, u"0308002"_qs, u"0308003"_qs};

} // namespace

class TestHeldFiles : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(makeSandbox()); }
    void heldPicture_data();
    void heldPicture();
};

void TestHeldFiles::heldPicture_data()
{
    QTest::addColumn<int>("seconds");      // how long they are held, from just before the batch
    QTest::addColumn<QStringList>("held"); // the pictures held, each there from before
    QTest::addColumn<int>("exitCode");

    const QStringList one{u"0308002.jpg"_qs};
    QTest::newRow("held 2 s: written once it is let go") << 2 << one << 0;
    QTest::newRow("held 60 s: not written, the old picture stays, the others are written")
        << 60 << one << 3;
    // Their waits overlap: the run takes about as long as with one.
    QTest::newRow("two held 60 s: neither written, the other one is")
        << 60 << QStringList{u"0308001.jpg"_qs, u"0308003.jpg"_qs} << 3;
}

void TestHeldFiles::heldPicture()
{
    QFETCH(int, seconds);
    QFETCH(QStringList, held);
    QFETCH(int, exitCode);
#ifndef Q_OS_WIN
    QSKIP("Another program's open file stops a rename on Windows only.");
#endif
    QStringList lines;
    for (qsizetype i = 0; i < Accounts.size(); ++i)
        lines.append(velmora::test::recordLine(int(i) + 1, Accounts[i]));
    QVERIFY(velmora::test::writeRecords(m_records, lines));
    const QString list = path(u"list.txt"_qs);
    QVERIFY(writeBytes(list, Accounts.join(u"\r\n").toLatin1() + "\r\n"));
    const QByteArray old("an earlier picture");
    QStringList holderArgs{QString::number(seconds)};
    for (const QString &name : held) {
        QVERIFY(writeBytes(QDir(m_out).filePath(name), old));
        holderArgs.append(QDir::toNativeSeparators(QDir(m_out).filePath(name)));
    }

    QProcess holder;
    holder.start(holderProgram(), holderArgs);
    QVERIFY2(holder.waitForStarted(), qPrintable(holder.errorString()));
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    QElapsedTimer clock;
    clock.start();
    const Run run = runCli(
        {u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, u"--jobs"_qs, u"2"_qs, list});
    qInfo("velmora-cli ended after %lld ms, exit %d", clock.elapsed(), run.exitCode);
    const bool stillHeld = holder.state() != QProcess::NotRunning;
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(run.exitCode, exitCode);
    QStringList names;
    for (const auto &[name, bytes] : fileBytesIn(m_out)) {
        names.append(name);
        if (exitCode != 0 && held.contains(name))
            QCOMPARE(bytes, old); // not written: the old picture, unchanged
        else
            QVERIFY2(bytes.startsWith("\xff\xd8"), qPrintable(name)); // a new picture
    }
    // Every picture, and nothing else: no temporary, no lock file.
    QCOMPARE(names, QStringList({u"0308001.jpg"_qs, u"0308002.jpg"_qs, u"0308003.jpg"_qs}));
    if (exitCode != 0) {
        // It gave up while the pictures were still held, and says where and why.
        QVERIFY(stillHeld);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(QDir(m_out).filePath(held.first()))),
                 qPrintable(run.err));
    }
}

QTEST_GUILESS_MAIN(TestHeldFiles)
#include "tst_held_files.moc"
