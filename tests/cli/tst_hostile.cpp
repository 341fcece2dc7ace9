// velmora-cli given what no one here wrote: damaged and outsized record files, account numbers
// that are no file names, lists of tens of thousands of entries, a folder it cannot write, a save
// cut short, and a record file that changes under it. Whatever it is given, it must not crash or
// hang, write outside --out, lose an earlier picture or report a failure as success.
#include "cli_runner.h"

#include "assets/assets.h"
#include "records/record_fields.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/line_breaking.h"
#include "snapshot/renderer.h"
#include "tests/support/files.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#endif

using namespace velmora;

namespace {

// The address space velmora-cli may use where its size can be capped (not under AddressSanitizer,
// which reserves terabytes). A line of ten megabytes with four workers needs about 600 MiB, most
// of it the threads' malloc arenas; laying the whole line out for each picture needed far more.
constexpr int AddressSpaceKiB = 1024 * 1024;
// A file-size cap of 20 KiB ends a picture's write (about 40 KiB) part-way.
constexpr int FileSizeKiB = 20;

constexpr int Jobs = 4; // a fixed number of workers, whatever the machine's cores

using test::AddressSanitizer;
using test::bash;
using test::finish;
using test::Run;
using test::runCli;
using test::startCli;

// The address-space cap, where it can be set.
QString memoryCap()
{
    if (AddressSanitizer || bash().isEmpty())
        return {};
    return u"ulimit -v %1;"_qs.arg(AddressSpaceKiB);
}

using test::fileBytes;
using test::writeBytes;
using test::writeRecords;

QByteArray gbk(const QString &text)
{
    return test::recordBytes(text);
}

// Record file bytes together with the text they decode to, built from pieces.
struct Text
{
    QByteArray bytes;
    QString text;

    Text &operator+=(const Text &other)
    {
        bytes += other.bytes;
        text += other.text;
        return *this;
    }
    friend Text operator+(Text a, const Text &b) { return a += b; }
};

Text chars(const QString &text)
{
    return {gbk(text), text};
}

// Bytes that code page 936 decodes to decoded (written out by hand, not by the decoder).
Text raw(const QByteArray &bytes, const QString &decoded)
{
    return {bytes, decoded};
}

// A record line whose telephone number "0308-n<id>" picks it out alone; message ends the
// message text.
QString numberedLine(int id, const QString &account, const QString &message = {})
{
    return test::recordLine(id, account, u"0308-n%1"_qs.arg(id), message);
}

QStringList standardLines()
{
    return {numberedLine(1, u"0308001"_qs), QString(), numberedLine(2, u"0308002"_qs),
            numberedLine(3, u"0308003"_qs)};
}

// What velmora-cli must have written for a record line: its fields drawn on the template,
// encoded at the snapshot quality (the encoder gives the same bytes for the same canvas).
QByteArray pictureOf(const RecordFields &fields)
{
    return encodeJpeg(RenderSnapshot(fields, templatePicture()), SnapshotQuality);
}

QByteArray pictureOf(const QString &line)
{
    return pictureOf(recordFieldsOf(line));
}

// Every file and folder under dir, hidden ones included, relative to it and sorted.
QStringList everythingUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(dir).relativeFilePath(it.next()));
    found.sort();
    return found;
}

// True when text holds a control character other than the line break ending each message.
bool holdsControl(const QString &text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\n') || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return true;
    }
    return false;
}

bool isDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString summary(qsizetype found, qsizetype caption)
{
    return u"执行完成，共找到%1条/共%2条！\n"_qs.arg(found).arg(caption);
}

// Waits until process blocks reading its standard input, the sign that velmora-cli has loaded
// the record file and now waits for the list. Linux only (from /proc); false elsewhere or on
// time-out.
bool waitUntilReadingStdin(const QProcess &process)
{
#if defined(Q_OS_LINUX) && defined(SYS_read)
    const QString path = u"/proc/%1/syscall"_qs.arg(process.processId());
    const QByteArray readingStdin = QByteArray::number(SYS_read) + " 0x0 ";
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        if (file.readAll().startsWith(readingStdin))
            return true;
        QThread::msleep(5);
    }
#else
    Q_UNUSED(process);
#endif
    return false;
}

bool canSeeSystemCalls()
{
#if defined(Q_OS_LINUX) && defined(SYS_read)
    return QFile(u"/proc/self/syscall"_qs).open(QIODevice::ReadOnly);
#else
    return false;
#endif
}

} // namespace

