// What the store promises, seen through its system calls (a recording double over the real
// ones): the order that makes a save durable, the retries of a file another program holds, the
// recheck of a lock file, and the rules behind them as tables.
#include "storage/commit_plan.h"
#include "storage/file_lock.h"
#include "storage/group_saver.h"
#include "storage/held_queue.h"
#include "storage/held_waits.h"
#include "storage/path_order.h"
#include "storage/in_use_rule.h"
#include "storage/texts.h"
#include "tests/support/files.h"
#include "tests/support/recording_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <mutex>
#include <optional>

using namespace velmora;
using test::fileBytes;
using test::RecordingCalls;
using test::writeBytes;

Q_DECLARE_METATYPE(RenameRefusal)
Q_DECLARE_METATYPE(TargetKind)
Q_DECLARE_METATYPE(DeleteProbe)
Q_DECLARE_METATYPE(RefusalVerdict)

namespace {

// Waits of a millisecond or a few: the retries run their whole course within a test. The limit
// is far above them, so that a thread of the saver that a loaded machine stops for a while still
// sees the order the tests check (a held save tried more than once, the others reported first).
HeldWaits quickWaits(std::chrono::milliseconds limit = std::chrono::milliseconds(300))
{
    HeldWaits waits;
    waits.first = std::chrono::milliseconds(1);
    waits.longest = std::chrono::milliseconds(4);
    waits.limit = limit;
    return waits;
}

GroupSaver::Options through(RecordingCalls &calls, HeldWaits waits = quickWaits(),
                            GroupSaver::Sync sync = GroupSaver::Sync::FileData)
{
    GroupSaver::Options options;
    options.calls = &calls;
    options.held = waits;
    options.sync = sync;
    return options;
}

// A saver's reports as lines of the double's log, "report NAME" or "report NAME failed: REASON",
// so they stand in order among the calls.
GroupSaver::Reporter noting(RecordingCalls &calls)
{
    return [&calls](const GroupSaver::Result &result) {
        calls.note(u"report "_qs + QFileInfo(result.path).fileName() +
                   (result.error.isEmpty() ? QString() : u" failed: "_qs + result.error));
    };
}

qsizetype indexOf(const QStringList &log, const QString &line, qsizetype from = 0)
{
    for (qsizetype i = from; i < log.size(); ++i) {
        if (log[i] == line)
            return i;
    }
    return -1;
}

// The save reported written as name, whose file is in folder: its temporary's data was synced
// (or the whole file system) before its rename, the folder was synced after the rename, and both
// before the report. An empty text when so, else what is out of order.
QString durableOrderFault(const QStringList &log, const QString &name, const QString &folder)
{
    const qsizetype report = indexOf(log, u"report "_qs + name);
    if (report < 0)
        return u"not reported written: "_qs + name;
    qsizetype rename = -1;
    QString temporary;
    for (qsizetype i = report - 1; i >= 0 && rename < 0; --i) {
        if (log[i].startsWith(u"rename ") && log[i].endsWith(u'>' + name)) {
            rename = i;
            temporary = log[i].mid(7).section(u'>', 0, 0);
        }
    }
    if (rename < 0)
        return u"reported before its rename: "_qs + name;
    const qsizetype data = indexOf(log, u"data "_qs + temporary);
    const qsizetype whole = indexOf(log, u"filesystem "_qs + folder);
    if (!(data >= 0 && data < rename) && !(whole >= 0 && whole < rename))
        return u"renamed before its data was synced: "_qs + name;
    const qsizetype folderSync = indexOf(log, u"folder "_qs + folder, rename);
    if (folderSync < 0 || folderSync > report)
        return u"reported before its folder was synced after the rename: "_qs + name;
    return {};
}

} // namespace

class TestStoreCalls : public QObject
{
    Q_OBJECT

private slots:
    void durableOrder_data();
    void durableOrder();
    void heldFile_data();
    void heldFile();
    void renamesInAnnouncedOrder();
    void folderSyncFailure();
    void laterSaveTakesOverHeldOne();
    void lockFileRemovedBeforeItsLock_data();
    void lockFileRemovedBeforeItsLock();
    void inUseRule_data();
    void inUseRule();
    void commitPlan_data();
    void commitPlan();
    void pathOrder_data();
    void pathOrder();
    void heldQueueSchedule_data();
    void heldQueueSchedule();
};

