// The zip package a workbook is packed in: parts made of many pieces, each deflated on
// its own thread and joined into one stream, read back by libzip and by Python's zipfile (each
// checking every part's CRC), the same bytes on one thread as on many.
#include "workbook/zip_package.h"

#include "lists/zip_archive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// A part's pieces as given, and the part they make.
struct Pieces
{
    QList<QByteArray> pieces;
    QByteArray whole() const
    {
        QByteArray bytes;
        for (const QByteArray &piece : pieces)
            bytes += piece;
        return bytes;
    }
};

// The part's callback holds a reference to pieces, not a copy, so the Pieces must be a named
// object that outlives every use of the part. The callback only reads the list and replaces what
// out held.
PackagePart partOf(const QByteArray &name, const Pieces &pieces)
{
    return {name, pieces.pieces.size(),
            [&pieces](qsizetype i, QByteArray &out) { out = pieces.pieces[i]; }};
}

// Rows of text like a sheet's, from row first on.
QByteArray rows(qsizetype first, qsizetype count)
{
    // Row r holds the value r * 7, so rows(3, 2) makes rows 3 and 4 with 21 and 28, and follows on
    // from rows(1, 2).
    QByteArray bytes;
    for (qsizetype r = first; r < first + count; ++r)
        bytes += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r * 7) +
                 "</v></c></row>";
    return bytes;
}

QByteArray noise(qsizetype size)
{
    // The fixed seed gives the same bytes on every run, and a shorter noise is the beginning of a
    // longer one.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(23);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Nothing is returned when the entry does not open or a read fails, which keeps a failure apart
// from an empty part: that one gives an empty array.
std::optional<QByteArray> unpacked(ZipArchive &archive, qsizetype index)
{
    const std::unique_ptr<ZipEntryReader> reader = archive.openEntry(index);
    if (!reader)
        return std::nullopt;
    QByteArray bytes;
    char chunk[65536];
    // A read may give less than a full chunk, so the loop goes on until one gives 0; a negative
    // count is an error.
    for (qint64 got; (got = reader->read(chunk, sizeof chunk)) != 0;) {
        if (got < 0)
            return std::nullopt;
        bytes.append(chunk, got);
    }
    return bytes;
}

} // namespace

class TestZipPackage : public QObject
{
    Q_OBJECT

private slots:
    void joinedPieces_data();
    void joinedPieces();
};

void TestZipPackage::joinedPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("one piece") << QList<QByteArray>{rows(1, 1000)};
    QList<QByteArray> many;
    // Piece k starts at row 1 + k * 500, so the forty pieces run from row 1 to row 20000 without a
    // gap.
    for (qsizetype k = 0; k < 40; ++k)
        many.append(rows(1 + k * 500, 500));
    QTest::newRow("forty pieces of rows") << many;
    QTest::newRow("empty pieces first, between and last")
        << QList<QByteArray>{{}, rows(1, 300), {}, {}, rows(301, 300), {}};
    QTest::newRow("no piece: an empty part") << QList<QByteArray>{};
    // The second noise repeats the first 70000 bytes of the first one, but more than 100000 bytes
    // back, out of reach of deflate's 32 KiB window, so it does not compress either.
    QTest::newRow("bytes that do not compress, pieces larger than a deflate window")
        << QList<QByteArray>{noise(100000), rows(1, 10), noise(70000), noise(1)};
}

void TestZipPackage::joinedPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    // The part under test between two others, each of its own kind.
    const Pieces before{{"<?xml version=\"1.0\"?><a/>"}};
    const Pieces tested{pieces};
    const Pieces after{{rows(1, 2), rows(3, 2)}};
    const std::vector<PackagePart> parts{partOf("a.xml", before), partOf("dir/tested.xml", tested),
                                         partOf("z.xml", after)};
    // Zip's DOS times count in steps of two seconds; an even second comes back unchanged.
    const QDateTime modified(QDate(2026, 3, 4), QTime(5, 6, 8));
    const PackageBytes one = zipPackage(parts, modified, 1);
    QCOMPARE(one.error, QString());
    const PackageBytes many = zipPackage(parts, modified, 8);
    QCOMPARE(many.error, QString());
    QVERIFY(one.bytes == many.bytes);

    const std::unique_ptr<ZipArchive> archive = ZipArchive::open(many.bytes);
    QVERIFY(archive);
    QCOMPARE(archive->entryNames(), (QStringList{u"a.xml"_qs, u"dir/tested.xml"_qs, u"z.xml"_qs}));
    const QList<QByteArray> expected{before.whole(), tested.whole(), after.whole()};
    // The order of the entries was checked just above, so index i means the same part in the
    // archive and in expected.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const std::optional<QByteArray> read = unpacked(*archive, i);
        QVERIFY2(read, qPrintable(archive->entryNames()[i]));
        QVERIFY(*read == expected[i]);
    }

    // A reader of its own: Python's zipfile checks each CRC and the headers against the
    // directory, and gives each file's date.
    const QString python = QStandardPaths::findExecutable(u"python3"_qs);
    // Skipping here leaves the comparisons above in force; only the second reader's are left out.
    if (python.isEmpty())
        QSKIP("python3 is not installed here");
    QTemporaryDir tmp;
    const QString path = tmp.filePath(u"p.zip"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(many.bytes), many.bytes.size());
    // Closed before Python starts, so that the buffered bytes are in the file it opens.
    file.close();
    QProcess reader;
    reader.start(python, {u"-c"_qs,
                          u"import hashlib, sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "assert z.testzip() is None\n"
                          "for i in z.infolist():\n"
                          "    print(i.filename, i.compress_type, i.date_time, i.file_size,\n"
                          "          hashlib.sha1(z.read(i)).hexdigest())\n"_qs,
                          path});
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    QStringList lines;
    const QList<QByteArray> names{"a.xml", "dir/tested.xml", "z.xml"};
    // The lines repeat the script's print format: name, method 8 (deflate, expected of the empty
    // part too), date, unpacked size and SHA-1. For a.xml the size is 25.
    for (qsizetype i = 0; i < expected.size(); ++i)
        lines.append(
            u"%1 8 (2026, 3, 4, 5, 6, 8) %2 %3"_qs.arg(QString::fromLatin1(names[i]))
                .arg(expected[i].size())
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(expected[i], QCryptographicHash::Sha1).toHex())));
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             lines);
}

QTEST_GUILESS_MAIN(TestZipPackage)
#include "tst_zip_package.moc"
