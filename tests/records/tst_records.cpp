/*
 * Checks how raw record bytes become record text, and how single fields are then cut out of a
 * line. Most tests are a pair: a _data function fills a table, and its partner runs the same bytes
 * through several entry points, such as a file in a temporary folder, memory, a device or the bare
 * decoder, which must agree. Rows built around RecordReadChunk put a character, a break or the
 * account label across the edge between two reads. Loads that fail must report a status and leave
 * an empty text with the caption "0".
 */
#include "records/cp936.h"
#include "records/record_encoding.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "tests/support/cp936_encoder.h"
#include "tests/support/files.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace velmora;

namespace {

// "用户编号：0308 地址：" in code page 936.
const QByteArray GbkAccountLabel =
    QByteArray::fromHex("d3c3bba7b1e0bac5a3ba3033303820b5d8d6b7a3ba");

// False when the file cannot be opened or takes fewer bytes than given. The QFile is destroyed on
// return, which closes and flushes it, so the loader that runs next finds the whole content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList linesOf(const RecordText &records)
{
    QStringList lines;
    // Each line is a view into text held elsewhere; the copies make a list that compares directly
    // with piecesOf and no longer depends on that text.
    for (const QStringView line : records.lines())
        lines.append(line.toString());
    return lines;
}

// Line i is the i-th piece of the text cut at every CR LF; an empty text has none.
QStringList piecesOf(const QString &alltxt)
{
    // Splitting an empty string would give one empty piece, not none, so that case is taken out
    // first. Otherwise empty pieces are kept: "A\r\n" gives "A" and "".
    return alltxt.isEmpty() ? QStringList() : alltxt.split(u"\r\n"_qs);
}

// Delivers its bytes on the first read and fails on the next, like a disk that gives up midway.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(QByteArray first) : m_first(std::move(first)) {}
    // A sequential device has no fixed size to ask for beforehand, so the reader meets the failure
    // only by reading on.
    bool isSequential() const override { return true; }

protected:
    // Bytes handed out are removed from m_first, so an empty m_first means the good part is over.
    // From then on each call returns -1, which QIODevice takes as an error, with errorString()
    // telling the reason.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_first.isEmpty()) {
            setErrorString(u"simulated read error"_qs);
            return -1;
        }
        // A reader that asks for less than is left gets that much, and the rest waits for the next
        // call. With the 17 bytes of failedReadKeepsNothing and a larger maxSize, the first call
        // returns 17 and the second fails.
        const qint64 n = qMin<qint64>(maxSize, m_first.size());
        std::memcpy(data, m_first.constData(), size_t(n));
        m_first.remove(0, n);
        return n;
    }
    // QIODevice declares this pure virtual, so it must exist for the class to be created; -1
    // refuses any write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_first;
};

// The decoder's text of bytes given in two pieces, cut at cut, and the encoding it decided; once
// more from the start, as the loader does, when it must restart.
QString decodedInTwo(QByteArrayView bytes, qsizetype cut, RecordEncoding *encoding)
{
    RecordDecoder decoder;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The decoder writes through a bare pointer and cannot see the buffer's end, so the room
        // must be there beforehand: one unit per byte, and 32 to spare. The buffer is made anew
        // for each attempt, so nothing of a dropped first attempt stays in it.
        std::u16string out(size_t(bytes.size() + 32), u'\0');
        // decode returns the place after its last unit, and the next call writes on from there. A
        // cut of 0 makes the first piece empty, a cut of bytes.size() the second.
        char16_t *end = decoder.decode(bytes.first(cut), out.data());
        // Bytes first read as UTF-8 can turn out not to be at any step, and the units written so
        // far are then wrong. So the flag is asked after each call, and the remaining steps are
        // skipped once it is set.
        if (!decoder.mustRestart())
            end = decoder.decode(bytes.sliced(cut), end);
        // finish settles what was held back for bytes that never came. It can ask for a restart
        // too: a UTF-8 character cut off by the end of the input is known to be ill-formed only
        // here.
        if (!decoder.mustRestart())
            end = decoder.finish(end);
        if (!decoder.mustRestart()) {
            *encoding = decoder.encoding();
            return QStringView(out.data(), end).toString();
        }
        // The same decoder goes on with the encoding now fixed, and the next attempt gives it all
        // the bytes again from the first.
        decoder.restartAsCp936();
    }
    // Reached only when the second attempt asks for a restart as well; *encoding then still holds
    // what the caller put there.
    return u"(restarted twice)"_qs;
}

// Records as the export writes them, with every line rule in them: empty lines before the first,
// a lone CR, a lone LF inside a line, an empty line inside and a break at the end.
const QString EncodingFixture = u"\r\n\r\n"_qs + test::recordLine(1, u"03080001"_qs) + u"\r\n"_qs +
                                test::recordLine(2, u"03080002"_qs) + u"\r尾行\n续\r\n\r\n"_qs +
                                test::recordLine(3, u"03080003"_qs) + u"\r\n"_qs;
// What the line rules leave of the fixture: the two leading breaks and the final one are gone and
// the lone CR has become CR LF, while the lone LF and the empty line inside stay as they were.
const QString EncodingFixtureText =
    test::recordLine(1, u"03080001"_qs) + u"\r\n"_qs + test::recordLine(2, u"03080002"_qs) +
    u"\r\n尾行\n续\r\n\r\n"_qs + test::recordLine(3, u"03080003"_qs);

} // namespace