void TestStoreCalls::durableOrder_data()
{
    QTest::addColumn<bool>("group");    // through a GroupSaver, else saveOne() for each
    QTest::addColumn<QString>("setup"); // what the folder holds before
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("folder"); // where the files are written (a link's target folder)
    QTest::addColumn<bool>("wholeFileSystem");

    const QStringList three{u"a.jpg"_qs, u"b.jpg"_qs, u"c.jpg"_qs};
    QTest::newRow("a group") << true << QString() << three << u"out"_qs << false;
    QTest::newRow("a group of one")
        << true << QString() << QStringList{u"a.jpg"_qs} << u"out"_qs << false;
    QTest::newRow("the query's save, alone")
        << false << QString() << QStringList{u"a.jpg"_qs} << u"out"_qs << false;
    QTest::newRow("a replaced file") << true << u"old"_qs << three << u"out"_qs << false;
    QTest::newRow("the query's save replacing a file")
        << false << u"old"_qs << QStringList{u"a.jpg"_qs} << u"out"_qs << false;
    QTest::newRow("a link: the folder of the file it leads to")
        << true << u"link"_qs << three << u"pictures"_qs << false;
    QTest::newRow("the query's save through a link")
        << false << u"link"_qs << QStringList{u"a.jpg"_qs} << u"pictures"_qs << false;
    QTest::newRow("a new folder") << true << u"new"_qs << three << u"new"_qs << false;
    QTest::newRow("the whole file system synced at once")
        << true << QString() << three << u"out"_qs << true;
}

void TestStoreCalls::durableOrder()
{
    QFETCH(bool, group);
    QFETCH(QString, setup);
    QFETCH(QStringList, names);
    QFETCH(QString, folder);
    QFETCH(bool, wholeFileSystem);
#ifdef Q_OS_WIN
    if (setup == u"link")
        QSKIP("Making a symbolic link on Windows takes a privilege a test does not have.");
    if (wholeFileSystem)
        QSKIP("Windows has no sync of a whole file system.");
#endif
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(dir.mkpath(u"out"_qs));
    QDir out(dir.filePath(u"out"_qs));
    if (setup == u"old") {
        for (const QString &name : names)
            QVERIFY(writeBytes(out.filePath(name), "old"));
    } else if (setup == u"link") {
        QVERIFY(dir.mkpath(u"pictures"_qs));
        for (const QString &name : names)
            QVERIFY(QFile::link(u"../pictures/"_qs + name, out.filePath(name)));
    } else if (setup == u"new") {
        QVERIFY(dir.mkpath(u"new"_qs));
        out = QDir(dir.filePath(u"new"_qs));
    }

    RecordingCalls calls;
    if (group) {
        GroupSaver saver(noting(calls), through(calls, quickWaits(),
                                                wholeFileSystem ? GroupSaver::Sync::FileSystem
                                                                : GroupSaver::Sync::FileData));
        for (qsizetype i = 0; i < names.size(); ++i)
            saver.announce(i, out.filePath(names[i])).stage(names[i].toUtf8());
    } else {
        for (const QString &name : names) {
            const GroupSaver::Result saved =
                GroupSaver::saveOne(out.filePath(name), name.toUtf8(), through(calls));
            noting(calls)(saved);
        }
    }

    const QStringList log = calls.log();
    for (const QString &name : names) {
        const QString fault = durableOrderFault(log, name, folder);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + u"\n"_qs + log.join(u'\n')));
        QCOMPARE(fileBytes(QDir(dir.filePath(folder)).filePath(name)), name.toUtf8());
    }
    if (setup == u"link") {
        for (const QString &name : names)
            QVERIFY(QFileInfo(out.filePath(name)).isSymbolicLink());
    }
}