class TestHostile : public test::CliTest
{
    Q_OBJECT

private slots:
    void init();
    void damagedRecordFile_data();
    void damagedRecordFile();
    void hugeLine_data();
    void hugeLine();
    void longMessageShowsThirteenLines_data();
    void longMessageShowsThirteenLines();
    void accountNumberThatIsNoFileName_data();
    void accountNumberThatIsNoFileName();
    void hostileList_data();
    void hostileList();
    void unwritableOutput_data();
    void unwritableOutput();
    void saveCutShort_data();
    void saveCutShort();
    void recordFileChangesAfterLoad_data();
    void recordFileChangesAfterLoad();

private:
    QStringList common() const { return {u"--records"_qs, m_records, u"--out"_qs, m_out}; }
};

void TestHostile::init()
{
    QVERIFY(makeSandbox());
    QVERIFY(!templatePicture().isNull());
}

void TestHostile::damagedRecordFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("search"); // the query's text and, when a number text, the list
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line"); // the record line drawn, as decoded; empty: none
    QTest::addColumn<qsizetype>("caption");

    const Text crlf = chars(u"\r\n"_qs);
    const QString first = numberedLine(1, u"0308001"_qs);
    const QString second = numberedLine(2, u"0308002"_qs);

    {
        // Lead bytes without a valid trail byte, a GB 18030 four-byte sequence (not code page
        // 936), 0xFF (a private-use character in Windows' own table), and a lead byte that ends
        // the file.
        const QString head =
            uR"({"RecordID":7,"Number":"13900000000","Message":"用户编号：0308007 地址：)"_qs;
        const Text line = chars(head) + raw("\x81\x20", u"\uFFFD "_qs) +
                          raw("\x81\x30\x81\x30", u"\uFFFD0\uFFFD0"_qs) +
                          raw("\xFF", u"\uF8F5"_qs) + chars(uR"(号","Time":"T)"_qs) +
                          raw("\x81\x7f", u"\uFFFD\x7f"_qs) +
                          chars(uR"(","SendState":"发送成功"})"_qs);
        const Text file = chars(first) + crlf + line + crlf + raw("\x81", u"\uFFFD"_qs);
        QTest::newRow("undecodable bytes")
            << file.bytes << u"0308007"_qs << 0 << line.text << qsizetype(2);
    }
    {
        const Text nul = raw(QByteArray(3, '\0'), QString(3, QChar(0)));
        const Text line = chars(uR"({"RecordID":8,"Number":")"_qs) + nul +
                          chars(uR"(","Message":"用户编号：0308008 地址：)"_qs) + nul +
                          chars(uR"(","Time":"T","SendState":"S"})"_qs);
        const Text file = nul + crlf + chars(first) + crlf + nul + line + crlf + nul;
        QTest::newRow("NUL bytes")
            << file.bytes << u"0308008"_qs << 0 << (nul.text + line.text) << qsizetype(3);
    }
    {
        QStringList lines;
        for (int i = 0; i < 199999; ++i)
            lines.append(numberedLine(i, u"1234%1"_qs.arg(i, 6, 10, QChar(u'0'))));
        lines.append(numberedLine(199999, u"03089999"_qs));
        QTest::newRow("200,000 lines, the match last")
            << gbk(lines.join(u"\r\n")) << u"03089999"_qs << 0 << lines.last() << qsizetype(199999);
    }
    QTest::newRow("only CRs") << QByteArray(5000, '\r') << u"0308001"_qs << 1 << QString()
                              << qsizetype(0);
    QTest::newRow("lines ended by lone CRs") << gbk(first + u"\r\r"_qs + second + u"\r"_qs)
                                             << u"0308002"_qs << 0 << second << qsizetype(2);
    // A lone LF is an ordinary character: the whole file is one line, which both commands refuse.
    QTest::newRow("only LFs") << gbk(first + u"\n"_qs + second + u"\n"_qs) << u"0308002"_qs << 1
                              << QString() << qsizetype(0);
    // A UTF-8 byte-order mark says UTF-8 and is no part of the first line; before code page 936
    // text, whose account labels UTF-8 cannot read, it makes the file refused, not mojibake.
    QTest::newRow("byte-order mark before UTF-8")
        << "\xEF\xBB\xBF" + (first + u"\r\n"_qs + second + u"\r\n"_qs).toUtf8() << u"0308001"_qs
        << 0 << first << qsizetype(1);
    QTest::newRow("UTF-8 byte-order mark before code page 936")
        << "\xEF\xBB\xBF" + gbk(first + u"\r\n"_qs + second + u"\r\n"_qs) << u"0308001"_qs << 2
        << QString() << qsizetype(0);
}

