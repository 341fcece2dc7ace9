// The batch's fast paths against the straightforward ones: the multi-pattern matcher against one
// containment test per line and entry, and the parallel export against one thread.
#include "queries/account_list.h"
#include "queries/queries.h"
#include "records/record_text.h"
#include "snapshot/renderer.h"
#include "tests/support/naive_matcher.h"
#include "tests/support/recording_host.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// A digit-heavy text: account numbers, their overlaps and near misses, signs, dots, exponents.
QString randomPiece(QRandomGenerator &random)
{
    static const QStringList pieces{u"0308"_qs, u"03"_qs, u"08"_qs, u"0"_qs, u"3"_qs, u"8"_qs,
                                    u"1"_qs,    u"."_qs,  u"e"_qs,  u"E"_qs, u"+"_qs, u"-"_qs,
                                    u" "_qs,    u"号"_qs, u"\n"_qs, u"\""_qs};
    QString text;
    const int count = random.bounded(1, 6);
    for (int i = 0; i < count; ++i)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

QMap<QString, QByteArray> filesIn(const QString &dir)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(dir).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

} // namespace

class TestFastBatch : public QObject
{
    Q_OBJECT

private slots:
    void matcherAgreesWithLoop_data();
    void matcherAgreesWithLoop();
    void parallelWritesSameFiles_data();
    void parallelWritesSameFiles();
};

void TestFastBatch::matcherAgreesWithLoop_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("entryCount");
    QTest::newRow("few entries") << 1u << 200 << 5;
    QTest::newRow("many entries, duplicates likely") << 2u << 300 << 400;
    QTest::newRow("long lines") << 3u << 20 << 60;
    QTest::newRow("no passing entry") << 4u << 50 << 0;
}

void TestFastBatch::matcherAgreesWithLoop()
{
    QFETCH(quint32, seed);
    QFETCH(int, lineCount);
    QFETCH(int, entryCount);
    QRandomGenerator random(seed);

    // Entries that end inside one another, and one that is another's prefix.
    QString list = entryCount > 0 ? u"用户编号\r\n0308\r\n80308\r\n030803\r\n1e0308\r\n"_qs
                                  : u"用户编号\r\n"_qs;
    QStringList earlier;
    for (int e = 0; e < entryCount; ++e) {
        QString entry = randomPiece(random) + u"0308"_qs + randomPiece(random);
        if (!earlier.isEmpty() && random.bounded(4) == 0)
            entry = earlier[random.bounded(int(earlier.size()))]; // a duplicate
        earlier.append(entry);
        list += entry + u"\r\n"_qs;
    }
    const QStringList entries = NormalizeAccountList(list);
    QStringList passing;
    for (const QString &entry : entries) {
        if (passesEntryTest(entry))
            passing.append(entry);
    }
    QString text;
    for (int i = 0; i < lineCount; ++i) {
        if (i > 0)
            text += u"\r\n"_qs;
        if (random.bounded(8) == 0)
            continue; // an empty line
        const int pieces = random.bounded(1, lineCount > 100 ? 12 : 200);
        for (int p = 0; p < pieces; ++p) {
            text += random.bounded(3) == 0 && !passing.isEmpty()
                        ? passing[random.bounded(int(passing.size()))]
                        : randomPiece(random);
        }
    }
    const RecordText records(text);

    const QList<MatchPair> fast = matchPairs(records.lines(), entries);
    QCOMPARE(fast, test::matchPairsNaive(records.lines(), entries));
    QCOMPARE(fast.isEmpty(), passing.isEmpty());
}

void TestFastBatch::parallelWritesSameFiles_data()
{
    QTest::addColumn<bool>("outBlocked");
    QTest::addColumn<QString>("numberHead"); // put before every line's telephone number
    QTest::newRow("pictures written") << false << QString();
    QTest::newRow("every save fails") << true << QString();
    // A single-line value longer than 1,024 code units whose first 1,024 draw nothing is
    // measured, by the scan thread and by the workers at once.
    QTest::newRow("values measured while the workers draw")
        << false << QString(1500, QChar(0x200B));
}

void TestFastBatch::parallelWritesSameFiles()
{
    QFETCH(bool, outBlocked);
    QFETCH(QString, numberHead);

    // Forty lines, a handful of accounts, each on several lines: repeated names are saved many
    // times over, and the file left must be the last line's.
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        lines.append(
            uR"({"RecordID":%1,"Number":"%3 1390000%1","Message":"用户编号：0308%2 地址：河西路%1号","Time":"2026-11-03","SendState":"发送成功"})"_qs
                .arg(i)
                .arg(i % 7, 3, 10, QLatin1Char('0'))
                .arg(numberHead));
    }
    const RecordText records(lines.join(u"\r\n"));
    QString clipboard = u"用户编号\r\n0308\r\n"_qs;
    for (int a = 0; a < 7; ++a)
        clipboard += u"0308%1\r\n"_qs.arg(a, 3, 10, QLatin1Char('0'));

    QTemporaryDir tmp;
    QImage templ(CanvasWidth, CanvasHeight, QImage::Format_RGB888);
    templ.fill(Qt::white);
    const auto run = [&](int jobs, const QString &name) {
        const QString dir = tmp.filePath(name);
        if (outBlocked) {
            QFile blocker(dir); // a file where the folder should be
            blocker.open(QIODevice::WriteOnly);
        } else {
            QDir().mkpath(dir);
        }
        test::RecordingHost host;
        host.canvasEvents = false; // the threads decide when each canvas comes
        host.clipboard = clipboard;
        host.outDir = dir;
        const QueryOutcome outcome = Command1_Click(host, records, templ, BatchOptions{jobs});
        host.events.replaceInStrings(QDir::toNativeSeparators(dir), u"<out>"_qs);
        return std::make_tuple(host.events, host.lastCanvas, outcome, outcome.notWritten,
                               outBlocked ? QMap<QString, QByteArray>() : filesIn(dir));
    };

    const auto [events1, canvas1, outcome1, failed1, files1] = run(1, u"one"_qs);
    const auto [eventsN, canvasN, outcomeN, failedN, filesN] = run(8, u"eight"_qs);

    QCOMPARE(outcome1.found, 80);
    QCOMPARE(outcomeN.found, outcome1.found);
    QCOMPARE(failedN, failed1);
    // One for each of the eight names: only a name's last pair is saved.
    QCOMPARE(failed1, outBlocked ? 8 : 0);
    QCOMPARE(eventsN, events1);
    // The first picture not saved is the first one tried, whichever thread failed first.
    QCOMPARE(outcomeN.firstFailure.line, outcome1.firstFailure.line);
    QCOMPARE(outcomeN.firstFailure.name, outcome1.firstFailure.name);
    QCOMPARE(QFileInfo(outcomeN.firstFailure.path).fileName(),
             QFileInfo(outcome1.firstFailure.path).fileName());
    // Line 33 holds the first of the names' last pairs (0308005's).
    QCOMPARE(outcome1.firstFailure.line, outBlocked ? 33 : -1);
    QCOMPARE(canvasN, canvas1);
    QCOMPARE(filesN.keys(), files1.keys());
    QCOMPARE(filesN, files1);
}

QTEST_MAIN(TestFastBatch)
#include "tst_fast_batch.moc"