void TestStoreCalls::renamesInAnnouncedOrder()
{
    // Saves of three paths, staged last first, as workers finish, while the saver commits an
    // earlier group: they form the next group together, which renames them in the order they
    // were announced.
    QTemporaryDir tmp;
    const QDir out(tmp.path());
    const QStringList names{u"first.jpg"_qs, u"a.jpg"_qs, u"b.jpg"_qs, u"c.jpg"_qs};
    RecordingCalls calls;
    {
        GroupSaver saver(noting(calls), through(calls));
        calls.closeSyncGate();
        saver.announce(0, out.filePath(names[0])).stage("first");
        saver.flush();
        QTRY_COMPARE(calls.syncsAtGate(), 1); // the first group is being committed
        std::vector<GroupSaver::Pending> pending;
        for (qsizetype i = 1; i < names.size(); ++i)
            pending.push_back(saver.announce(i, out.filePath(names[i])));
        for (auto save = pending.rbegin(); save != pending.rend(); ++save)
            save->stage("later");
        calls.openSyncGate();
    }
    QStringList renamed;
    for (const QString &line : calls.log()) {
        if (line.startsWith(u"rename "))
            renamed.append(line.section(u'>', 1));
    }
    QCOMPARE(renamed, names);
}

void TestStoreCalls::folderSyncFailure()
{
    // The folder's sync after the renames fails: each save of that folder is reported not
    // written (its file may be lost in a crash), not the first alone; another folder's are written.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(dir.mkpath(u"failing"_qs) && dir.mkpath(u"fine"_qs));
    const QString reason = u"the disk said no"_qs;
    RecordingCalls calls;
    calls.failFolderSync(u"failing"_qs, reason);
    std::map<QString, QString> reported; // folder/name -> error
    std::mutex reportedLock;
    {
        GroupSaver saver(
            [&](const GroupSaver::Result &result) {
                std::lock_guard lock(reportedLock);
                reported[QDir(tmp.path()).relativeFilePath(result.path)] = result.error;
            },
            through(calls));
        qsizetype order = 0;
        for (const QString &name :
             {u"failing/a.jpg"_qs, u"fine/b.jpg"_qs, u"failing/c.jpg"_qs, u"failing/d.jpg"_qs})
            saver.announce(order++, dir.filePath(name)).stage("x");
    }
    const QString failed = QString::fromUtf16(storage_texts::FolderSyncFailed).arg(reason);
    const std::map<QString, QString> expected{{u"failing/a.jpg"_qs, failed},
                                              {u"failing/c.jpg"_qs, failed},
                                              {u"failing/d.jpg"_qs, failed},
                                              {u"fine/b.jpg"_qs, QString()}};
    QCOMPARE(reported, expected);
}

void TestStoreCalls::heldFile_data()
{
    // Saves of a.jpg, b.jpg and c.jpg, each replacing an old file; the double answers for the
    // system as rows say.
    QTest::addColumn<bool>("group");          // else each by saveOne()
    QTest::addColumn<QStringList>("held");    // "name:times", times -1 for ever
    QTest::addColumn<QStringList>("refused"); // refused, but not as in use
    QTest::addColumn<QStringList>("failed");  // the names reported as not written
    QTest::addColumn<QString>("reason");      // what their reasons hold

    const QString heldTooLong = QString::fromUtf16(storage_texts::HeldTooLong).section(u'（', 1);
    const QString noPermission = QString::fromUtf16(storage_texts::NoPermissionToReplace);
    QTest::newRow("held twice: tried again, then written")
        << true << QStringList{u"b.jpg:2"_qs} << QStringList() << QStringList() << QString();
    QTest::newRow("the query's save held twice: tried again, then written")
        << false << QStringList{u"b.jpg:2"_qs} << QStringList() << QStringList() << QString();
    QTest::newRow("held past the limit: not written, its old file kept, the others written")
        << true << QStringList{u"b.jpg:-1"_qs} << QStringList() << QStringList{u"b.jpg"_qs}
        << heldTooLong.section(u'，', 0, 0);
    QTest::newRow("the query's save held past the limit")
        << false << QStringList{u"b.jpg:-1"_qs} << QStringList() << QStringList{u"b.jpg"_qs}
        << heldTooLong.section(u'，', 0, 0);
    QTest::newRow("two held past the limit: their waits overlap")
        << true << QStringList{u"a.jpg:-1"_qs, u"c.jpg:-1"_qs} << QStringList()
        << QStringList{u"a.jpg"_qs, u"c.jpg"_qs} << heldTooLong.section(u'，', 0, 0);
    QTest::newRow("refused by permissions: fails at once, tried once")
        << true << QStringList() << QStringList{u"b.jpg"_qs} << QStringList{u"b.jpg"_qs}
        << noPermission;
}