void TestHostile::damagedRecordFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, search);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(qsizetype, caption);
    QVERIFY(writeBytes(m_records, bytes));

    const Run query =
        runCli(QStringList{u"query"_qs} + common() + QStringList{search}, {}, memoryCap());
    QCOMPARE(query.exitCode, exitCode);
    const QStringList pictures = everythingUnder(m_out);
    if (line.isEmpty()) {
        QCOMPARE(pictures, QStringList());
        QVERIFY2(query.err.contains(QDir::toNativeSeparators(m_records)), qPrintable(query.err));
        return;
    }
    const QString name = AccountNumber(line) + u".jpg"_qs;
    QCOMPARE(pictures, QStringList{name});
    QVERIFY(fileBytes(QDir(m_out).filePath(name)) == pictureOf(line));

    if (!isDigits(search))
        return;
    QVERIFY(QFile::remove(QDir(m_out).filePath(name)));
    const Run batch =
        runCli(QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} + common(),
               search.toUtf8() + "\r\n", memoryCap());
    QCOMPARE(batch.exitCode, 0);
    QCOMPARE(batch.out, summary(1, caption));
    QCOMPARE(everythingUnder(m_out), QStringList{search + u".jpg"_qs});
    QVERIFY(fileBytes(QDir(m_out).filePath(search + u".jpg"_qs)) == pictureOf(line));
}

void TestHostile::hugeLine_data()
{
    QTest::addColumn<QString>("line");    // a line of about ten megabytes
    QTest::addColumn<QString>("visible"); // the same line with its long value cut at the canvas

    constexpr int Huge = 10'000'000;
    const QString head = u"用户编号：0308004 地址：河西路4号"_qs;
    {
        const QString message = head + QString(Huge / 2, u'长'); // two bytes each
        const QList<QStringView> lines = BreakMessageLines(message);
        QString shown;
        for (qsizetype k = 0; k < 13; ++k)
            shown += lines[k];
        const QString line =
            uR"({"RecordID":4,"Number":"0308-n4","Message":"%1","Time":"T","SendState":"S"})"_qs;
        QTest::newRow("10 MB message") << line.arg(message) << line.arg(shown);
    }
    {
        // With no comma after it, RecordID runs to the end of the line.
        const QString line =
            uR"({"Number":"0308-n4","Message":"%1","Time":"T","SendState":"S","RecordID":%2)"_qs
                .arg(head);
        QTest::newRow("10 MB RecordID running to the line's end")
            << line.arg(QString(Huge, u'9')) << line.arg(QString(200, u'9'));
    }
    {
        const QString line =
            uR"({"RecordID":4,"Number":"%2","Message":"%1","Time":"T","SendState":"S"})"_qs.arg(
                head);
        QTest::newRow("10 MB of NUL bytes in the Number")
            << line.arg(QString(Huge, QChar(0))) << line.arg(QString(200, QChar(0)));
    }
}

void TestHostile::hugeLine()
{
    QFETCH(QString, line);
    QFETCH(QString, visible);
    QVERIFY(writeRecords(m_records, standardLines() << line));
    const QByteArray expected = pictureOf(visible);

    const Run query =
        runCli(QStringList{u"query"_qs} + common() + QStringList{u"0308004"_qs}, {}, memoryCap());
    QCOMPARE(query.exitCode, 0);
    QCOMPARE(everythingUnder(m_out), QStringList{u"0308004.jpg"_qs});
    QVERIFY(fileBytes(QDir(m_out).filePath(u"0308004.jpg"_qs)) == expected);
    QVERIFY(QFile::remove(QDir(m_out).filePath(u"0308004.jpg"_qs)));

    // Eight pairs of the one line at once: each picture's work must stay small.
    const Run batch =
        runCli(QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} + common(),
               QByteArray("0308004\r\n").repeated(8), memoryCap());
    QCOMPARE(batch.exitCode, 0);
    QCOMPARE(batch.out, summary(8, 4));
    QCOMPARE(everythingUnder(m_out), QStringList{u"0308004.jpg"_qs});
    QVERIFY(fileBytes(QDir(m_out).filePath(u"0308004.jpg"_qs)) == expected);
}

