// The durable group saver: the order of one name's saves, what a failure reports, and what it
// leaves in the folder.
#include "storage/group_saver.h"
#include "storage/system_reason.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

using namespace velmora;

namespace {

// In a row's stage order: a barrier (see lastAnnouncedSaveStays).
constexpr int Barrier = -1;

struct Reported
{
    QString path;
    QString error;
};

// Collects what a saver reports, from its thread.
class Reports
{
public:
    GroupSaver::Reporter reporter()
    {
        return [this](const GroupSaver::Result &result) {
            std::lock_guard lock(m_mutex);
            m_byOrder[result.order] = {result.path, result.error};
        };
    }
    std::map<qsizetype, Reported> byOrder() const
    {
        std::lock_guard lock(m_mutex);
        return m_byOrder;
    }

private:
    mutable std::mutex m_mutex;
    std::map<qsizetype, Reported> m_byOrder;
};

using test::writeBytes;

// "name:content" for every plain file in dir, hidden ones included, sorted by name.
QStringList contentsOf(const QString &dir)
{
    QStringList files;
    for (const QString &name :
         QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        QFile file(QDir(dir).filePath(name));
        files.append(
            name + u':' +
            (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : u"?"_qs));
    }
    return files;
}

} // namespace

class TestGroupSaver : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_tmp.emplace();
        QVERIFY(m_tmp->isValid());
    }

    void lastAnnouncedSaveStays_data();
    void lastAnnouncedSaveStays();
    void failureGivesPathAndReason_data();
    void failureGivesPathAndReason();
    void temporaryHiddenPictureNot();
    void saveDroppedUnstagedIsAbandoned();

private:
    std::optional<QTemporaryDir> m_tmp;
};

void TestGroupSaver::lastAnnouncedSaveStays_data()
{
    QTest::addColumn<QStringList>("saves");     // "name:content", in announcement order
    QTest::addColumn<QList<int>>("stageOrder"); // the saves' indexes as they are staged
    QTest::addColumn<QList<int>>("abandoned");  // abandoned instead of staged
    QTest::addColumn<QStringList>("files");     // what the folder holds at the end
    QTest::addColumn<QList<int>>("failed");     // the saves reported as not written

    QTest::newRow("one name staged backwards: the last announced stays")
        << QStringList{u"a.jpg:1"_qs, u"a.jpg:2"_qs, u"a.jpg:3"_qs} << QList<int>{2, 1, 0}
        << QList<int>{} << QStringList{u"a.jpg:3"_qs} << QList<int>{};
    QTest::newRow("two names interleaved and staged out of order")
        << QStringList{u"a.jpg:1"_qs, u"b.jpg:1"_qs, u"a.jpg:2"_qs, u"b.jpg:2"_qs}
        << QList<int>{3, 0, 2, 1} << QList<int>{} << QStringList{u"a.jpg:2"_qs, u"b.jpg:2"_qs}
        << QList<int>{};
    QTest::newRow("one name staged backwards, each in a group of its own")
        << QStringList{u"a.jpg:1"_qs, u"a.jpg:2"_qs, u"a.jpg:3"_qs}
        << QList<int>{2, Barrier, 1, Barrier, 0} << QList<int>{} << QStringList{u"a.jpg:3"_qs}
        << QList<int>{};
    QTest::newRow("an earlier save still to come holds back only its own name")
        << QStringList{u"a.jpg:1"_qs, u"b.jpg:1"_qs, u"a.jpg:2"_qs} << QList<int>{2, 1, Barrier, 0}
        << QList<int>{} << QStringList{u"a.jpg:2"_qs, u"b.jpg:1"_qs} << QList<int>{};
    QTest::newRow("last save abandoned: the one before stays")
        << QStringList{u"a.jpg:1"_qs, u"a.jpg:2"_qs} << QList<int>{1, 0} << QList<int>{1}
        << QStringList{u"a.jpg:1"_qs} << QList<int>{1};
    QTest::newRow("first save abandoned: the later one is written")
        << QStringList{u"a.jpg:1"_qs, u"a.jpg:2"_qs} << QList<int>{1, 0} << QList<int>{0}
        << QStringList{u"a.jpg:2"_qs} << QList<int>{0};
    QTest::newRow("names differing in case are two files where case counts")
        << QStringList{u"A.jpg:1"_qs, u"a.jpg:2"_qs} << QList<int>{1, 0} << QList<int>{}
        << QStringList{u"A.jpg:1"_qs, u"a.jpg:2"_qs} << QList<int>{};
    QTest::newRow("an existing file is replaced")
        << QStringList{u"old.jpg:new"_qs} << QList<int>{0} << QList<int>{}
        << QStringList{u"old.jpg:new"_qs} << QList<int>{};
}

