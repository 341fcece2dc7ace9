// velmora-cli's progress bar, drawn at the times a test's clock gives.
#include "cli/console_host.h"

#include <QTest>

#include <chrono>

namespace {

using velmora::ScanProgress;
using velmora::cli::ConsoleHost;
using namespace std::chrono_literals;

// One step of a scan: the line reported (or -1: the command waits) at a moment, in ms from the
// first.
struct Step
{
    qsizetype line;
    int atMs;
};

} // namespace

// QTest carries the steps from row to test as a QVariant. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Step>)

class TestConsoleHost : public QObject
{
    Q_OBJECT

private slots:
    void newestShownWhenDue_data();
    void newestShownWhenDue();
};

void TestConsoleHost::newestShownWhenDue_data()
{
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("lastBar");

    // Ten lines to a tenth of a percent: line 10 comes too soon after line 0 to be drawn.
    QTest::newRow("held back, drawn by a later line of its tenth")
        << qsizetype(10000) << QList<Step>{{0, 0}, {10, 1}, {11, 20}}
        << u"\r[----------------------------------------]   0% 12/10000"_qs;
    QTest::newRow("held back, drawn while the command waits")
        << qsizetype(1000) << QList<Step>{{0, 0}, {1, 1}, {-1, 20}}
        << u"\r[----------------------------------------]   0% 2/1000"_qs;
    QTest::newRow("not drawn before its time")
        << qsizetype(1000) << QList<Step>{{0, 0}, {1, 1}, {-1, 10}}
        << u"\r[----------------------------------------]   0% 1/1000"_qs;
    QTest::newRow("the last line fills the bar")
        << qsizetype(1000) << QList<Step>{{0, 0}, {500, 1}, {999, 2}}
        << u"\r[########################################] 100% 1000/1000"_qs;
    // Index 499 is the 500th line: 500/1000 fills 20 of the 40 cells.
    QTest::newRow("half way") << qsizetype(1000) << QList<Step>{{0, 0}, {499, 30}}
                              << u"\r[####################--------------------]  50% 500/1000"_qs;
}

void TestConsoleHost::newestShownWhenDue()
{
    QFETCH(qsizetype, lines);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, lastBar);

    const auto start = std::chrono::steady_clock::time_point() + 1h;
    auto now = start;
    QStringList written;
    // Both lambdas hold references: setting now moves the host's clock without sleeping, and each
    // text it writes lands in written.
    ConsoleHost host(
        {}, {}, {}, true, [&now] { return now; },
        [&written](const QString &text) { written.append(text); });
    ScanProgress progress{ScanProgress::Command::Batch, 0, lines - 1, 0, {}, false};
    for (const Step &step : steps) {
        now = start + std::chrono::milliseconds(step.atMs);
        if (step.line < 0) {
            host.refreshWhileWaiting();
            continue;
        }
        progress.index = step.line;
        progress.last = step.line == lines - 1;
        host.showProgress(progress);
    }
    // last() must not be called on an empty list; a failed QVERIFY returns before it.
    QVERIFY(!written.isEmpty());
    QCOMPARE(written.last(), lastBar);
}

QTEST_GUILESS_MAIN(TestConsoleHost)
#include "tst_console_host.moc"