void TestHostile::longMessageShowsThirteenLines_data()
{
    QTest::addColumn<QString>("filler"); // 100,000 characters after the account number

    QTest::newRow("100,000 CJK characters") << QString(100000, u'费');
    QTest::newRow("100,000 digits") << QString(100000, u'7');
    QTest::newRow("100,000 mixed characters") << u"水费12.5元，"_qs.repeated(12500);
}

void TestHostile::longMessageShowsThirteenLines()
{
    QFETCH(QString, filler);
    const QString message = u"用户编号：0308005 地址：河西路5号"_qs + filler;
    const QString line =
        uR"({"RecordID":5,"Number":"0308-n5","Message":"%1","Time":"T","SendState":"S"})"_qs;
    QVERIFY(writeRecords(m_records, standardLines() << line.arg(message)));

    const Run query =
        runCli(QStringList{u"query"_qs} + common() + QStringList{u"0308005"_qs}, {}, memoryCap());
    QCOMPARE(query.exitCode, 0);

    // The picture is that of the message's first 13 lines: line 13 would start below the canvas.
    const QList<QStringView> lines = BreakMessageLines(message);
    QCOMPARE_GT(lines.size(), 13);
    QString thirteen;
    for (qsizetype k = 0; k < 13; ++k)
        thirteen += lines[k];
    const QByteArray picture = fileBytes(QDir(m_out).filePath(u"0308005.jpg"_qs));
    QVERIFY(picture == pictureOf(line.arg(thirteen)));
    // And not that of twelve: the 13th line is drawn.
    QVERIFY(picture != pictureOf(line.arg(thirteen.chopped(lines[12].size()))));
}

void TestHostile::accountNumberThatIsNoFileName_data()
{
    QTest::addColumn<QString>("account"); // as the record line holds it
    QTest::addColumn<QString>("shown");   // as the message names it

    QTest::newRow("device name") << u"con"_qs << u"con"_qs;
    QTest::newRow("device name with an extension") << u"NUL.txt"_qs << u"NUL.txt"_qs;
    QTest::newRow("numbered device name") << u"com1"_qs << u"com1"_qs;
    QTest::newRow("numbered device name in capitals with .jpg") << u"LPT9.jpg"_qs << u"LPT9.jpg"_qs;
    QTest::newRow("leaves the folder") << u"../x0308"_qs << u"../x0308"_qs;
    QTest::newRow("ends in the parent folder") << u"0308/.."_qs << u"0308/.."_qs;
    QTest::newRow("parent folder alone") << u".."_qs << u".."_qs;
    QTest::newRow("backslashes") << u"..\\..\\0308"_qs << u"..\\..\\0308"_qs;
    QTest::newRow("absolute path") << u"@/0308"_qs << u"@/0308"_qs; // @: the test's folder
    QTest::newRow("NUL character") << u"0308\0x"_qs << u"0308\\x00x"_qs;
    QTest::newRow("terminal escape sequence")
        << u"0308\x1b]2;owned\x07\x1b[2J"_qs << u"0308\\x1b]2;owned\\x07\\x1b[2J"_qs;
    QTest::newRow("line feed forging a message line")
        << u"0308\n已保存 /tmp/0308.jpg"_qs << u"0308\\x0a已保存 /tmp/0308.jpg"_qs;
    QTest::newRow("DEL") << u"0308\x7f"_qs << u"0308\\x7f"_qs;
}

void TestHostile::accountNumberThatIsNoFileName()
{
    QFETCH(QString, account);
    QFETCH(QString, shown);
    account.replace(u'@', m_tmp->path());
    shown.replace(u'@', m_tmp->path());
    QVERIFY(writeRecords(m_records, standardLines() << numberedLine(9, account)));
    const QStringList before = everythingUnder(m_tmp->path());

    const Run run =
        runCli(QStringList{u"query"_qs} + common() + QStringList{u"0308-n9"_qs}, {}, memoryCap());
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QString());
    QCOMPARE(everythingUnder(m_tmp->path()), before);
    QVERIFY2(run.err.contains(u"“%1”"_qs.arg(shown)), qPrintable(run.err));
    QVERIFY2(!holdsControl(run.err), qPrintable(run.err));
}

