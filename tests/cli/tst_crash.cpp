// velmora-cli batch killed outright (SIGKILL; TerminateProcess on Windows) at moments all through
// its run, over a folder of pictures from an earlier run: what it leaves must be whole pictures,
// each the old or the new.
#include "cli_runner.h"

#include "tests/support/files.h"
#include "tests/support/jpeg_decode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>
#include <optional>

namespace {

using velmora::test::decodesFully;
using velmora::test::Run;
using velmora::test::runCli;

constexpr int Pictures = 200;
constexpr int Jobs = 4;

QString account(int i)
{
    return u"0308%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
}

// One record per account; edition changes every message, so old and new pictures differ.
bool writeRecords(const QString &path, const QString &edition)
{
    QStringList lines;
    for (int i = 0; i < Pictures; ++i)
        lines.append(
            uR"({"RecordID":%1,"Number":"13900000000","Message":"%2：用户编号：%3 地址：河西路%1号","Time":"2026-11-03 09:15:22","SendState":"发送成功"})"_qs
                .arg(QString::number(i), edition, account(i)));
    return velmora::test::writeRecords(path, lines);
}

bool writeList(const QString &path)
{
    QByteArray list;
    for (int i = 0; i < Pictures; ++i)
        list += account(i).toLatin1() + "\r\n";
    return velmora::test::writeBytes(path, list);
}

using velmora::test::fileBytes;
using velmora::test::fileBytesIn;
using velmora::test::writeBytes;
// Every path under dir, besides skip, with a digest of what it holds.
QStringList treeOf(const QString &dir, const QString &skip)
{
    QStringList tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        if (relative == skip || relative.startsWith(skip + u'/'))
            continue;
        tree.append(
            relative + u' ' +
            QString::fromLatin1(
                QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1).toHex()));
    }
    tree.sort();
    return tree;
}

void copyFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const auto &[name, bytes] : fileBytesIn(from)) {
        QFile file(QDir(to).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedBatchLeavesOldOrNew_data();
    void killedBatchLeavesOldOrNew();
    void nextBatchClearsTemporaries();
    void firstProcessOfAContainer();

private:
    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QStringList batchArgs(const QString &records, const QString &out) const
    {
        return {u"batch"_qs, u"--records"_qs, path(records),         u"--out"_qs,
                path(out),   u"--jobs"_qs,    QString::number(Jobs), path(u"list.txt"_qs)};
    }

    QTemporaryDir m_tmp;
    std::map<QString, QByteArray> m_old, m_new;
    qint64 m_runMs = 0; // how long a whole run of the new batch takes
};

void TestCrash::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(writeRecords(path(u"old.txt"_qs), u"上期"_qs));
    QVERIFY(writeRecords(path(u"new.txt"_qs), u"本期"_qs));
    QVERIFY(writeList(path(u"list.txt"_qs)));
    QVERIFY(QDir().mkpath(path(u"old"_qs)));
    QVERIFY(QDir().mkpath(path(u"new"_qs)));
    QCOMPARE(runCli(batchArgs(u"old.txt"_qs, u"old"_qs)).exitCode, 0);
    QElapsedTimer run;
    run.start();
    QCOMPARE(runCli(batchArgs(u"new.txt"_qs, u"new"_qs)).exitCode, 0);
    m_runMs = run.elapsed();
    m_old = fileBytesIn(path(u"old"_qs));
    m_new = fileBytesIn(path(u"new"_qs));
    QCOMPARE(qsizetype(m_old.size()), Pictures);
    QCOMPARE(qsizetype(m_new.size()), Pictures);
    QVERIFY(m_old.begin()->second != m_new.begin()->second);
}

void TestCrash::killedBatchLeavesOldOrNew_data()
{
    // When the kill comes, as a share of a whole run: from the start to past its end.
    QTest::addColumn<double>("share");
    for (const double share : {0.0, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0})
        QTest::newRow(qPrintable(u"at %1%"_qs.arg(share * 100))) << share;
}

