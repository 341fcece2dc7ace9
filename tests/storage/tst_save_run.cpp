// A run's files: which leftovers the first save into a folder removes, and that a live run's
// files in the same folder are never touched, by this process or another.
#include "storage/group_saver.h"
#include "storage/save_run.h"
#include "storage/system_calls.h"
#include "tests/support/files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>
#include <string>

using namespace velmora;

namespace {

using test::fileBytesIn;
using test::writeBytes;

const QString Ended = u"0123456789abcdef0123456789abcdef"_qs;
const QString Alive = u"fedcba9876543210fedcba9876543210"_qs;

// Which owner a row's file has: its run's lock file is there and free, held, or not there.
enum class Owner { Ended, Alive, NoLockFile };

bool setAge(const QString &path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

// The second process of liveRunInAnotherProcess(): saves twice to "a.jpg" in folder, the second
// staged first, so its temporary waits for the first; says "ready" and stages the first once a
// line comes on its input.
int holdRun(const QString &folder)
{
    GroupSaver saver([](const GroupSaver::Result &) {});
    const QString path = QDir(folder).filePath(u"a.jpg"_qs);
    GroupSaver::Pending first = saver.announce(0, path);
    GroupSaver::Pending second = saver.announce(1, path);
    second.stage("second");
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    first.stage("first");
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Owner)

class TestSaveRun : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyWhatEndedRunsLeft_data();
    void removesOnlyWhatEndedRunsLeft();
    void liveRunInAnotherProcess_data();
    void liveRunInAnotherProcess();
};

void TestSaveRun::removesOnlyWhatEndedRunsLeft_data()
{
    QTest::addColumn<QString>("name");  // a leftover, in a folder of its own
    QTest::addColumn<QString>("token"); // its run's, whose lock file stands as owner says
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<int>("ageMinutes"); // how long ago it was last written
    QTest::addColumn<bool>("removed");

    const QString ended = u".velmora-%1-7.tmp"_qs.arg(Ended);
    const QString alive = u".velmora-%1-7.tmp"_qs.arg(Alive);
    QTest::newRow("an ended run's temporary") << ended << Ended << Owner::Ended << 0 << true;
    QTest::newRow("a live run's temporary") << alive << Alive << Owner::Alive << 0 << false;
    QTest::newRow("a live run's temporary, however old")
        << alive << Alive << Owner::Alive << 600 << false;
    QTest::newRow("no lock file, fresh") << ended << Ended << Owner::NoLockFile << 5 << false;
    QTest::newRow("no lock file, over an hour old")
        << ended << Ended << Owner::NoLockFile << 61 << true;
    QTest::newRow("an ended run's lock file alone")
        << u".velmora-%1.lock"_qs.arg(Ended) << Ended << Owner::NoLockFile << 0 << true;
    // The version before named temporaries by a process id (a container's first process has the
    // same one every time) and took no lock: only their age tells.
    QTest::newRow("a process id's temporary, fresh")
        << u".velmora-1-7.tmp"_qs << QString() << Owner::NoLockFile << 5 << false;
    QTest::newRow("a process id's temporary, over an hour old")
        << u".velmora-1-7.tmp"_qs << QString() << Owner::NoLockFile << 61 << true;
    // Not ours, however old and whatever lock stands beside them.
    const auto notOurs = [](const char *row, const QString &name) {
        QTest::newRow(row) << name << Ended << Owner::Ended << 600 << false;
    };
    notOurs("a picture named like a temporary", u".velmora-%1-7.tmp.jpg"_qs.arg(Ended));
    notOurs("not hidden", u"velmora-%1-7.tmp"_qs.arg(Ended));
    notOurs("token in capitals", u".velmora-%1-7.tmp"_qs.arg(Ended.toUpper()));
    notOurs("token one short", u".velmora-%1-7.tmp"_qs.arg(Ended.left(31)));
    notOurs("no number", u".velmora-%1-.tmp"_qs.arg(Ended));
    notOurs("other letters in the number", u".velmora-%1-7x.tmp"_qs.arg(Ended));
    notOurs("longer extension", u".velmora-%1-7.tmpx"_qs.arg(Ended));
    notOurs("a number of 21 digits", u".velmora-%1-%2.tmp"_qs.arg(Ended, QString(21, u'7')));
    notOurs("a lock file with a number", u".velmora-%1-7.lock"_qs.arg(Ended));
    notOurs("a process id of 20 digits", u".velmora-%1-7.tmp"_qs.arg(QString(20, u'1')));
    notOurs("another program's temporary", u".other-%1-7.tmp"_qs.arg(Ended));
}

void TestSaveRun::removesOnlyWhatEndedRunsLeft()
{
    QFETCH(QString, name);
    QFETCH(QString, token);
    QFETCH(Owner, owner);
    QFETCH(int, ageMinutes);
    QFETCH(bool, removed);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(writeBytes(dir.filePath(name), "left"));
    QVERIFY(setAge(dir.filePath(name), qint64(ageMinutes) * 60));
    // Nothing but a plain file goes: a folder of such a name stays, as does what it holds.
    const QString folder = u".velmora-%1-8.tmp"_qs.arg(Ended);
    QVERIFY(dir.mkpath(folder + u"/inside"_qs));

    const QString lockPath = dir.filePath(u".velmora-%1.lock"_qs.arg(token));
    FileLock held; // the live run's lock, held here: a lock of its own all the same
    if (owner == Owner::Ended) {
        QVERIFY(writeBytes(lockPath, {}));
    } else if (owner == Owner::Alive) {
        QString reason;
        held = FileLock::create(lockPath, &reason);
        QVERIFY2(held.isValid(), qPrintable(reason));
    }

    {
        GroupSaver saver([](const GroupSaver::Result &) {});
        saver.announce(0, dir.filePath(u"0308001.jpg"_qs)).stage("picture");
    }

    QVERIFY(QFileInfo(dir.filePath(folder + u"/inside"_qs)).isDir());
    QStringList left;
    for (const auto &[file, bytes] : fileBytesIn(dir.path()))
        left.append(file);
    QStringList expected{u"0308001.jpg"_qs};
    if (!removed)
        expected.append(name);
    if (owner == Owner::Alive) // an ended run's lock file goes, whatever else stays
        expected.append(QFileInfo(lockPath).fileName());
    expected.sort();
    QCOMPARE(left, expected);
}

void TestSaveRun::liveRunInAnotherProcess_data()
{
    QTest::addColumn<bool>("killed"); // the other process is killed before this one saves

    QTest::newRow("alive: its temporary and lock file stay, its save completes") << false;
    QTest::newRow("killed: what it left is removed") << true;
}

void TestSaveRun::liveRunInAnotherProcess()
{
    QFETCH(bool, killed);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {u"--hold-run"_qs, dir.path()});
    QVERIFY(other.waitForStarted());
    QVERIFY(other.waitForReadyRead(60000));
    QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
    const std::map<QString, QByteArray> theirs = fileBytesIn(dir.path());
    QCOMPARE(qsizetype(theirs.size()), 2); // its temporary and its lock file
    if (killed) {
        other.kill();
        QVERIFY(other.waitForFinished());
    }

    {
        GroupSaver saver([](const GroupSaver::Result &) {});
        saver.announce(0, dir.filePath(u"b.jpg"_qs)).stage("ours");
    }

    std::map<QString, QByteArray> expected{{u"b.jpg"_qs, "ours"}};
    if (killed) {
        QVERIFY(fileBytesIn(dir.path()) == expected);
        return;
    }
    std::map<QString, QByteArray> withTheirs = theirs;
    withTheirs.insert(expected.begin(), expected.end());
    QVERIFY(fileBytesIn(dir.path()) == withTheirs);
    other.write("go\n");
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    expected[u"a.jpg"_qs] = "second";
    QVERIFY(fileBytesIn(dir.path()) == expected);
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--hold-run") {
        QCoreApplication app(argc, argv);
        return holdRun(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestSaveRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_run.moc"