void TestStoreCalls::heldFile()
{
    QFETCH(bool, group);
    QFETCH(QStringList, held);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, failed);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QStringList names{u"a.jpg"_qs, u"b.jpg"_qs, u"c.jpg"_qs};
    for (const QString &name : names)
        QVERIFY(writeBytes(dir.filePath(name), "old"));
    RecordingCalls calls;
    QStringList heldNames;
    for (const QString &entry : held) {
        heldNames.append(entry.section(u':', 0, 0));
        calls.hold(heldNames.last(), entry.section(u':', 1).toInt());
    }
    for (const QString &name : refused)
        calls.refuse(name, QString::fromUtf16(storage_texts::NoPermissionToReplace));

    if (group) {
        GroupSaver saver(noting(calls), through(calls));
        for (qsizetype i = 0; i < names.size(); ++i)
            saver.announce(i, dir.filePath(names[i])).stage("new");
    } else {
        for (const QString &name : names)
            noting(calls)(GroupSaver::saveOne(dir.filePath(name), "new", through(calls)));
    }

    const QStringList log = calls.log();
    const auto attempts = [&log](const QString &name) {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (log[i].startsWith(u"rename ") && log[i].section(u' ', 1, 1).endsWith(u'>' + name))
                at.append(i);
        }
        return at;
    };
    for (const QString &name : names) {
        const bool written = !failed.contains(name);
        QCOMPARE(fileBytes(dir.filePath(name)), written ? QByteArray("new") : QByteArray("old"));
        const qsizetype report = indexOf(log, u"report "_qs + name);
        if (written) {
            QVERIFY2(report >= 0, qPrintable(log.join(u'\n')));
            const QString fault = durableOrderFault(log, name, dir.dirName());
            QVERIFY2(fault.isEmpty(), qPrintable(fault + u"\n"_qs + log.join(u'\n')));
        } else {
            qsizetype failure = -1;
            for (qsizetype i = 0; i < log.size() && failure < 0; ++i) {
                if (log[i].startsWith(u"report "_qs + name + u" failed: "_qs))
                    failure = i;
            }
            QVERIFY2(failure >= 0, qPrintable(log.join(u'\n')));
            QVERIFY2(log[failure].contains(reason), qPrintable(log[failure]));
        }
        const QList<qsizetype> tries = attempts(name);
        if (refused.contains(name))
            QCOMPARE(tries.size(), 1);
        else if (heldNames.contains(name))
            QVERIFY2(tries.size() >= (written ? 3 : 2), qPrintable(log.join(u'\n')));
        else
            QCOMPARE(tries.size(), 1);
    }
    if (group && heldNames.size() == 2) {
        // One wait does not follow the other: the second was tried again before the first gave up.
        const QList<qsizetype> first = attempts(heldNames[0]);
        const QList<qsizetype> second = attempts(heldNames[1]);
        QVERIFY2(second[1] < first.last(), qPrintable(log.join(u'\n')));
    }
    if (group && !heldNames.isEmpty()) {
        // The others go on meanwhile: reported before a held one is tried for the last time.
        for (const QString &name : names) {
            if (!heldNames.contains(name)) {
                QVERIFY2(indexOf(log, u"report "_qs + name) < attempts(heldNames[0]).last(),
                         qPrintable(log.join(u'\n')));
            }
        }
    }
    // Nothing left behind: no temporary, no lock file.
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), names);
}