void TestGroupSaver::lastAnnouncedSaveStays()
{
    QFETCH(QStringList, saves);
    QFETCH(QList<int>, stageOrder);
    QFETCH(QList<int>, abandoned);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, failed);
    const QString dir = m_tmp->path();
    QVERIFY(writeBytes(QDir(dir).filePath(u"old.jpg"_qs), "old"));
    if (saves.contains(u"A.jpg:1"_qs) && QFile::exists(QDir(dir).filePath(u"OLD.jpg"_qs)))
        QSKIP("this file system folds case");

    // A barrier is a save of a name of its own, waited for until it is reported: what is ready
    // before it has been committed in its group or an earlier one.
    const qsizetype barriers = stageOrder.count(Barrier);
    Reports reports;
    {
        GroupSaver saver(reports.reporter());
        std::vector<GroupSaver::Pending> slotOf;
        for (qsizetype i = 0; i < saves.size(); ++i)
            slotOf.push_back(saver.announce(i, QDir(dir).filePath(saves[i].section(u':', 0, 0))));
        for (qsizetype b = 0; b < barriers; ++b)
            slotOf.push_back(
                saver.announce(saves.size() + b, QDir(dir).filePath(u"barrier%1.jpg"_qs.arg(b))));
        qsizetype nextBarrier = saves.size();
        for (const int i : stageOrder) {
            if (i == Barrier) {
                const qsizetype order = nextBarrier++;
                slotOf[size_t(order)].stage("b");
                saver.flush();
                QTRY_VERIFY(reports.byOrder().count(order) == 1);
            } else if (abandoned.contains(i)) {
                slotOf[size_t(i)].abandon(u"given up"_qs);
            } else {
                slotOf[size_t(i)].stage(saves[i].section(u':', 1).toUtf8());
            }
        }
    }

    QStringList expected = files;
    if (!expected.contains(u"old.jpg:new"_qs))
        expected.append(u"old.jpg:old"_qs);
    for (qsizetype b = 0; b < barriers; ++b)
        expected.append(u"barrier%1.jpg:b"_qs.arg(b));
    expected.sort();
    QCOMPARE(contentsOf(dir), expected);
    const std::map<qsizetype, Reported> reported = reports.byOrder();
    QCOMPARE(qsizetype(reported.size()), saves.size() + barriers);
    for (const auto &[order, result] : reported) {
        if (order >= saves.size()) {
            QCOMPARE(result.error, QString());
            continue;
        }
        QCOMPARE(result.path, QDir(dir).filePath(saves[order].section(u':', 0, 0)));
        QVERIFY2(result.error.isEmpty() != failed.contains(int(order)), qPrintable(result.error));
        if (!result.error.isEmpty())
            QVERIFY2(result.error.contains(u"given up"), qPrintable(result.error));
    }
}

