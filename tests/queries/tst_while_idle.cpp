// whileIdle: work on a thread of its own while the caller's idle runs, its result or its
// exception handed back to the caller.
#include "queries/while_idle.h"

#include <QTest>

#include <atomic>
#include <stdexcept>

class TestWhileIdle : public QObject
{
    Q_OBJECT

private slots:
    void idleRunsWhileWorkWaits();
    void exceptionRethrown();
};

void TestWhileIdle::idleRunsWhileWorkWaits()
{
    // The work ends only once idle has run: it runs on another thread meanwhile.
    std::atomic<bool> idled{false};
    const int result = velmora::whileIdle(
        [&] {
            while (!idled.load())
                QThread::yieldCurrentThread();
            return 42;
        },
        [&] { idled.store(true); });
    QCOMPARE(result, 42);
}

void TestWhileIdle::exceptionRethrown()
{
    // What the work throws reaches the caller, as from a call on its own thread; it neither ends
    // the program on the work's thread nor is lost.
    bool caught = false;
    try {
        velmora::whileIdle([]() -> int { throw std::runtime_error("out of memory in the list"); },
                           {});
    } catch (const std::runtime_error &error) {
        caught = QByteArray(error.what()) == "out of memory in the list";
    }
    QVERIFY(caught);
}

QTEST_GUILESS_MAIN(TestWhileIdle)
#include "tst_while_idle.moc"