void TestStoreCalls::laterSaveTakesOverHeldOne()
{
    // The first save of a.jpg is held; a later one of the same name, in a later group, takes its
    // place: the first is never renamed into place, and both are reported with the later's
    // outcome.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString picture = dir.filePath(u"a.jpg"_qs);
    QVERIFY(writeBytes(picture, "old"));
    RecordingCalls calls;
    calls.hold(u"a.jpg"_qs);
    {
        GroupSaver saver(noting(calls), through(calls, quickWaits(std::chrono::seconds(60))));
        saver.announce(0, picture).stage("first");
        saver.flush();
        QTRY_VERIFY(calls.count(u"rename "_qs) >= 2);
        GroupSaver::Pending second = saver.announce(1, picture);
        second.stage("second");
        saver.flush();
        QTRY_VERIFY(calls.count(u"remove "_qs) >= 1);
        calls.release(u"a.jpg"_qs);
    }
    const QStringList log = calls.log();
    QCOMPARE(fileBytes(picture), QByteArray("second"));
    QCOMPARE(log.count(u"report a.jpg"_qs), 2);
    // The first one's temporary was removed and never put in place; the second's was.
    QStringList temporaries;
    for (const QString &line : log) {
        if (line.startsWith(u"write "))
            temporaries.append(line.mid(6));
    }
    QCOMPARE(temporaries.size(), 2);
    QVERIFY2(log.contains(u"remove "_qs + temporaries[0]), qPrintable(log.join(u'\n')));
    QVERIFY2(!log.contains(u"rename "_qs + temporaries[0] + u">a.jpg"_qs),
             qPrintable(log.join(u'\n')));
    QVERIFY2(log.contains(u"rename "_qs + temporaries[1] + u">a.jpg"_qs),
             qPrintable(log.join(u'\n')));
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"a.jpg"_qs});
}

void TestStoreCalls::lockFileRemovedBeforeItsLock_data()
{
    QTest::addColumn<int>("removals"); // lock files removed between their creation and their lock
    QTest::addColumn<bool>("locked");

    QTest::newRow("removed once: made again and locked") << 1 << true;
    QTest::newRow("removed every time: no lock, and a reason") << 1000 << false;
}

void TestStoreCalls::lockFileRemovedBeforeItsLock()
{
    QFETCH(int, removals);
    QFETCH(bool, locked);
    QTemporaryDir tmp;
    const QString path = QDir(tmp.path()).filePath(u".velmora-test.lock"_qs);
    RecordingCalls calls;
    calls.removeLockFilesBeforeLocking(removals);
    QString reason;
    FileLock lock = FileLock::create(path, &reason, calls);
#ifdef Q_OS_WIN
    // Its maker's handle shares no deletion: no one removes it meanwhile, so there is nothing to
    // recheck; the lock is taken at once.
    QVERIFY2(lock.isValid(), qPrintable(reason));
    QCOMPARE(calls.count(u"lock-create "_qs), 1);
    Q_UNUSED(locked);
#else
    QCOMPARE(lock.isValid(), locked);
    if (!locked) {
        QVERIFY(!reason.isEmpty());
        return;
    }
    QCOMPARE(calls.count(u"lock-create "_qs), 2);
#endif
    // The lock is on the file that is there: another run cannot take it.
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!FileLock::tryTake(path).isValid());
    lock.removeFile();
    QVERIFY(!QFileInfo::exists(path));
}

void TestStoreCalls::inUseRule_data()
{
    QTest::addColumn<RenameRefusal>("refusal");
    QTest::addColumn<TargetKind>("target");
    QTest::addColumn<DeleteProbe>("probe");
    QTest::addColumn<RefusalVerdict>("verdict");

    using R = RenameRefusal;
    using T = TargetKind;
    using P = DeleteProbe;
    using V = RefusalVerdict;
    QTest::newRow("sharing violation")
        << R::SharingViolation << T::PlainFile << P::NotTried << V::InUse;
    QTest::newRow("lock violation") << R::LockViolation << T::PlainFile << P::NotTried << V::InUse;
    QTest::newRow("denied, and the delete probe meets a sharing violation: held")
        << R::AccessDenied << T::PlainFile << P::SharingViolation << V::InUse;
    QTest::newRow("denied, and the delete probe is denied too: permissions")
        << R::AccessDenied << T::PlainFile << P::AccessDenied << V::NoPermission;
    QTest::newRow("denied, and the probe opens it: let go meanwhile, tried again")
        << R::AccessDenied << T::PlainFile << P::Opened << V::InUse;
    QTest::newRow("denied, and the probe fails otherwise")
        << R::AccessDenied << T::PlainFile << P::Other << V::Failed;
    QTest::newRow("denied on a read-only file")
        << R::AccessDenied << T::ReadOnlyFile << P::NotTried << V::Failed;
    QTest::newRow("denied on a folder in the file's place")
        << R::AccessDenied << T::Folder << P::NotTried << V::Failed;
    QTest::newRow("denied where no file is: the folder's permissions, in the system's words")
        << R::AccessDenied << T::Missing << P::NotTried << V::Failed;
    QTest::newRow("another error") << R::Other << T::PlainFile << P::NotTried << V::Failed;
}

