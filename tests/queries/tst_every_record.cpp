// The numbered pictures of the accounts with several records, written after a batch.
#include "queries/every_record.h"
#include "queries/queries.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/files.h"
#include "tests/support/recording_host.h"
#include "tests/support/test_pictures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

using test::fileBytes;
using test::filesIn;
using test::pictureOf;
using test::RecordingHost;
using test::recordLine;
using test::testTemplate;

QImage decoded(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB888);
}

// 03080001 on lines 0, 3 and 5, 03080003 on 4 and 6, 03080002 on 1 alone; line 2 is empty.
const QStringList &fixtureLines()
{
    static const QStringList lines{
        recordLine(0, u"03080001"_qs),
        recordLine(1, u"03080002"_qs),
        QString(),
        recordLine(3, u"03080001"_qs, u"13900000003"_qs, u"，第二次提醒"_qs),
        recordLine(4, u"03080003"_qs),
        recordLine(5, u"03080001"_qs, u"13900000005"_qs, u"，停水通知"_qs),
        recordLine(6, u"03080003"_qs, u"13900000006"_qs),
    };
    return lines;
}

} // namespace

class TestEveryRecord : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_tmp.emplace();
        QVERIFY(m_tmp->isValid());
        m_out = m_tmp->filePath(u"out"_qs);
        QVERIFY(QDir().mkpath(m_out));
    }

    void numberedPictures();
    void secondRunReplaces();

private:
    // The batch of list on the fixture, then the numbered pictures; rows and their outcome.
    QueryOutcome batchThenEveryRecord(const QString &list, QList<EntryOutcome> &rows,
                                      RecordingHost &host);

    std::optional<QTemporaryDir> m_tmp;
    QString m_out;
    const RecordText m_records{fixtureLines().join(u"\r\n")};
};

QueryOutcome TestEveryRecord::batchThenEveryRecord(const QString &list, QList<EntryOutcome> &rows,
                                                   RecordingHost &host)
{
    RecordingHost batchHost;
    batchHost.outDir = m_out;
    batchHost.clipboard = list;
    const BatchOptions twoThreads{2};
    const QueryOutcome batch = Command1_Click(batchHost, m_records, testTemplate(), twoThreads);
    if (batch.status != QueryOutcome::Status::Written)
        qWarning("the batch wrote not every picture");
    rows = batch.entries;
    host.outDir = m_out;
    host.canvasEvents = false;
    return exportEveryRecord(host, m_records, testTemplate(), rows, twoThreads);
}

void TestEveryRecord::numberedPictures()
{
    // 03080001 stands twice: its pictures are written once, for its first row.
    QList<EntryOutcome> rows;
    RecordingHost host;
    const QueryOutcome outcome =
        batchThenEveryRecord(u"03080001\n03080002\n03080003\n03080001\n03089999\n"_qs, rows, host);

    QCOMPARE(outcome.status, QueryOutcome::Status::Written);
    QCOMPARE(outcome.found, 5);
    QCOMPARE(outcome.notWritten, 0);
    // The one record of 03080002 gets no numbered picture.
    QCOMPARE(filesIn(m_out),
             (QStringList{u"03080001-1.jpg"_qs, u"03080001-2.jpg"_qs, u"03080001-3.jpg"_qs,
                          u"03080001.jpg"_qs, u"03080002.jpg"_qs, u"03080003-1.jpg"_qs,
                          u"03080003-2.jpg"_qs, u"03080003.jpg"_qs}));
    const QDir out(m_out);
    // Each shows its record, in line order.
    const QList<std::pair<QString, int>> shows{{u"03080001-1"_qs, 0},
                                               {u"03080001-2"_qs, 3},
                                               {u"03080001-3"_qs, 5},
                                               {u"03080003-1"_qs, 4},
                                               {u"03080003-2"_qs, 6}};
    for (const auto &[name, line] : shows) {
        QVERIFY2(decoded(out.filePath(name + u".jpg"_qs)) == pictureOf(fixtureLines()[line]),
                 qPrintable(name));
    }
    // The last is the batch's own picture, byte for byte, and the first the query's.
    QCOMPARE(fileBytes(out.filePath(u"03080001-3.jpg"_qs)),
             fileBytes(out.filePath(u"03080001.jpg"_qs)));
    QCOMPARE(fileBytes(out.filePath(u"03080003-2.jpg"_qs)),
             fileBytes(out.filePath(u"03080003.jpg"_qs)));
    for (const QString &account : {u"03080001"_qs, u"03080003"_qs}) {
        const QString queryDir = m_tmp->filePath(u"query-"_qs + account);
        QVERIFY(QDir().mkpath(queryDir));
        RecordingHost query;
        query.field = account;
        query.outDir = queryDir;
        const QueryOutcome found = Command4_Click(query, m_records, testTemplate());
        QCOMPARE(found.status, QueryOutcome::Status::Written);
        // The query knows how many records it drew the first of.
        QCOMPARE(found.records, account == u"03080001" ? 3 : 2);
        QCOMPARE(fileBytes(QDir(queryDir).filePath(account + u".jpg"_qs)),
                 fileBytes(out.filePath(account + u"-1.jpg"_qs)));
    }

    // The rows: the pictures on the first row of each name.
    QCOMPARE(rows.size(), 5);
    QList<qsizetype> numbers, lines;
    for (const RecordPicture &picture : std::as_const(rows[0].pictures)) {
        numbers.append(picture.number);
        lines.append(picture.line);
        QVERIFY(picture.written);
        QCOMPARE(picture.path,
                 QDir::toNativeSeparators(out.filePath(u"03080001-%1.jpg"_qs.arg(picture.number))));
    }
    QCOMPARE(numbers, (QList<qsizetype>{1, 2, 3}));
    QCOMPARE(lines, (QList<qsizetype>{0, 3, 5}));
    QCOMPARE(rows[1].pictures.size(), 0);
    QCOMPARE(rows[2].pictures.size(), 2);
    QCOMPARE(rows[3].entry, u"03080001"_qs);
    QCOMPARE(rows[3].pictures.size(), 0);
    QCOMPARE(rows[4].pictures.size(), 0);

    // The batch's progress, counting the numbered pictures of the lines before, with the buttons
    // off meanwhile; no title of its own.
    QList<qsizetype> found;
    for (const ScanProgress &p : std::as_const(host.progress)) {
        QCOMPARE(p.command, ScanProgress::Command::Batch);
        QCOMPARE(p.last, &p == &host.progress.last());
        found.append(p.found);
    }
    QCOMPARE(found, (QList<qsizetype>{0, 1, 1, 1, 2, 3, 4}));
    QCOMPARE(host.events.first(), RecordingHost::buttonEvent(QueryHost::Button::Batch, false));
    QCOMPARE(host.events.last(), RecordingHost::buttonEvent(QueryHost::Button::Query, true));
    QVERIFY(!host.events.join(u' ').contains(u"执行完成"));
}

