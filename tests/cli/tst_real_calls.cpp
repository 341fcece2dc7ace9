// The store's real system calls, as a real batch and a real query make them: velmora-cli runs
// with the tests' interposer (record_calls.c), which records every data sync, folder sync and
// rename it makes. Each picture's data is synced before its rename, and its folder after, before
// the program ends. A build whose real fdatasync or folder fsync does nothing fails here.
// Linux only.
#include "cli_runner.h"

#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

using velmora::test::Run;
using velmora::test::writeBytes;

const QStringList Accounts{u"0308001"_qs, u"0308002"_qs, u"0308003"_qs};
const QStringList Pictures{u"0308001.jpg"_qs, u"0308002.jpg"_qs, u"0308003.jpg"_qs};

struct Call
{
    QString name; // fdatasync, fsync, syncfs, rename
    QString path; // the file synced, or the rename's source
    QString to;   // the rename's target
};

QList<Call> callsIn(const QString &log)
{
    QFile file(log);
    QList<Call> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2)
            calls.append({QString::fromUtf8(words[0]), QString::fromUtf8(words[1]),
                          words.size() > 2 ? QString::fromUtf8(words[2]) : QString()});
    }
    return calls;
}

QString describe(const QList<Call> &calls)
{
    QStringList lines;
    for (const Call &call : calls)
        lines.append(call.name + u' ' + call.path + u' ' + call.to);
    return lines.join(u'\n');
}

// For picture (a canonical path): its rename, the data sync of the renamed temporary before it,
// and a sync of its folder after it. Empty when so, else what is missing.
QString orderFault(const QList<Call> &calls, const QString &picture)
{
    qsizetype rename = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].name == u"rename" && QFileInfo(calls[i].to).canonicalFilePath() == picture)
            rename = i;
    }
    if (rename < 0)
        return u"no rename into place of "_qs + picture;
    const QString temporary = QFileInfo(calls[rename].path).fileName();
    bool synced = false;
    for (qsizetype i = 0; i < rename; ++i) {
        synced = synced || (calls[i].name == u"fdatasync" &&
                            QFileInfo(calls[i].path).fileName() == temporary);
    }
    if (!synced)
        return u"renamed before its data was synced: "_qs + picture;
    const QString folder = QFileInfo(picture).path();
    for (qsizetype i = rename + 1; i < calls.size(); ++i) {
        if (calls[i].name == u"fsync" && calls[i].path == folder)
            return {};
    }
    return u"its folder was not synced after its rename: "_qs + picture;
}

} // namespace

class TestRealCalls : public velmora::test::CliTest
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(makeSandbox()); }
    void durableOrder_data();
    void durableOrder();
    void shortWritesContinued();
};

void TestRealCalls::durableOrder_data()
{
    QTest::addColumn<QStringList>("args"); // after the command, before the records and out
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("replaced"); // the pictures are there before

    QTest::newRow("a batch") << QStringList{u"batch"_qs, u"--jobs"_qs, u"2"_qs} << Pictures
                             << false;
    QTest::newRow("a batch replacing its pictures")
        << QStringList{u"batch"_qs, u"--jobs"_qs, u"2"_qs} << Pictures << true;
    QTest::newRow("a query") << QStringList{u"query"_qs} << QStringList{u"0308002.jpg"_qs} << false;
}

void TestRealCalls::durableOrder()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, pictures);
    QFETCH(bool, replaced);
    QStringList lines;
    for (qsizetype i = 0; i < Accounts.size(); ++i)
        lines.append(velmora::test::recordLine(int(i) + 1, Accounts[i]));
    QVERIFY(velmora::test::writeRecords(m_records, lines));
    if (replaced) {
        for (const QString &picture : pictures)
            QVERIFY(writeBytes(QDir(m_out).filePath(picture), "old"));
    }
    const QString list = path(u"list.txt"_qs);
    QVERIFY(writeBytes(list, Accounts.join(u"\r\n").toLatin1() + "\r\n"));
    const QString log = path(u"calls.log"_qs);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_qs, QStringLiteral(VELMORA_RECORD_CALLS));
    environment.insert(u"VELMORA_CALL_LOG"_qs, log);
    // Under AddressSanitizer the interposer comes before the sanitizer's runtime.
    environment.insert(u"ASAN_OPTIONS"_qs,
                       environment.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
    process.setProcessEnvironment(environment);
    QStringList command = args;
    command << u"--records"_qs << m_records << u"--out"_qs << m_out;
    command.append(args.first() == u"batch" ? list : u"0308002"_qs);
    velmora::test::startCli(process, command);
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const Run run = velmora::test::finish(process);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QList<Call> calls = callsIn(log);
    QVERIFY2(!calls.isEmpty(), "the interposer recorded nothing: was it loaded?");
    for (const QString &picture : pictures) {
        const QString canonical = QFileInfo(QDir(m_out).filePath(picture)).canonicalFilePath();
        QVERIFY2(QFile(canonical).size() > 100, qPrintable(canonical));
        const QString fault = orderFault(calls, canonical);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + u"\n"_qs + describe(calls)));
    }
}

void TestRealCalls::shortWritesContinued()
{
    // Every write to a temporary takes 1,000 bytes at most: each picture is the rest written on
    // from where the last write ended, the same bytes as when every write takes the whole.
    QStringList lines;
    for (qsizetype i = 0; i < Accounts.size(); ++i)
        lines.append(velmora::test::recordLine(int(i) + 1, Accounts[i]));
    QVERIFY(velmora::test::writeRecords(m_records, lines));
    const QString list = path(u"list.txt"_qs);
    QVERIFY(writeBytes(list, Accounts.join(u"\r\n").toLatin1() + "\r\n"));
    const QString whole = path(u"whole"_qs);
    const Run plain =
        velmora::test::runCli({u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, whole, list});
    QCOMPARE(plain.exitCode, 0);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_qs, QStringLiteral(VELMORA_RECORD_CALLS));
    environment.insert(u"VELMORA_SHORT_WRITES"_qs, u"1000"_qs);
    environment.insert(u"ASAN_OPTIONS"_qs,
                       environment.value(u"ASAN_OPTIONS"_qs) + u":verify_asan_link_order=0"_qs);
    process.setProcessEnvironment(environment);
    velmora::test::startCli(process,
                            {u"batch"_qs, u"--records"_qs, m_records, u"--out"_qs, m_out, list});
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    const Run run = velmora::test::finish(process);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const std::map<QString, QByteArray> expected = velmora::test::fileBytesIn(whole);
    QCOMPARE(qsizetype(expected.size()), Accounts.size());
    QVERIFY(expected.begin()->second.size() > 10000); // many writes each
    QVERIFY(velmora::test::fileBytesIn(m_out) == expected);
}

QTEST_GUILESS_MAIN(TestRealCalls)
#include "tst_real_calls.moc"