void TestGroupSaver::failureGivesPathAndReason_data()
{
    QTest::addColumn<QStringList>("names"); // in announcement order, under the test's folder
    QTest::addColumn<QStringList>("files"); // the plain files the test's folder holds at the end
    QTest::addColumn<QList<int>>("failed");
    QTest::addColumn<QString>("reason"); // what each failure's error holds besides the path

    // Windows words these reasons its own way; there the path is checked alone.
    const auto systemReason = [](int error) {
#ifdef Q_OS_WIN
        Q_UNUSED(error);
        return QString();
#else
        return velmora::systemReason(error);
#endif
    };

    // A folder stands where "taken.jpg" should go: no rename can replace it.
    QTest::newRow("folder missing")
        << QStringList{u"missing/a.jpg"_qs, u"b.jpg"_qs} << QStringList{u"b.jpg"_qs}
        << QList<int>{0} << systemReason(ENOENT);
    QTest::newRow("a folder in the picture's place; the others are written")
        << QStringList{u"a.jpg"_qs, u"taken.jpg"_qs, u"b.jpg"_qs}
        << QStringList{u"a.jpg"_qs, u"b.jpg"_qs} << QList<int>{1} << systemReason(EISDIR);
    QTest::newRow("a save replaced by a later one that fails reports the later's failure")
        << QStringList{u"taken.jpg"_qs, u"a.jpg"_qs, u"taken.jpg"_qs} << QStringList{u"a.jpg"_qs}
        << QList<int>{0, 2} << systemReason(EISDIR);
}

void TestGroupSaver::failureGivesPathAndReason()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, failed);
    QFETCH(QString, reason);
    const QDir dir(m_tmp->path());
    QVERIFY(dir.mkpath(u"taken.jpg/inside"_qs));

    Reports reports;
    {
        GroupSaver saver(reports.reporter());
        std::vector<GroupSaver::Pending> slotOf;
        for (qsizetype i = 0; i < names.size(); ++i)
            slotOf.push_back(saver.announce(i, dir.filePath(names[i])));
        for (qsizetype i = 0; i < names.size(); ++i)
            slotOf[size_t(i)].stage("picture");
    }

    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), files);
    QVERIFY(QFileInfo(dir.filePath(u"taken.jpg/inside"_qs)).isDir());
    for (const auto &[order, result] : reports.byOrder()) {
        if (!failed.contains(int(order))) {
            QCOMPARE(result.error, QString());
            continue;
        }
        // The path comes with the result; the reason alone does not say it a second time.
        QCOMPARE(result.path, dir.filePath(names[order]));
        QVERIFY2(!result.error.contains(names[order]), qPrintable(result.error));
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    }
}

void TestGroupSaver::temporaryHiddenPictureNot()
{
    // The second save of a name waits as a temporary until the first is staged.
    const QDir dir(m_tmp->path());
    const QString picture = dir.filePath(u"a.jpg"_qs);
    Reports reports;
    {
        GroupSaver saver(reports.reporter());
        GroupSaver::Pending first = saver.announce(0, picture);
        GroupSaver::Pending second = saver.announce(1, picture);
        second.stage("2");
        // The temporary, and the run's lock file.
        const QStringList waiting = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(waiting.size(), 2);
        for (const QString &name : waiting) {
            QVERIFY2(SaveRun::isRunFileName(name), qPrintable(name));
            QVERIFY(!name.endsWith(u".jpg"_qs));
            QVERIFY(QFileInfo(dir.filePath(name)).isHidden());
        }
        first.stage("1");
    }
    QCOMPARE(contentsOf(dir.path()), QStringList{u"a.jpg:2"_qs});
    QVERIFY(!QFileInfo(picture).isHidden());
    QCOMPARE(reports.byOrder().size(), size_t(2));
}

void TestGroupSaver::saveDroppedUnstagedIsAbandoned()
{
    // An exception between a save's announcement and its staging: the saver still ends, the save
    // is reported as not written, and the later save of its name is written.
    const QDir dir(m_tmp->path());
    const QString picture = dir.filePath(u"a.jpg"_qs);
    Reports reports;
    {
        GroupSaver saver(reports.reporter());
        try {
            GroupSaver::Pending first = saver.announce(0, picture);
            throw std::runtime_error("before staging");
        } catch (const std::runtime_error &) {
        }
        saver.announce(1, picture).stage("2");
    }
    QCOMPARE(contentsOf(dir.path()), QStringList{u"a.jpg:2"_qs});
    const std::map<qsizetype, Reported> reported = reports.byOrder();
    QCOMPARE(reported.size(), size_t(2));
    QVERIFY(!reported.at(0).error.isEmpty());
    QCOMPARE(reported.at(1).error, QString());
}

QTEST_GUILESS_MAIN(TestGroupSaver)
#include "tst_group_saver.moc"