void TestHostile::hostileList_data()
{
    QTest::addColumn<QByteArray>("list"); // on standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<qsizetype>("found");
    QTest::addColumn<QStringList>("pictures");

    const auto fiftyThousand = [](const char *end) {
        QByteArray list;
        for (int i = 0; i < 50000; ++i) {
            // Apart from two, numbers that no record line holds.
            list += i == 17      ? QByteArray("0308001")
                    : i == 49000 ? QByteArray("0308003")
                                 : "0308" + QByteArray::number(100000 + i);
            list += end;
        }
        return list;
    };
    const QStringList oneAndThree{u"0308001.jpg"_qs, u"0308003.jpg"_qs};
    QTest::newRow("50,000 entries, CR LF")
        << fiftyThousand("\r\n") << 0 << qsizetype(2) << oneAndThree;
    QTest::newRow("50,000 entries, LF") << fiftyThousand("\n") << 0 << qsizetype(2) << oneAndThree;
    // None of these is a number text, so none takes part.
    QTest::newRow("entries that name devices or leave the folder")
        << QByteArray("con0308\r\nNUL.0308\r\n../0308001\r\n0308001/..\r\n..\\0308001\r\n"
                      "/tmp/0308001\r\n")
        << 1 << qsizetype(0) << QStringList();
    QTest::newRow("NUL and control characters") << QByteArray("0308001") + '\0' +
                                                       "\r\n\x1b[2J0308002\r\n0308\x07"
                                                       "003\r\n"
                                                << 1 << qsizetype(0) << QStringList();
    QTest::newRow("undecodable UTF-8") << QByteArray("\xff"
                                                     "0308001\r\n0308\xc3\x28"
                                                     "002\r\n0308003\r\n")
                                       << 0 << qsizetype(1) << QStringList{u"0308003.jpg"_qs};
    QTest::newRow("only CRs") << QByteArray(5000, '\r') << 1 << qsizetype(0) << QStringList();
    // A lone CR cuts nothing: one entry, which is no number text.
    QTest::newRow("entries ended by lone CRs")
        << QByteArray("0308001\r0308003\r") << 1 << qsizetype(0) << QStringList();
}

void TestHostile::hostileList()
{
    QFETCH(QByteArray, list);
    QFETCH(int, exitCode);
    QFETCH(qsizetype, found);
    QFETCH(QStringList, pictures);
    QVERIFY(writeRecords(m_records, standardLines()));
    const QStringList before = everythingUnder(m_tmp->path());

    const Run run = runCli(QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} +
                               common() + QStringList{u"-"_qs},
                           list, memoryCap());
    QCOMPARE(run.exitCode, exitCode);
    // A batch that ran prints its summary, and exits 1 when it found nothing; a refused one
    // (a list without 0308) prints none.
    const bool ran = exitCode == 0 || !run.err.startsWith(u"未执行"_qs);
    QCOMPARE(run.out, ran ? summary(found, 3) : QString());
    QVERIFY2(!holdsControl(run.err), qPrintable(run.err));
    QStringList expected = before;
    for (const QString &picture : pictures)
        expected.append(u"out/"_qs + picture);
    expected.sort();
    QCOMPARE(everythingUnder(m_tmp->path()), expected);
    for (const QString &picture : pictures) {
        const QString account = picture.chopped(4);
        const QStringList lines = standardLines();
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
            return AccountNumber(l) == account;
        });
        QVERIFY(line != lines.end());
        QVERIFY(fileBytes(QDir(m_out).filePath(picture)) == pictureOf(*line));
    }
}

void TestHostile::unwritableOutput_data()
{
    // Under the test's folder, beside a regular file "blocker". Each holds for root too.
    QTest::addColumn<QString>("out");

    QTest::newRow("--out is a regular file") << u"blocker"_qs;
    QTest::newRow("--out below a regular file") << u"blocker/out"_qs;
    QTest::newRow("--out two levels below a regular file") << u"blocker/new/out"_qs;
}

void TestHostile::unwritableOutput()
{
    QFETCH(QString, out);
    QVERIFY(writeRecords(m_records, standardLines()));
    QVERIFY(writeBytes(path(u"blocker"_qs), "x"));
    const QStringList before = everythingUnder(m_tmp->path());
    const QStringList options{u"--records"_qs, m_records, u"--out"_qs, path(out)};
    // Refused before any work: no picture is drawn, and the folder is named with its reason.
    const QString told =
        u"无法创建输出文件夹："_qs + QDir::toNativeSeparators(path(out)) + u"："_qs;

    const Run query = runCli(QStringList{u"query"_qs} + options + QStringList{u"0308001"_qs});
    QCOMPARE(query.exitCode, 2);
    QCOMPARE(query.out, QString());
    QVERIFY2(query.err.contains(told), qPrintable(query.err));

    const Run batch =
        runCli(QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} + options,
               "0308001\r\n0308003\r\n");
    QCOMPARE(batch.exitCode, 2);
    QCOMPARE(batch.out, QString());
    QVERIFY2(batch.err.contains(told), qPrintable(batch.err));
    QVERIFY2(!batch.err.contains(u"截图未保存"_qs), qPrintable(batch.err));

    QCOMPARE(everythingUnder(m_tmp->path()), before);
    QCOMPARE(fileBytes(path(u"blocker"_qs)), QByteArray("x"));
}