void TestStoreCalls::inUseRule()
{
    QFETCH(RenameRefusal, refusal);
    QFETCH(TargetKind, target);
    QFETCH(DeleteProbe, probe);
    QFETCH(RefusalVerdict, verdict);
    QCOMPARE(needsDeleteProbe(refusal, target), probe != DeleteProbe::NotTried);
    QCOMPARE(judgeRefusal(refusal, target, probe), verdict);
}

void TestStoreCalls::commitPlan_data()
{
    // Saves as "target" (staged), "-target" (failed before); held as folded keys.
    QTest::addColumn<QStringList>("saves");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QList<qsizetype>>("replacedBy");
    QTest::addColumn<QList<qsizetype>>("heldReplacedBy");

    QTest::newRow("different files: all committed")
        << QStringList{u"a"_qs, u"b"_qs} << QStringList() << QList<qsizetype>{-1, -1}
        << QList<qsizetype>{};
    QTest::newRow("one file three times: the last stays")
        << QStringList{u"a"_qs, u"a"_qs, u"b"_qs, u"a"_qs} << QStringList()
        << QList<qsizetype>{3, 3, -1, -1} << QList<qsizetype>{};
    QTest::newRow("a failed later save replaces nothing")
        << QStringList{u"a"_qs, u"-a"_qs} << QStringList() << QList<qsizetype>{-1, -1}
        << QList<qsizetype>{};
    QTest::newRow("names differing in case are two files")
        << QStringList{u"A"_qs, u"a"_qs} << QStringList() << QList<qsizetype>{-1, -1}
        << QList<qsizetype>{};
    QTest::newRow("a held save is replaced by the group's of its folded name")
        << QStringList{u"b"_qs, u"A"_qs} << QStringList{u"a"_qs, u"c"_qs}
        << QList<qsizetype>{-1, -1} << QList<qsizetype>{1, -1};
    QTest::newRow("a held save is not replaced by a failed one")
        << QStringList{u"-a"_qs} << QStringList{u"a"_qs} << QList<qsizetype>{-1}
        << QList<qsizetype>{-1};
}

void TestStoreCalls::commitPlan()
{
    QFETCH(QStringList, saves);
    QFETCH(QStringList, held);
    QFETCH(QList<qsizetype>, replacedBy);
    QFETCH(QList<qsizetype>, heldReplacedBy);
    std::vector<PlannedSave> group;
    for (const QString &save : saves) {
        const QString target = save.startsWith(u'-') ? save.mid(1) : save;
        group.push_back({target, target.toCaseFolded(), !save.startsWith(u'-')});
    }
    const CommitPlan plan = planCommit(group, std::vector<QString>(held.begin(), held.end()));
    QCOMPARE(QList<qsizetype>(plan.replacedBy.begin(), plan.replacedBy.end()), replacedBy);
    QCOMPARE(QList<qsizetype>(plan.heldReplacedBy.begin(), plan.heldReplacedBy.end()),
             heldReplacedBy);
}