// Lets the type travel through Qt's meta-type system, which addColumn and QFETCH rely on. The
// macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(velmora::RecordEncoding)

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: for a slot with a _data partner it calls the partner first,
    // then the slot once for each row. Renaming one without the other leaves QFETCH without its
    // table.
    void lineRules_data();
    void lineRules();
    void chunkBoundaries_data();
    void chunkBoundaries();
    void cp936_data();
    void cp936();
    void cp936PairTable();
    void encodings_data();
    void encodings();
    void gbkLabelNeverUtf8();
    void refusedForEncoding_data();
    void refusedForEncoding();
    void cp936FixtureEncoder_data();
    void cp936FixtureEncoder();
    void missingFile_data();
    void missingFile();
    void unreadableFile_data();
    void unreadableFile();
    void hiddenOrSystemMark_data();
    void hiddenOrSystemMark();
    void failedReadKeepsNothing();
    void moreThan16BitLines();
    void fields_data();
    void fields();
    void extractField_data();
    void extractField();
    void accountRule_data();
    void accountRule();
};

void TestRecords::lineRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("alltxt");
    // The caption is the highest line index, not the number of lines: three lines give "2", and
    // one line gives "0" just as an empty file does.
    QTest::addColumn<QString>("count");

    QTest::newRow("empty file") << QByteArray() << QString() << u"0"_qs;
    QTest::newRow("one line, no final break") << QByteArray("A") << u"A"_qs << u"0"_qs;
    QTest::newRow("one line, final CR LF") << QByteArray("A\r\n") << u"A"_qs << u"0"_qs;
    QTest::newRow("three lines, CR LF after each")
        << QByteArray("A\r\nB\r\nC\r\n") << u"A\r\nB\r\nC"_qs << u"2"_qs;
    // Just one final break is dropped. Of the two breaks after C the first stays in the text and
    // opens an empty fourth line, whose index is 3.
    QTest::newRow("empty fourth line keeps its CR LF")
        << QByteArray("A\r\nB\r\nC\r\n\r\n") << u"A\r\nB\r\nC\r\n"_qs << u"3"_qs;
    QTest::newRow("leading empty lines dropped, inner one kept")
        << QByteArray("\r\n\r\nA\r\n\r\nB") << u"A\r\n\r\nB"_qs << u"2"_qs;
    // The rule for leading empty lines uses up the whole file here, so the result is the same as
    // for an empty one.
    QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\r\n") << QString() << u"0"_qs;
    QTest::newRow("leading lone CRs dropped") << QByteArray("\r\rA") << u"A"_qs << u"0"_qs;
    QTest::newRow("lone CR ends lines") << QByteArray("A\rB\rC\r") << u"A\r\nB\r\nC"_qs << u"2"_qs;
    // The first CR has no LF after it and ends line A by itself; the CR LF that follows then ends
    // a line with nothing in it.
    QTest::newRow("lone CR then CR LF is an empty line")
        << QByteArray("A\r\r\nB") << u"A\r\n\r\nB"_qs << u"2"_qs;
    // An LF without a CR before it neither ends a line nor is dropped at the end of the file, so
    // this is one line that holds three LFs.
    QTest::newRow("lone LF is an ordinary character")
        << QByteArray("A\nB\nC\n") << u"A\nB\nC\n"_qs << u"0"_qs;
    QTest::newRow("LF then CR: the CR alone ends the line")
        << QByteArray("A\n\rB") << u"A\n\r\nB"_qs << u"1"_qs;
    QTest::newRow("GBK Chinese decoded")
        << GbkAccountLabel + "\r\nX" << u"用户编号：0308 地址：\r\nX"_qs << u"1"_qs;
    // 0D cannot be the second byte of a pair, so 81 becomes U+FFFD alone. The CR is not swallowed
    // with it: CR LF still counts as the final break and is dropped.
    QTest::newRow("lead byte before the final break becomes U+FFFD")
        << QByteArray("A\x81\r\n") << u"A\uFFFD"_qs << u"0"_qs;
}

// Every row goes through the file beside the program and through the in-memory entry point.
void TestRecords::lineRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, alltxt);
    QFETCH(QString, count);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // LoadRecordFile is given the folder and looks for this name in it, so the name here must
    // match exactly.
    QVERIFY(writeFile(QDir(dir.path()).filePath(u"Velmora.txt"_qs), bytes));

    const LoadResult result = LoadRecordFile(dir.path());
    QCOMPARE(result.status, LoadResult::Status::Loaded);
    QCOMPARE(result.text.alltxt(), alltxt);
    QCOMPARE(result.text.countCaption(), count);
    // Checks the lines against the text itself: they must be cut at the very breaks that alltxt
    // shows, with a lone LF left inside its line.
    QCOMPARE(linesOf(result.text), piecesOf(alltxt));

    const RecordText fromBytes = recordTextFromBytes(bytes);
    QCOMPARE(fromBytes.alltxt(), alltxt);
    QCOMPARE(fromBytes.countCaption(), count);
}

void TestRecords::chunkBoundaries_data()
{
    QTest::addColumn<QByteArray>("tail"); // the bytes that follow a chunk less its last byte
    QTest::addColumn<QString>("expectedTail");
    QTest::addColumn<QString>("count");

    // At the chunk's end a CR may be a break of its own or the first half of CR LF. Deciding
    // before the next chunk's first byte is seen would make two breaks of one, and the count would
    // be "2" instead of "1".
    QTest::newRow("CR LF split across chunks") << QByteArray("\r\nB") << u"\r\nB"_qs << u"1"_qs;
    QTest::newRow("lone CR at a chunk's end") << QByteArray("\rB") << u"\r\nB"_qs << u"1"_qs;
    QTest::newRow("CR at a chunk's end, CR LF after")
        << QByteArray("\r\r\nB") << u"\r\n\r\nB"_qs << u"2"_qs;
    // C4 is the last byte of the first chunk and E3 the first of the second, so the lead byte must
    // be carried over from one read to the next.
    QTest::newRow("GBK character split across chunks")
        << QByteArray("\xc4\xe3") << u"你"_qs << u"0"_qs;
}