void TestHostile::saveCutShort_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("query") << u"query"_qs;
    QTest::newRow("batch") << u"batch"_qs;
}

void TestHostile::saveCutShort()
{
    // A file-size limit below a picture's size makes the write fail part-way, as a disk that
    // fills up does (with "file too large" in place of "no space left").
    if (bash().isEmpty())
        QSKIP("Needs bash's ulimit to cap the size of the files velmora-cli writes.");
    QFETCH(QString, command);
    QVERIFY(writeRecords(m_records, standardLines()));
    const QString picture = QDir(m_out).filePath(u"0308001.jpg"_qs);
    const QByteArray earlier = pictureOf(numberedLine(3, u"0308003"_qs));
    QVERIFY(earlier.size() > FileSizeKiB * 1024);
    QVERIFY(writeBytes(picture, earlier));

    const bool query = command == u"query";
    const QStringList args =
        query ? QStringList{u"query"_qs} + common() + QStringList{u"0308001"_qs}
              : QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} + common();
    const Run run = runCli(args, query ? QByteArray() : QByteArray("0308001\r\n"),
                           u"ulimit -f %1;"_qs.arg(FileSizeKiB));

    QCOMPARE(run.exitCode, 3); // reported, not killed by the limit's signal
    QCOMPARE(run.out, query ? QString() : summary(1, 3));
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(picture)), qPrintable(run.err));
    // The system's reason, in Chinese as the window gives it, whatever the system's language.
    QVERIFY2(run.err.contains(u"：文件太大"_qs), qPrintable(run.err));
    QVERIFY(fileBytes(picture) == earlier);
    QCOMPARE(everythingUnder(m_out), QStringList{u"0308001.jpg"_qs}); // no temporary file
}

void TestHostile::recordFileChangesAfterLoad_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("deleted") << u"delete"_qs;
    QTest::newRow("rewritten in place with other records") << u"rewrite"_qs;
    QTest::newRow("emptied") << u"empty"_qs;
    QTest::newRow("replaced by a folder") << u"folder"_qs;
}

void TestHostile::recordFileChangesAfterLoad()
{
    QFETCH(QString, change);
    if (!canSeeSystemCalls())
        QSKIP("Needs Linux's /proc/<pid>/syscall to see velmora-cli wait for its list.");
    const QStringList lines = standardLines();
    QVERIFY(writeRecords(m_records, lines));

    // The batch reads its list after the records: once it waits on standard input, the record
    // file is loaded, and what happens to the file from then on must not matter.
    QProcess process;
    startCli(process, QStringList{u"batch"_qs, u"--jobs"_qs, QString::number(Jobs)} + common());
    QVERIFY(process.waitForStarted());
    QVERIFY(waitUntilReadingStdin(process));
    if (change == u"delete") {
        QVERIFY(QFile::remove(m_records));
    } else if (change == u"rewrite") {
        QVERIFY(writeRecords(m_records, {numberedLine(1, u"0308001"_qs, u"（改）"_qs), QString(),
                                         numberedLine(3, u"0308003"_qs, u"（改）"_qs),
                                         numberedLine(4, u"0308004"_qs)}));
    } else if (change == u"empty") {
        QVERIFY(writeBytes(m_records, {}));
    } else {
        QVERIFY(QFile::remove(m_records));
        QVERIFY(QDir().mkpath(m_records));
    }
    process.write("0308001\r\n0308003\r\n");
    process.closeWriteChannel();
    const Run run = finish(process);

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, summary(2, 3));
    QCOMPARE(everythingUnder(m_out), (QStringList{u"0308001.jpg"_qs, u"0308003.jpg"_qs}));
    QVERIFY(fileBytes(QDir(m_out).filePath(u"0308001.jpg"_qs)) == pictureOf(lines[0]));
    QVERIFY(fileBytes(QDir(m_out).filePath(u"0308003.jpg"_qs)) == pictureOf(lines[3]));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
