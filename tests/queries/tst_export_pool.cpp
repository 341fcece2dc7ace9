// ExportPool on its own: what it leaves when it is destroyed with work still queued, and what its
// caller may do while it is blocked at the bound on pending pictures.
#include "queries/export_pool.h"
#include "records/record_fields.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "storage/save_run.h"
#include "tests/support/files.h"
#include "tests/support/recording_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <map>
#include <stdexcept>

using namespace velmora;

namespace {

RecordFields fieldsOf(int i)
{
    return recordFieldsOf(
        uR"({"RecordID":%1,"Number":"13900000000","Message":"第 %1 条：用户编号：0308%1 地址：河西路","Time":"2026-11-03 09:15:22","SendState":"发送成功"})"_qs
            .arg(i));
}

QImage testTemplate()
{
    QImage templ(CanvasWidth, CanvasHeight, QImage::Format_RGB888);
    templ.fill(QColor(240, 244, 250));
    return templ;
}

QByteArray pictureOf(int i, const QImage &templ)
{
    return encodeJpeg(RenderSnapshot(fieldsOf(i), templ), SnapshotQuality);
}

using test::fileBytesIn;

// Picture i goes to name (i % names) + ".jpg"; the file left for each name is its last picture's.
std::map<QString, QByteArray> expectedFiles(int pictures, int names, const QImage &templ)
{
    std::map<QString, QByteArray> files;
    for (int i = std::max(0, pictures - names); i < pictures; ++i)
        files[u"%1.jpg"_qs.arg(i % names)] = pictureOf(i, templ);
    return files;
}

} // namespace

class TestExportPool : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWithWorkQueued_data();
    void destroyedWithWorkQueued();
    void blockedAtPendingLimitWhileIdleRuns();
    void exceptionBeforeStaging_data();
    void exceptionBeforeStaging();
    void submitBlocksAtTheSaversBound();
    void firstFailureIsTheFirstSubmitted();
};

void TestExportPool::destroyedWithWorkQueued_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("names");

    QTest::newRow("in the caller's thread") << 1 << 30 << 7;
    QTest::newRow("four workers, names repeated") << 4 << 60 << 7;
    QTest::newRow("more workers than pictures") << 16 << 10 << 10;
    QTest::newRow("one name for every picture") << 4 << 60 << 1;
}

void TestExportPool::destroyedWithWorkQueued()
{
    QFETCH(int, jobs);
    QFETCH(int, pictures);
    QFETCH(int, names);
    QTemporaryDir dir;
    const QImage templ = testTemplate();

    {
        ExportPool pool(templ, jobs);
        for (int i = 0; i < pictures; ++i)
            pool.submit(i, fieldsOf(i), dir.filePath(u"%1.jpg"_qs.arg(i % names)), {});
        // Destroyed without finish(): the queued pictures are still rendered and saved, durably.
    }

    // Every name holds its last picture, and no temporary is left behind.
    QVERIFY(fileBytesIn(dir.path()) == expectedFiles(pictures, names, templ));
}

void TestExportPool::blockedAtPendingLimitWhileIdleRuns()
{
    // Far more pictures than the pool lets wait, on two workers: submit() blocks for a while, and
    // the caller's idle call, run meanwhile, may ask the pool for the latest canvas.
    constexpr int Pictures = 700;
    constexpr int Names = 5;
    QTemporaryDir dir;
    const QImage templ = testTemplate();
    ExportPool pool(templ, 2);
    qsizetype idleCalls = 0;
    QImage shown;
    const auto idle = [&] {
        ++idleCalls;
        if (QImage canvas = pool.takeLatestCanvas(); !canvas.isNull())
            shown = canvas;
    };

    for (int i = 0; i < Pictures; ++i)
        pool.submit(i, fieldsOf(i), dir.filePath(u"%1.jpg"_qs.arg(i % Names)), idle);
    const qsizetype whileSubmitting = idleCalls;
    pool.finish(idle);

    QVERIFY(whileSubmitting > 0);
    QVERIFY(!shown.isNull());
    QCOMPARE(pool.failureCount(), 0);
    // The pool's run holds its lock file until the pool is gone; no temporary is left.
    std::map<QString, QByteArray> files = fileBytesIn(dir.path());
    QCOMPARE(std::erase_if(files,
                           [](const auto &file) {
                               return SaveRun::isRunFileName(file.first) &&
                                      file.first.endsWith(u".lock");
                           }),
             size_t(1));
    QVERIFY(files == expectedFiles(Pictures, Names, templ));
    // What the caller shows last is the last picture.
    if (QImage last = pool.takeLatestCanvas(); !last.isNull())
        shown = last;
    QCOMPARE(shown, RenderSnapshot(fieldsOf(Pictures - 1), templ));
}