void TestRecords::chunkBoundaries()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, expectedTail);
    QFETCH(QString, count);

    // The tail's first byte is the last byte of the first chunk.
    const QByteArray filler(RecordReadChunk - 1, 'x');
    // With the filler one byte short of a chunk, the tail "\r\nB" leaves its CR in the first chunk
    // and its LF in the second.
    const QByteArray bytes = filler + tail;
    const QString alltxt = QString::fromLatin1(filler) + expectedTail;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // loadRecordFileAt takes the path of the file itself, so the name need not be the one
    // LoadRecordFile looks for.
    const QString path = QDir(dir.path()).filePath(u"records.txt"_qs);
    QVERIFY(writeFile(path, bytes));

    const LoadResult result = loadRecordFileAt(path);
    QCOMPARE(result.status, LoadResult::Status::Loaded);
    QVERIFY(result.text.alltxt() == alltxt);
    QCOMPARE(result.text.countCaption(), count);
    QVERIFY(recordTextFromBytes(bytes).alltxt() == alltxt);
}

// Code page 936 as Windows defines it, and our one rule for ill-formed bytes. Every row is decoded
// cut at each of its bytes, and loaded from memory and from a device; with atChunkEdge, a filler
// of RecordReadChunk - 1 bytes goes first, so the row's first byte is the last of the first chunk.
void TestRecords::cp936_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("atChunkEdge");

    QTest::newRow("ASCII is itself")
        << QByteArray("A 0308~{\"}\x7f") << u"A 0308~{\"}\x7f"_qs << false;
    QTest::newRow("0x80 is the euro sign") << QByteArray("\x80") << u"€"_qs << false;
    QTest::newRow("0xFF is U+F8F5") << QByteArray("\xff") << u"\uF8F5"_qs << false;
    QTest::newRow("FE 50 is U+E815") << QByteArray("\xfe\x50") << u"\uE815"_qs << false;
    QTest::newRow("D6 D0 is 中") << QByteArray("\xd6\xd0") << u"中"_qs << false;
    QTest::newRow("81 40 is 丂") << QByteArray("\x81\x40") << u"丂"_qs << false;
    // Pairs are taken from the left: the second 81 is used up as a trail byte, so it cannot lead
    // the 40 after it, although 81 40 is a pair as well.
    QTest::newRow("81 81 is a pair, 40 after it ASCII")
        << QByteArray("\x81\x81\x40") << u"\u4E96@"_qs << false;
    QTest::newRow("account label") << GbkAccountLabel << u"用户编号：0308 地址："_qs << false;
    QTest::newRow("lone lead byte at the end of the file")
        << QByteArray("A\x81") << u"A\uFFFD"_qs << false;
    // 7F is no trail byte. The lead byte alone is replaced, and the byte after it is decoded
    // afresh, so no good byte is lost with a bad one.
    QTest::newRow("lead byte, then 7F") << QByteArray("\x81\x7f") << u"\uFFFD\x7f"_qs << false;
    QTest::newRow("lead byte, then a blank") << QByteArray("\x81\x20") << u"\uFFFD "_qs << false;
    QTest::newRow("lead byte, then FF") << QByteArray("\x81\xff") << u"\uFFFD\uF8F5"_qs << false;
    QTest::newRow("lead byte, then a break")
        << QByteArray("\xd6\r\nB") << u"\uFFFD\r\nB"_qs << false;
    QTest::newRow("bad trail byte, load goes on")
        << QByteArray("\x81\x7f\r\nB") << u"\uFFFD\x7f\r\nB"_qs << false;

    QTest::newRow("pair cut by the chunk edge") << QByteArray("\xd6\xd0") << u"中"_qs << true;
    QTest::newRow("lead byte at the chunk edge, then 7F")
        << QByteArray("\x81\x7f") << u"\uFFFD\x7f"_qs << true;
    QTest::newRow("lead byte at the chunk edge, then a lead byte of a pair")
        << QByteArray("\x81\x20\xd6\xd0") << u"\uFFFD 中"_qs << true;
    // The file is exactly one chunk long, so no further byte settles the lead byte; the end of the
    // input has to turn it into U+FFFD.
    QTest::newRow("lead byte at the chunk edge and the end of the file")
        << QByteArray("\x81") << u"\uFFFD"_qs << true;
    QTest::newRow("CR LF cut by the chunk edge, Chinese after")
        << QByteArray("\r\n\xd6\xd0") << u"\r\n中"_qs << true;
}

void TestRecords::cp936()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, atChunkEdge);

    // The cut runs from 0 to the full size, both included, so empty pieces are tried too. Wherever
    // the cut falls, the decoder must carry a lone lead byte over to the second call and give the
    // same text.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Cp936Decoder decoder;
        // Room has to be made before decoding, since decode and finish write through a bare
        // pointer with no length.
        std::u16string out(size_t(Cp936Decoder::requiredSpace(bytes.size()) + 1), u'\0');
        char16_t *end = decoder.decode(QByteArrayView(bytes).first(cut), out.data());
        end = decoder.decode(QByteArrayView(bytes).sliced(cut), end);
        end = decoder.finish(end);
        QCOMPARE(QStringView(out.data(), end), text);
    }
    QCOMPARE(decodeCp936(bytes), text);

    const QByteArray filler = atChunkEdge ? QByteArray(RecordReadChunk - 1, 'x') : QByteArray();
    // QBuffer works on this array through its address and does not own it, so the array must be
    // modifiable and outlive the device.
    QByteArray file = filler + bytes;
    const QString alltxt = QString::fromLatin1(filler) + text;
    QVERIFY(recordTextFromBytes(file).alltxt() == alltxt);
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The bytes come from the buffer; no file of this name has been written.
    const LoadResult result = readRecordDevice(device, u"Velmora.txt"_qs);
    QCOMPARE(result.status, LoadResult::Status::Loaded);
    QVERIFY(result.text.alltxt() == alltxt);
}

