// Work spread over threads: each index once, on the threads asked for; running out of memory
// told once all ran.
#include "parallel/in_parallel.h"

#include <QTest>

#include <atomic>
#include <new>
#include <vector>

using namespace velmora;

class TestInParallel : public QObject
{
    Q_OBJECT

private slots:
    void everyIndexOnce();
    void outOfMemoryThrownOnceAllRan();
};

void TestInParallel::everyIndexOnce()
{
    // Each index runs exactly once, whatever the threads; a worker's number lies below them.
    for (const int threads : {1, 3, 16}) {
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<bool> workerInRange{true};
        inParallel(1000, threads, [&](qsizetype i, int worker) {
            ++runs[size_t(i)];
            if (worker < 0 || worker >= threads)
                workerInRange = false;
        });
        for (const std::atomic<int> &count : runs)
            QCOMPARE(count.load(), 1);
        QVERIFY(workerInRange);
    }
}

void TestInParallel::outOfMemoryThrownOnceAllRan()
{
    // One run out of memory: every other index still runs, then the caller is told.
    std::vector<std::atomic<int>> runs(100);
    bool thrown = false;
    try {
        inParallelOrThrow(100, 4, [&](qsizetype i) {
            ++runs[size_t(i)];
            if (i == 7)
                throw std::bad_alloc();
        });
    } catch (const std::bad_alloc &) {
        thrown = true;
    }
    QVERIFY(thrown);
    for (const std::atomic<int> &count : runs)
        QCOMPARE(count.load(), 1);
}

QTEST_GUILESS_MAIN(TestInParallel)
#include "tst_in_parallel.moc"