void TestCrash::killedBatchLeavesOldOrNew()
{
    QFETCH(double, share);
    const QString out = path(u"out"_qs);
    QDir(out).removeRecursively();
    copyFiles(path(u"old"_qs), out);
    const QStringList before = treeOf(m_tmp.path(), u"out"_qs);

    QProcess process;
    velmora::test::startCli(process, batchArgs(u"new.txt"_qs, u"out"_qs));
    QVERIFY(process.waitForStarted());
    QThread::msleep(qint64(share * double(m_runMs)));
    process.kill(); // SIGKILL, or TerminateProcess on Windows: no chance to clean up
    QVERIFY(process.waitForFinished());

    // A run's temporaries, and its lock file.
    static const QRegularExpression temporary(
        u"^\\.velmora-[0-9a-f]{32}(-[0-9]+\\.tmp|\\.lock)$"_qs);
    qsizetype fresh = 0;
    for (const auto &[name, bytes] : fileBytesIn(out)) {
        if (temporary.match(name).hasMatch())
            continue; // a crash may leave these; they never look like a picture
        QVERIFY2(m_old.count(name) == 1, qPrintable(name));
        QVERIFY2(decodesFully(bytes), qPrintable(name));
        const bool isNew = bytes == m_new[name];
        QVERIFY2(isNew || bytes == m_old[name], qPrintable(name));
        fresh += isNew;
    }
    for (const auto &[name, bytes] : m_old)
        QVERIFY2(QFileInfo::exists(QDir(out).filePath(name)), qPrintable(name));
    QCOMPARE(treeOf(m_tmp.path(), u"out"_qs), before);
    qInfo("%lld of %d pictures new", qlonglong(fresh), Pictures);
}

void TestCrash::nextBatchClearsTemporaries()
{
    // Whatever the kills left, a whole run then replaces every picture and the leftovers: the
    // temporaries of every run whose lock is free, their lock files with them.
    const QString out = path(u"out"_qs);
    QVERIFY(QDir().mkpath(out));
    const QString ended = u"0123456789abcdef0123456789abcdef"_qs;
    QVERIFY(writeBytes(QDir(out).filePath(u".velmora-%1-1.tmp"_qs.arg(ended)), "partial"));
    QVERIFY(writeBytes(QDir(out).filePath(u".velmora-%1.lock"_qs.arg(ended)), {}));

    QCOMPARE(runCli(batchArgs(u"new.txt"_qs, u"out"_qs)).exitCode, 0);
    QVERIFY(fileBytesIn(out) == m_new);
}

void TestCrash::firstProcessOfAContainer()
{
    // In a container the first process has the same id every time: a run there after a crash
    // meets temporaries named by its own process id, and every picture must still be written.
#ifdef Q_OS_WIN
    QSKIP("Needs Linux's process id namespaces (unshare).");
#endif
    const QString unshare = QStandardPaths::findExecutable(u"unshare"_qs);
    if (unshare.isEmpty())
        QSKIP("Needs unshare.");
    QProcess probe;
    probe.start(unshare, {u"-fp"_qs, u"--mount-proc"_qs, u"true"_qs});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP("This user may not make a process id namespace.");
    const QString out = path(u"container"_qs);
    QVERIFY(QDir().mkpath(out));
    std::map<QString, QByteArray> expected = m_new;
    for (int i = 0; i < 100; ++i) {
        const QString name = u".velmora-1-%1.tmp"_qs.arg(i);
        QVERIFY(writeBytes(QDir(out).filePath(name), "partial"));
        expected[name] = "partial"; // fresh: an old version's live run may still own it
    }

    QProcess process;
    process.start(unshare, QStringList{u"-fp"_qs, u"--mount-proc"_qs, velmora::test::cliProgram()} +
                               batchArgs(u"new.txt"_qs, u"container"_qs));
    QVERIFY(process.waitForStarted());
    const Run run = velmora::test::finish(process);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(fileBytesIn(out) == expected);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