// The hash of every pair's code unit: Windows' own table, as both ICU and MultiByteToWideChar(936)
// give it. A platform whose converter differs on any pair fails here. The fixture writer gives
// every mapped pair back from its code unit.
void TestRecords::cp936PairTable()
{
    // Compared as base-16 text, so that a failure shows both hashes in the form in which the
    // expected one is written here.
    QCOMPARE(QString::number(cp936PairTableHash(), 16), u"4fb7734736fdc569"_qs);

    for (int lead = Cp936LeadFirst; lead <= Cp936LeadLast; ++lead) {
        for (int trail = Cp936TrailFirst; trail <= Cp936TrailLast; ++trail) {
            const char16_t unit = cp936Pair(uchar(lead), uchar(trail));
            // 0 stands for a pair that has no character; there is nothing to encode back.
            if (unit == 0)
                continue;
            // A mapped pair is a single UTF-16 unit, so a view of length 1 on the local variable
            // is a whole text.
            const std::optional<QByteArray> bytes = test::encodeCp936(QStringView(&unit, 1));
            QVERIFY(bytes);
            // Checked by decoding again and not against lead and trail, so if two pairs shared a
            // unit, the bytes of either would pass.
            QCOMPARE(decodeCp936(*bytes), QString(QChar(unit)));
        }
    }
}

// The fixture writer is the exact reverse of the decoder, on every pair and single byte.
// The encoding is decided from the bytes, and the same records give the same record text in each.
// Every row goes through the file beside the program, through memory, and through the decoder
// with its bytes cut in two at every place (small rows only).
void TestRecords::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<RecordEncoding>("encoding");
    QTest::addColumn<QString>("alltxt");

    // The first entry names std::pair and so sets the element type of the list; the bare braces
    // after it convert to that type.
    for (const auto &[name, encoding] : {std::pair{"code page 936", RecordEncoding::Cp936},
                                         {"UTF-8", RecordEncoding::Utf8},
                                         {"UTF-8 with BOM", RecordEncoding::Utf8Bom},
                                         {"UTF-16 LE", RecordEncoding::Utf16Le},
                                         {"UTF-16 BE", RecordEncoding::Utf16Be}}) {
        QTest::newRow(name) << test::recordBytesIn(EncodingFixture, encoding) << encoding
                            << EncodingFixtureText;
    }
    // ASCII bytes mean the same in UTF-8 and in code page 936, so they prove nothing either way,
    // and code page 936 is what gets reported.
    QTest::newRow("ASCII alone reads as code page 936")
        << QByteArray("A 0308\r\nB 0308") << RecordEncoding::Cp936 << u"A 0308\r\nB 0308"_qs;
    // 一 is D2 BB in code page 936, which UTF-8 reads as U+04BB.
    QTest::newRow("GBK whose first characters are UTF-8 too")
        << test::recordBytes(u"一一"_qs + test::recordLine(1, u"03080001"_qs))
        << RecordEncoding::Cp936 << u"一一"_qs + test::recordLine(1, u"03080001"_qs);
    // Each 一 takes two bytes, so RecordReadChunk / 2 + 1 of them fill more than the first chunk
    // with bytes that are also valid UTF-8. The account label that disproves it comes only after
    // that, when a chunk has already been decoded.
    const QString wholeChunk =
        QString(RecordReadChunk / 2 + 1, u'一') + u"\r\n"_qs + test::recordLine(1, u"03080001"_qs);
    QTest::newRow("GBK that is UTF-8 for more than a chunk: read again")
        << test::recordBytes(wholeChunk) << RecordEncoding::Cp936 << wholeChunk;
    // E4 B8 AD is a whole character, but the second E4 B8 lacks its third byte. Read as code page
    // 936, the five bytes are the pairs E4 B8 and AD E4 and a lone lead byte B8.
    QTest::newRow("UTF-8 cut off by the end of the file is not UTF-8")
        << QByteArray("A \xE4\xB8\xAD\xE4\xB8") << RecordEncoding::Cp936
        << decodeCp936("A \xE4\xB8\xAD\xE4\xB8");
    // E4, the first of the three bytes of 中, ends the first chunk; B8 AD begin the second.
    QTest::newRow("UTF-8 character cut by the chunk's edge")
        << QByteArray(RecordReadChunk - 1, 'x') + u"中文"_qs.toUtf8() << RecordEncoding::Utf8
        << QString(RecordReadChunk - 1, u'x') + u"中文"_qs;
    // Only the first EF BB BF is taken off as the mark. The literal is in two parts because a hex
    // escape takes all hex digits that follow, and A is one.
    QTest::newRow("a second UTF-8 mark is a character") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                      "A")
                                                        << RecordEncoding::Utf8Bom << u"\uFEFFA"_qs;
    QTest::newRow("UTF-8 mark alone")
        << QByteArray("\xEF\xBB\xBF") << RecordEncoding::Utf8Bom << QString();
    // After a mark there is no falling back to code page 936: FF gives one U+FFFD, and the
    // unfinished E4 B8 at the end gives two.
    QTest::newRow("ill-formed UTF-8 after the mark: a U+FFFD for each byte")
        << QByteArray("\xEF\xBB\xBF"
                      "A\xFF"
                      "B\xE4\xB8")
        << RecordEncoding::Utf8Bom << u"A\uFFFDB\uFFFD\uFFFD"_qs;
    // The first chunk ends with E4 B8, which the A after it proves ill-formed: the A stays.
    QTest::newRow("ill-formed UTF-8 cut by the chunk's edge loses nothing")
        << "\xEF\xBB\xBF" + QByteArray(RecordReadChunk - 5, 'x') +
               "\xE4\xB8"
               "A"
        << RecordEncoding::Utf8Bom << QString(RecordReadChunk - 5, u'x') + u"\uFFFD\uFFFDA"_qs;
    // The length 5 is given because the text holds a NUL, at which the constructor would otherwise
    // stop. After the mark, 41 00 is A, and 42 has no second byte.
    QTest::newRow("odd last byte of UTF-16 becomes U+FFFD")
        << QByteArray("\xFF\xFE"
                      "A\0B",
                      5)
        << RecordEncoding::Utf16Le << u"A\uFFFD"_qs;
    QTest::newRow("FF alone begins no mark")
        << QByteArray("\xFF") << RecordEncoding::Cp936 << u"\uF8F5"_qs;
    QTest::newRow("EF BB alone begins no mark")
        << QByteArray("\xEF\xBB") << RecordEncoding::Cp936 << decodeCp936("\xEF\xBB");
}