void TestExportPool::exceptionBeforeStaging_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("standard"); // a std::exception, with a text; else anything else

    QTest::newRow("a standard exception on a worker") << 4 << true;
    QTest::newRow("another exception on a worker") << 4 << false;
    QTest::newRow("a standard exception in the caller's thread") << 1 << true;
    QTest::newRow("another exception in the caller's thread") << 1 << false;
}

void TestExportPool::exceptionBeforeStaging()
{
    // One picture's encoding throws, between its save's announcement and its staging: the batch
    // ends (no save waits for ever), that picture is reported as not written, every other one is.
    QFETCH(int, jobs);
    QFETCH(bool, standard);
    constexpr int Pictures = 12;
    QTemporaryDir dir;
    const QImage templ = testTemplate();
    std::atomic<int> calls{0};
    ExportPool::Failure failure;
    {
        ExportPool pool(templ, jobs, [&](const QImage &canvas, QString *error) {
            if (++calls == 5) {
                if (standard)
                    throw std::runtime_error("encoder gave up");
                throw 5;
            }
            return encodeJpeg(canvas, SnapshotQuality, error);
        });
        for (int i = 0; i < Pictures; ++i)
            pool.submit(i, fieldsOf(i), dir.filePath(u"%1.jpg"_qs.arg(i)), {});
        pool.finish({});
        QCOMPARE(pool.failureCount(), 1);
        failure = pool.firstFailure();
    }

    QVERIFY(failure.order >= 0);
    QVERIFY2(failure.reason.contains(standard ? u"encoder gave up"_qs : u"中断"_qs),
             qPrintable(failure.reason));
    std::map<QString, QByteArray> expected = expectedFiles(Pictures, Pictures, templ);
    expected.erase(QFileInfo(failure.path).fileName());
    QVERIFY(fileBytesIn(dir.path()) == expected);
}

void TestExportPool::submitBlocksAtTheSaversBound()
{
    // The saver's syncs wait: every staged picture stays in the saver. submit() lets it hold
    // WaitingLimit of them and then blocks, calling the caller's idle, until there is room.
    QTemporaryDir dir;
    const QImage templ = testTemplate();
    test::RecordingCalls calls;
    calls.closeSyncGate();
    GroupSaver::Options store;
    store.calls = &calls;
    qsizetype heldWhenBlocked = -1;
    bool open = false;
    const auto idle = [&] {
        if (open)
            return;
        heldWhenBlocked = calls.count(u"write "_qs);
        open = true;
        calls.openSyncGate();
    };
    const auto encode = [](const QImage &, QString *) { return QByteArray("picture"); };
    constexpr int Pictures = int(GroupSaver::WaitingLimit) + 40;
    qsizetype submittedWhenBlocked = -1;
    {
        ExportPool pool(templ, 1, encode, store);
        for (int i = 0; i < Pictures; ++i) {
            pool.submit(i, fieldsOf(i), dir.filePath(u"%1.jpg"_qs.arg(i)), [&] {
                if (!open)
                    submittedWhenBlocked = i;
                idle();
            });
        }
        pool.finish(idle);
        QCOMPARE(pool.failureCount(), 0);
    }
    QCOMPARE(heldWhenBlocked, GroupSaver::WaitingLimit);
    QCOMPARE(submittedWhenBlocked, GroupSaver::WaitingLimit);
    QCOMPARE(calls.count(u"rename "_qs), Pictures);
}

void TestExportPool::firstFailureIsTheFirstSubmitted()
{
    // Picture 0's file is held until the saver gives up; picture 1's sync fails at once, so its
    // failure is reported first. The first failure is still picture 0's, and the list is by order.
    QTemporaryDir dir;
    const QImage templ = testTemplate();
    test::RecordingCalls calls;
    calls.hold(u"0.jpg"_qs);
    calls.failSync(u"1.jpg"_qs, u"disk gone"_qs);
    GroupSaver::Options store;
    store.calls = &calls;
    store.held.first = std::chrono::milliseconds(1);
    store.held.longest = std::chrono::milliseconds(4);
    store.held.limit = std::chrono::milliseconds(30);
    const auto encode = [](const QImage &, QString *) { return QByteArray("picture"); };
    ExportPool pool(templ, 1, encode, store);
    for (int i = 0; i < 3; ++i)
        pool.submit(i, fieldsOf(i), dir.filePath(u"%1.jpg"_qs.arg(i)), {});
    pool.finish({});

    QCOMPARE(pool.failureCount(), 2);
    QCOMPARE(pool.firstFailure().order, 0);
    QCOMPARE(pool.firstFailure().path, dir.filePath(u"0.jpg"_qs));
    QList<qsizetype> orders;
    for (const ExportPool::Failure &failure : pool.failures())
        orders.append(failure.order);
    QCOMPARE(orders, (QList<qsizetype>{0, 1}));
    QVERIFY2(pool.failures().at(1).reason.contains(u"disk gone"_qs),
             qPrintable(pool.failures().at(1).reason));
}

QTEST_MAIN(TestExportPool)
#include "tst_export_pool.moc"
