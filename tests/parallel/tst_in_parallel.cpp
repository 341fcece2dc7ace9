// Work spread over threads: each index once, on the threads asked for.
#include "parallel/in_parallel.h"

#include <QTest>

#include <atomic>
#include <vector>

using namespace velmora;

class TestInParallel : public QObject
{
    Q_OBJECT

private slots:
    void everyIndexOnce();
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

QTEST_GUILESS_MAIN(TestInParallel)
#include "tst_in_parallel.moc"