void TestRecords::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(RecordEncoding, encoding);
    QFETCH(QString, alltxt);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(QDir(dir.path()).filePath(u"Velmora.txt"_qs), bytes));
    const LoadResult fromFile = LoadRecordFile(dir.path());
    QCOMPARE(fromFile.status, LoadResult::Status::Loaded);
    QCOMPARE(fromFile.encoding, encoding);
    QVERIFY(fromFile.text.alltxt() == alltxt);
    QCOMPARE(linesOf(fromFile.text), piecesOf(alltxt));

    const LoadResult fromBytes = readRecordBytes(bytes);
    QCOMPARE(fromBytes.encoding, encoding);
    QVERIFY(fromBytes.text.alltxt() == alltxt);

    // n bytes take n + 1 decodings of all n bytes, about 17 million bytes for a row of 4096, so
    // longer rows stop here.
    if (bytes.size() > 4096)
        return;
    RecordEncoding whole = RecordEncoding::Cp936;
    // With a cut of 0 the second call gets all the bytes at once. This result is the measure for
    // the other cuts, which must give the same text and the same encoding.
    const QString text = decodedInTwo(bytes, 0, &whole);
    QCOMPARE(whole, encoding);
    for (qsizetype cut = 1; cut <= bytes.size(); ++cut) {
        RecordEncoding decided = RecordEncoding::Cp936;
        QCOMPARE(decodedInTwo(bytes, cut, &decided), text);
        QCOMPARE(decided, encoding);
    }
}

// A record file in code page 936 that holds the account label is never taken for UTF-8: D3 C3,
// the label's first pair, is two bytes of C0 or above side by side, which UTF-8 never has. Here
// for the label after and before every byte, and for the export's own lines.
void TestRecords::gbkLabelNeverUtf8()
{
    const QByteArray label = test::recordBytes(AccountLabel.toString());
    // The neighbours matter because a byte before or after could combine with the label's own
    // bytes. It never helps: D3 needs a byte from 80 to BF after it, and C3 is not one.
    for (int before = 0; before < 256; ++before) {
        for (int after = 0; after < 256; ++after) {
            const QByteArray bytes = char(before) + label + char(after);
            // A new decoder for each combination, since the error flag and any unfinished
            // character would otherwise carry over from the last one.
            QStringDecoder utf8(QStringDecoder::Utf8);
            // decode returns an object that does its work only when it is turned into a string.
            // Without this assignment nothing would be decoded and hasError would stay false.
            const QString decoded = utf8.decode(bytes);
            QVERIFY2(utf8.hasError(), bytes.toHex().constData());
        }
    }
    QStringList lines;
    // The accounts run from 03080000 to 03080199: the index is padded with zeros to four digits.
    for (int i = 0; i < 200; ++i)
        lines << test::recordLine(i, u"0308%1"_qs.arg(i, 4, 10, QLatin1Char('0')));
    const QString text = lines.join(u"\r\n");
    const LoadResult loaded = readRecordBytes(test::recordBytes(text));
    QCOMPARE(loaded.encoding, RecordEncoding::Cp936);
    QVERIFY(loaded.text.alltxt() == text);
}