void TestEveryRecord::secondRunReplaces()
{
    const QString list = u"03080001\n03080003\n"_qs;
    QList<EntryOutcome> rows;
    RecordingHost first;
    QCOMPARE(batchThenEveryRecord(list, rows, first).status, QueryOutcome::Status::Written);
    QVERIFY(hasSeveralRecords(rows));

    // The second run rewrites what the first left, a spoilt picture among them; a folder where
    // one would go fails that one alone.
    const QDir out(m_out);
    QVERIFY(test::writeBytes(out.filePath(u"03080001-2.jpg"_qs), "spoilt"));
    QVERIFY(QFile::remove(out.filePath(u"03080003-2.jpg"_qs)));
    QVERIFY(out.mkdir(u"03080003-2.jpg"_qs));
    RecordingHost second;
    second.outDir = m_out;
    const QueryOutcome outcome = exportEveryRecord(second, m_records, testTemplate(), rows);

    QCOMPARE(outcome.status, QueryOutcome::Status::NotWritten);
    QCOMPARE(outcome.notWritten, 1);
    const QString blocked = QDir::toNativeSeparators(out.filePath(u"03080003-2.jpg"_qs));
    QCOMPARE(outcome.firstFailure.kind, PictureFailure::Kind::SaveFailed);
    QCOMPARE(outcome.firstFailure.name, u"03080003-2"_qs);
    QCOMPARE(outcome.firstFailure.line, 6);
    QCOMPARE(outcome.firstFailure.path, blocked);
    QVERIFY(decoded(out.filePath(u"03080001-2.jpg"_qs)) == pictureOf(fixtureLines()[3]));
    // The rows say so, their pictures listed once, not once for each run.
    QCOMPARE(rows[0].pictures.size(), 3);
    QCOMPARE(rows[1].pictures.size(), 2);
    QVERIFY(rows[1].pictures[0].written);
    QVERIFY(!rows[1].pictures[1].written);
    QCOMPARE(rows[1].pictures[1].path, blocked);
    QVERIFY(!rows[1].pictures[1].reason.isEmpty());

    // A batch of accounts with one record each has nothing to add.
    QList<EntryOutcome> single;
    RecordingHost none;
    const QueryOutcome nothing = batchThenEveryRecord(u"03080002\n"_qs, single, none);
    QVERIFY(!hasSeveralRecords(single));
    QCOMPARE(nothing.status, QueryOutcome::Status::Written);
    QCOMPARE(nothing.found, 0);
    QCOMPARE(none.events, QStringList());
}

QTEST_MAIN(TestEveryRecord)
#include "tst_every_record.moc"