void TestStoreCalls::pathOrder_data()
{
    // Saves announced with these keys, slots 0, 1, ...; resolved in the order given. After each
    // resolve, the slots that became ready.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<qsizetype>>("resolveOrder");
    QTest::addColumn<QStringList>("readyAfterEach"); // slots, space-separated

    QTest::newRow("different keys: each ready once resolved")
        << QStringList{u"a"_qs, u"b"_qs} << QList<qsizetype>{1, 0} << QStringList{u"1"_qs, u"0"_qs};
    QTest::newRow("one key resolved backwards: all at once, in order")
        << QStringList{u"a"_qs, u"a"_qs, u"a"_qs} << QList<qsizetype>{2, 1, 0}
        << QStringList{QString(), QString(), u"0 1 2"_qs};
    QTest::newRow("an earlier save to come holds back only its own key")
        << QStringList{u"a"_qs, u"b"_qs, u"a"_qs} << QList<qsizetype>{2, 1, 0}
        << QStringList{QString(), u"1"_qs, u"0 2"_qs};
}

void TestStoreCalls::pathOrder()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<qsizetype>, resolveOrder);
    QFETCH(QStringList, readyAfterEach);
    PathOrder order;
    for (qsizetype slot = 0; slot < keys.size(); ++slot)
        order.announce(slot, keys[slot]);
    for (qsizetype i = 0; i < resolveOrder.size(); ++i) {
        order.resolve(resolveOrder[i], keys[resolveOrder[i]]);
        QStringList ready;
        for (const qsizetype slot : order.take(100))
            ready.append(QString::number(slot));
        QCOMPARE(ready.join(u' '), readyAfterEach[i]);
    }
}

void TestStoreCalls::heldQueueSchedule_data()
{
    QTest::addColumn<int>("refusals");     // -1: for ever
    QTest::addColumn<QList<int>>("tries"); // ms after the first refusal, each try
    QTest::addColumn<bool>("written");

    // The waits double from 50 ms to 800 ms; the last try is at the limit, 5 s after the first
    // refusal.
    QTest::newRow("let go after three refusals") << 3 << QList<int>{50, 150, 350} << true;
    QTest::newRow("held for ever: tried until the limit, then failed")
        << -1 << QList<int>{50, 150, 350, 750, 1550, 2350, 3150, 3950, 4750, 5000} << false;
}

void TestStoreCalls::heldQueueSchedule()
{
    // The queue's own clock is the caller's: the whole schedule of the real waits is run at once,
    // against a double that refuses the rename as another program's open file does.
    QFETCH(int, refusals);
    QFETCH(QList<int>, tries);
    QFETCH(bool, written);
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    QVERIFY(writeBytes(dir.filePath(u"a.jpg"_qs), "old"));
    QVERIFY(writeBytes(dir.filePath(u"staged.tmp"_qs), "new"));
    RecordingCalls calls;
    calls.hold(u"a.jpg"_qs, refusals < 0 ? -1 : refusals - 1); // the first refusal is the hold's
    HeldQueue queue(calls, HeldWaits());
    SaveRecord save;
    save.path = save.target = dir.filePath(u"a.jpg"_qs);
    save.key = save.target.toCaseFolded();
    save.temporary = dir.filePath(u"staged.tmp"_qs);
    const HeldQueue::Clock::time_point start{};
    queue.hold(std::move(save), u"held"_qs, start);

    std::vector<SaveRecord> renamed, done;
    QList<int> seen;
    for (int ms = 0; ms <= 6000 && !queue.empty(); ++ms) {
        const auto now = start + std::chrono::milliseconds(ms);
        const bool due = queue.nextTry() <= now;
        queue.retryDue(now, renamed, done);
        if (due)
            seen.append(ms);
    }
    QCOMPARE(seen, tries);
    QVERIFY(queue.empty());
    QCOMPARE(renamed.size(), size_t(written ? 1 : 0));
    QCOMPARE(done.size(), size_t(written ? 0 : 1));
    QCOMPARE(fileBytes(dir.filePath(u"a.jpg"_qs)), written ? QByteArray("new") : QByteArray("old"));
    if (!written) {
        QVERIFY2(done.front().error.contains(u"5"_qs), qPrintable(done.front().error));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"staged.tmp"_qs)));
    }
}

QTEST_GUILESS_MAIN(TestStoreCalls)
#include "tst_store_calls.moc"