// A text with no account label whose bytes hold it in another encoding is refused, and nothing of
// it is kept: its pictures would be mojibake.
void TestRecords::refusedForEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("reason"); // what the reason names

    const QString records = test::recordLine(1, u"03080001"_qs) + u"\r\n"_qs +
                            test::recordLine(2, u"03080002"_qs) + u"\r\n"_qs;
    // recordBytesIn puts the two-byte mark first for UTF-16, and sliced(2) takes it off again.
    // What is left has no sign of its encoding but the label's bytes.
    QTest::newRow("UTF-16 LE without a mark")
        << test::recordBytesIn(records, RecordEncoding::Utf16Le).sliced(2)
        << QStringList{u"UTF-16 LE"_qs, u"没有字节顺序标记"_qs};
    QTest::newRow("UTF-16 BE without a mark")
        << test::recordBytesIn(records, RecordEncoding::Utf16Be).sliced(2)
        << QStringList{u"UTF-16 BE"_qs, u"没有字节顺序标记"_qs};
    // The label's bytes start four bytes before the first chunk's end.
    const QString cutLabel =
        QString((RecordReadChunk - 4) / 2, u'x') + AccountLabel.toString() + u"0308"_qs;
    // (RecordReadChunk - 4) / 2 characters of two bytes fill all but four bytes of the first
    // chunk, so 用户 lies in it and the rest of the label in the next. The search must therefore
    // reach across reads.
    QTest::newRow("UTF-16 LE without a mark, the label cut by the chunk's edge")
        << test::recordBytesIn(cutLabel, RecordEncoding::Utf16Le).sliced(2)
        << QStringList{u"UTF-16 LE"_qs};
    // FF occurs nowhere in UTF-8, so this one byte rules it out for the whole file; the label is
    // then present as UTF-8 bytes but not in the text read as code page 936.
    QTest::newRow("UTF-8 but for one byte") << records.toUtf8() + "\xFF\r\n"
                                            << QStringList{u"UTF-8"_qs, u"不是 UTF-8 的字节"_qs};
    // The mark settles the encoding, so the bytes after it are not tried as code page 936; the
    // reason has to name both what the mark says and what the bytes are.
    QTest::newRow("a UTF-8 mark before code page 936")
        << "\xEF\xBB\xBF" + test::recordBytes(records)
        << QStringList{u"表示 UTF-8 编码"_qs, u"是 GBK 编码"_qs};
    QTest::newRow("a UTF-16 mark before code page 936")
        << "\xFF\xFE" + test::recordBytes(records)
        << QStringList{u"表示 UTF-16 LE 编码"_qs, u"是 GBK 编码"_qs};
}

void TestRecords::refusedForEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(QDir(dir.path()).filePath(u"Velmora.txt"_qs), bytes));
    // The list holds both results by value for as long as the loop runs. File and memory must
    // refuse the same bytes with the same facts in the reason.
    for (const LoadResult &result : {LoadRecordFile(dir.path()), readRecordBytes(bytes)}) {
        QCOMPARE(result.status, LoadResult::Status::Unreadable);
        for (const QString &word : reason)
            QVERIFY2(result.error.contains(word), qPrintable(result.error));
        QVERIFY(result.error.contains(u"“用户编号：”"_qs));
        QVERIFY(result.text.isEmpty());
        QCOMPARE(result.text.countCaption(), u"0"_qs);
    }
}

void TestRecords::cp936FixtureEncoder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // empty: no form in code page 936

    // The QByteArray needs its length spelled out because of the NUL; the string literal with _qs
    // knows its own.
    QTest::newRow("ASCII, NUL included") << u"A\0\x7f"_qs << QByteArray("A\0\x7f", 3);
    QTest::newRow("the euro sign takes its single byte") << u"€"_qs << QByteArray("\x80");
    QTest::newRow("U+F8F5 takes its single byte") << u"\uF8F5"_qs << QByteArray("\xff");
    QTest::newRow("Chinese") << u"用户编号：0308 地址："_qs << GbkAccountLabel;
    // One character without a form fails the whole text: the A before it is not returned by
    // itself.
    QTest::newRow("a character outside the code page") << u"A😀"_qs << QByteArray();
    QTest::newRow("U+FFFD has no form") << u"\uFFFD"_qs << QByteArray();
}

void TestRecords::cp936FixtureEncoder()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    const std::optional<QByteArray> encoded = test::encodeCp936(text);
    // Empty bytes in a row mean that encoding must fail, so an empty text, which has an empty
    // form, cannot be tested through this table.
    if (bytes.isEmpty()) {
        QVERIFY(!encoded);
        return;
    }
    QVERIFY(encoded);
    QCOMPARE(*encoded, bytes);
    QCOMPARE(decodeCp936(*encoded), text);
}

void TestRecords::missingFile_data()
{
    QTest::addColumn<QString>("setup");

    QTest::newRow("no file") << u"none"_qs;
    // A directory under the record file's name counts as missing, not as unreadable.
    QTest::newRow("a directory of that name") << u"directory"_qs;
    // A path built with a backslash would name this file on Linux.
    QTest::newRow("only a file named with a literal backslash") << u"backslash"_qs;
}

void TestRecords::missingFile()
{
    QFETCH(QString, setup);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    QVERIFY(root.mkdir(u"app"_qs));
    // The program's folder is one level below the temporary one, so that root can hold a file
    // whose whole name is "app\Velmora.txt": the file that joining folder and name with a
    // backslash would reach.
    const QString appDir = root.filePath(u"app"_qs);
    if (setup == u"directory")
        QVERIFY(QDir(appDir).mkdir(u"Velmora.txt"_qs));
    else if (setup == u"backslash") {
#ifdef Q_OS_WIN
        QSKIP("on Windows a backslash separates folders: that name is the record file itself");
#endif
        // The content would load if the file were found, so the Missing status below proves that
        // it was not opened.
        QVERIFY(writeFile(root.filePath(u"app\\Velmora.txt"_qs), "A\r\nB 0308\r\nC"));
    }

    const LoadResult result = LoadRecordFile(appDir);
    QCOMPARE(result.status, LoadResult::Status::Missing);
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.text.countCaption(), u"0"_qs);
    // Missing carries no reason, unlike Unreadable, which must give one.
    QVERIFY(result.error.isEmpty());
}

// Root ignores permission bits, so the failures come from files that refuse root as well.
void TestRecords::unreadableFile_data()
{
    QTest::addColumn<QString>("target");

    // Reading starts at offset 0, which stands for address 0 of the process; nothing is mapped
    // there, so the open succeeds and the first read fails.
    QTest::newRow("opens, but every read fails") << u"/proc/self/mem"_qs;
    QTest::newRow("cannot be opened for reading") << u"/proc/sys/vm/drop_caches"_qs;
}

void TestRecords::unreadableFile()
{
    QFETCH(QString, target);
#ifndef Q_OS_LINUX
    // QSKIP returns from the function, so on other systems the rest is compiled but not run.
    QSKIP("the fixtures are Linux /proc files");
#endif
    if (!QFileInfo(target).isFile())
        QSKIP("no such file on this system");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).filePath(u"Velmora.txt"_qs);
    // The link has the name the loader looks for and leads to the file that refuses to be read, so
    // the failure comes through the ordinary path.
    QVERIFY(QFile::link(target, path));

    const LoadResult result = LoadRecordFile(dir.path());
    QCOMPARE(result.status, LoadResult::Status::Unreadable);
    // The path reported is that of the link beside the program, not its target, and is written
    // with the system's own separators.
    QCOMPARE(result.path, QDir::toNativeSeparators(path));
    QVERIFY2(!result.error.isEmpty(), "the user is told why");
    QVERIFY(result.text.isEmpty());
    QCOMPARE(result.text.countCaption(), u"0"_qs);
}

// The file beside the program that the user cannot see counts as missing; a file the user named
// by its path is read whatever its marks.
void TestRecords::hiddenOrSystemMark_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("named"); // loadRecordFileAt, as velmora-cli's --records
    QTest::addColumn<bool>("loaded");

    QTest::newRow("no mark, beside the program") << u"none"_qs << false << true;
    QTest::newRow("hidden, beside the program") << u"hidden"_qs << false << false;
    QTest::newRow("system, beside the program") << u"system"_qs << false << false;
    QTest::newRow("hidden, named by its path") << u"hidden"_qs << true << true;
    QTest::newRow("system, named by its path") << u"system"_qs << true << true;
}

void TestRecords::hiddenOrSystemMark()
{
#ifndef Q_OS_WIN
    // QFETCH is on the other side of the #else, so elsewhere the table is filled but its rows are
    // skipped unread.
    QSKIP("only Windows marks files hidden or system");
#else
    QFETCH(QString, mark);
    QFETCH(bool, named);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = QDir(dir.path()).filePath(u"Velmora.txt"_qs);
    QVERIFY(writeFile(path, "A 0308\r\nB 0308"));
    // FILE_ATTRIBUTE_NORMAL is valid only by itself; it stands for no other mark and is used below
    // to clear the marks again.
    const DWORD attributes = mark == u"hidden"   ? FILE_ATTRIBUTE_HIDDEN
                             : mark == u"system" ? FILE_ATTRIBUTE_SYSTEM
                                                 : FILE_ATTRIBUTE_NORMAL;
    // On Windows wchar_t has 16 bits, like the units of utf16(). The temporary string behind the
    // pointer lives until the call has ended.
    QVERIFY(SetFileAttributesW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), attributes));

    const LoadResult result = named ? loadRecordFileAt(path) : LoadRecordFile(dir.path());
    QCOMPARE(result.status, loaded ? LoadResult::Status::Loaded : LoadResult::Status::Missing);
    QCOMPARE(result.text.alltxt(), loaded ? u"A 0308\r\nB 0308"_qs : QString());
    // The temporary folder can take its file away again.
    SetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                       FILE_ATTRIBUTE_NORMAL);
#endif
}

void TestRecords::failedReadKeepsNothing()
{
    // Two whole lines and the start of a third are delivered before the failure, so there is
    // something that could wrongly be kept.
    FailingDevice device("A 0308\r\nB 0308\r\nC");
    QVERIFY(device.open(QIODevice::ReadOnly));

    const LoadResult result = readRecordDevice(device, u"/records/Velmora.txt"_qs);
    QCOMPARE(result.status, LoadResult::Status::Unreadable);
    // The device's own error string must reach the reason shown to the user.
    QVERIFY2(result.error.contains(u"simulated read error"_qs), qPrintable(result.error));
    QVERIFY(result.text.isEmpty());
    QVERIFY(result.text.lines().isEmpty());
    QCOMPARE(result.text.countCaption(), u"0"_qs);
}

void TestRecords::moreThan16BitLines()
{
    // Above 32767, the largest signed 16-bit number, so an index kept in such a type would
    // overflow.
    constexpr qsizetype LineCount = 40000;
    QByteArray bytes;
    for (qsizetype i = 0; i < LineCount; ++i)
        bytes += "R" + QByteArray::number(i) + "\r\n";

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(QDir(dir.path()).filePath(u"Velmora.txt"_qs), bytes));

    const LoadResult result = LoadRecordFile(dir.path());
    QCOMPARE(result.status, LoadResult::Status::Loaded);
    // Each line ends in CR LF and the last break is dropped, so no empty line follows R39999 and
    // the highest index is 39999.
    QCOMPARE(result.text.highestIndex(), LineCount - 1);
    QCOMPARE(result.text.countCaption(), u"39999"_qs);
    QCOMPARE(result.text.lines().size(), LineCount);
    // 32768 is the first index that a signed 16-bit number cannot hold.
    QCOMPARE(result.text.lines()[32768].toString(), u"R32768"_qs);
    QCOMPARE(result.text.lines().last().toString(), u"R39999"_qs);
}

void TestRecords::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // RecordID, Number, Message, Time, SendState
    QTest::addColumn<QString>("account");

    QTest::newRow("the example line")
        << uR"({"RecordID":17,"Number":"555","Message":"用户编号：0308 地址：X","Time":"T","SendState":"S"})"_qs
        << QStringList{u"17"_qs, u"555"_qs, u"用户编号：0308 地址：X"_qs, u"T"_qs, u"S"_qs}
        << u"0308"_qs;
    // The value of RecordID ends at a comma. Here none follows, so it runs on to the end of the
    // line and takes the closing brace with it.
    QTest::newRow("RecordID last runs to the line's end")
        << uR"({"Number":"555","Message":"M","Time":"T","SendState":"S","RecordID":17})"_qs
        << QStringList{u"17}"_qs, u"555"_qs, u"M"_qs, u"T"_qs, u"S"_qs} << QString();
    // Fields are found by exact text, not by parsing JSON. The marker of RecordID ends at the
    // colon, so the blank counts as value; that of Number includes the opening quote, so the blank
    // keeps it from matching.
    QTest::newRow("blank after the colon: kept, or the marker is not found")
        << uR"({"RecordID": 17,"Number": "555","Message":"M","Time":"T","SendState":"S"})"_qs
        << QStringList{u" 17"_qs, QString(), u"M"_qs, u"T"_qs, u"S"_qs} << QString();
    QTest::newRow("empty text value")
        << uR"({"RecordID":1,"Number":"","Message":"M","Time":"T","SendState":"S"})"_qs
        << QStringList{u"1"_qs, QString(), u"M"_qs, u"T"_qs, u"S"_qs} << QString();
    // The first quote ends the value whatever stands before it, so the backslash stays as the last
    // character and the rest of the message is left out.
    QTest::newRow("escaped quote ends the message after the backslash")
        << uR"({"RecordID":1,"Number":"5","Message":"say \"hi\"","Time":"T","SendState":"S"})"_qs
        << QStringList{u"1"_qs, u"5"_qs, u"say \\"_qs, u"T"_qs, u"S"_qs} << QString();
    // The account ends at one blank followed by 地址. Of two blanks the second belongs to that
    // terminator, and the first stays in the account.
    QTest::newRow("two blanks before 地址 leave one in the account")
        << uR"({"Message":"用户编号：0308001  地址：X"})"_qs
        << QStringList{QString(), QString(), u"用户编号：0308001  地址：X"_qs, QString(), QString()}
        << u"0308001 "_qs;
    QTest::newRow("half-width colon in the account label")
        << uR"({"Message":"用户编号:0308001 地址：X"})"_qs
        << QStringList{QString(), QString(), u"用户编号:0308001 地址：X"_qs, QString(), QString()}
        << QString();
    // The account is looked for in the line as a whole, so it is found even where there is no
    // Message field around it.
    QTest::newRow("no address label: account runs to the line's end")
        << u"用户编号：0308001"_qs
        << QStringList{QString(), QString(), QString(), QString(), QString()} << u"0308001"_qs;
}

void TestRecords::fields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QString, account);

    const RecordFields got = recordFieldsOf(line);
    // The outer parentheses keep the commas of the braced list from being read as separate
    // arguments of the macro.
    QCOMPARE((QStringList{got.RecordID, got.Number, got.Message, got.Time, got.SendState}), fields);
    QCOMPARE(AccountNumber(line), account);
}

void TestRecords::extractField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<QString>("value");

    QTest::newRow("value up to the terminator")
        << u"a<k>val;rest"_qs << u"<k>"_qs << u";"_qs << u"val"_qs;
    QTest::newRow("terminator right after the marker")
        << u"<k>;x"_qs << u"<k>"_qs << u";"_qs << QString();
    QTest::newRow("no terminator: to the line's end")
        << u"<k>value"_qs << u"<k>"_qs << u";"_qs << u"value"_qs;
    QTest::newRow("marker missing") << u"abc;"_qs << u"<k>"_qs << u";"_qs << QString();
    QTest::newRow("marker last in the line") << u"abc<k>"_qs << u"<k>"_qs << u";"_qs << QString();
    // The marker's next occurrence ends a value just as the terminator does. Here it follows at
    // once, so the value is empty and not "v".
    QTest::newRow("marker directly followed by itself")
        << u"<k><k>v;"_qs << u"<k>"_qs << u";"_qs << QString();
    QTest::newRow("first occurrence counts, value stops at the second")
        << u"<k>one<k>two;"_qs << u"<k>"_qs << u";"_qs << u"one"_qs;
    // The value stops at whichever comes first: the second marker after "ab", before the semicolon
    // is reached.
    QTest::newRow("terminator after the second marker is not reached")
        << u"<k>ab<k>c;"_qs << u"<k>"_qs << u";"_qs << u"ab"_qs;
    // <K> does not match <k>, and the full-width semicolon does not match the plain one, so the
    // value starts after the second marker and runs to the end of the line.
    QTest::newRow("case and width are exact")
        << u"<K>x;<k>y;"_qs << u"<k>"_qs << u"；"_qs << u"y;"_qs;
}

void TestRecords::extractField()
{
    QFETCH(QString, line);
    QFETCH(QString, marker);
    QFETCH(QString, terminator);
    QFETCH(QString, value);

    QCOMPARE(ExtractField(line, marker, terminator), value);
}

void TestRecords::accountRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("satisfies");

    // The rule asks for the four characters 0308 side by side, anywhere in the text; the rows
    // below break that by order, by a gap and by other code points.
    QTest::newRow("marker alone") << u"0308"_qs << true;
    QTest::newRow("marker inside a longer text") << u"ab0308cd"_qs << true;
    QTest::newRow("digits in another order") << u"0380"_qs << false;
    QTest::newRow("marker split by a blank") << u"03 08"_qs << false;
    QTest::newRow("full-width digits") << u"０３０８"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void TestRecords::accountRule()
{
    QFETCH(QString, text);
    QFETCH(bool, satisfies);

    QCOMPARE(satisfiesAccountRule(text), satisfies);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
