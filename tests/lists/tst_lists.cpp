/*
 * Checks how an account list is turned from raw bytes into lines of text: decoding, splitting into
 * cells, choosing the account column, formatting workbook numbers, unpacking zip entries, and
 * refusing bad input with a message. Most tests are pairs: a _data slot fills a table of named
 * rows and its partner fetches one row, runs the reader on it and compares. The lower layers are
 * tested alone through small adapters that flatten cells or entries into one comparable value, and
 * readAccountList is then run over whole files. The last tests bound memory use and read a sheet
 * of the greatest height. Expected error texts are matched by their start, so rewording a message
 * breaks rows here.
 */
#include "lists/list_file.h"
#include "lists/list_text.h"
#include "lists/table.h"
#include "lists/table_preview.h"
#include "lists/xlsx.h"
#include "lists/zip_archive.h"
#include "records/cp936.h"
#include "tests/support/cp936_encoder.h"
#include "tests/support/files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/workbooks.h"

#include <zip.h>

#include <QFile>
#include <QTest>

#include <map>

using namespace velmora;

namespace {

using velmora::test::Parts;
using velmora::test::utf16;
using velmora::test::workbookParts;
using velmora::test::zipOf;

QByteArray cp936(const QString &text)
{
    // There is no fallback for text that cannot be encoded, so rows must use characters that code
    // page 936 has.
    return velmora::test::encodeCp936(text).value();
}

// A table's cells as "row:column=cell" lines, to compare in one piece.
QString cellsOf(const TableScan &scan)
{
    QStringList cells;
    QString error;
    const bool read = scan(
        [&](qsizetype row, qsizetype column, QStringView cell) {
            // The cell is substituted last, so a "%1" inside a cell's own text is not taken for a
            // placeholder.
            cells.append(u"%1:%2=%3"_qs.arg(row).arg(column).arg(cell));
            return true;
        },
        error);
    // A failed scan drops the cells gathered so far and gives the error text instead, so a partial
    // read cannot compare equal to a full listing.
    return read ? cells.join(u'|') : u"error: "_qs + error;
}

// Wraps text as a TableScan, so that the splitter and the column chooser can be tested without a
// file. The lambda holds its own copy of the text, which keeps the scan valid after the argument
// is gone. It leaves the error parameter alone because it reports success each time.
TableScan delimited(const QString &text)
{
    return [text](const CellSink &sink, QString &) {
        scanDelimitedText(text, sink);
        return true;
    };
}

// An entry unpacked a few bytes at a time; "error" when a read fails.
QByteArray unpacked(ZipArchive &zip, qsizetype index)
{
    const std::unique_ptr<ZipEntryReader> reader = zip.openEntry(index);
    // An entry that cannot be opened and one that fails midway both give "error"; the rows do not
    // tell them apart.
    if (!reader)
        return "error";
    QByteArray bytes;
    // Seven bytes is far less than a workbook part, so the reader has to keep its place across
    // many calls.
    char chunk[7];
    qint64 got = 0;
    while ((got = reader->read(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, got);
    // Zero ends the entry normally and a negative count is a failure. Bytes already read are then
    // thrown away, so a bad checksum found only at the end still shows as "error".
    return got < 0 ? "error" : bytes;
}

// Reads a fixture from the Qt resources built into the test. One that cannot be opened gives empty
// bytes, and the failure then shows up in the test that uses them.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(u":/lists/"_qs + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot named like another with "_data" added is not a test itself: it runs first and supplies the
// rows. millionRows has no such partner and runs once. A new test must be declared here as well as
// defined.
class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void encodings_data();
    void encodings();
    void delimitedCells_data();
    void delimitedCells();
    void accountColumn_data();
    void accountColumn();
    void listKinds_data();
    void listKinds();
    void numberCells_data();
    void numberCells();
    void xlsxCells_data();
    void xlsxCells();
    void xlsxSheets_data();
    void xlsxSheets();
    void tablePreview_data();
    void tablePreview();
    void badWorkbooks_data();
    void badWorkbooks();
    void zipArchive_data();
    void zipArchive();
    void oddLists_data();
    void oddLists();
    void millionRows();
};

void TestLists::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ListEncoding>("encoding");
    QTest::addColumn<QString>("text");

    // The Chinese header makes the bytes differ between the encodings; digits alone would be the
    // same in UTF-8 and code page 936.
    const QString list = u"用户编号\r\n0308001\r\n"_qs;
    QTest::newRow("UTF-8 without BOM") << list.toUtf8() << ListEncoding::Utf8 << list;
    QTest::newRow("UTF-8 with BOM")
        << "\xEF\xBB\xBF" + list.toUtf8() << ListEncoding::Utf8Bom << list;
    QTest::newRow("UTF-16 LE with BOM") << utf16(list, false) << ListEncoding::Utf16Le << list;
    QTest::newRow("UTF-16 BE with BOM") << utf16(list, true) << ListEncoding::Utf16Be << list;
    QTest::newRow("code page 936") << cp936(list) << ListEncoding::Cp936 << list;
    // These bytes mean the same in both encodings, and the expected answer settles the tie in
    // favour of UTF-8.
    QTest::newRow("ASCII digits are UTF-8")
        << QByteArray("0308001\r\n") << ListEncoding::Utf8 << u"0308001\r\n"_qs;
    // One reading for the whole list: a line that would be UTF-8 on its own is read in code
    // page 936 with the rest, never line by line.
    QTest::newRow("UTF-8 line in a code page 936 list")
        << cp936(u"户号\r\n"_qs) + u"张\r\n"_qs.toUtf8() << ListEncoding::Cp936
        << u"户号\r\n"_qs + decodeCp936(u"张\r\n"_qs.toUtf8());
    // The length is given because the data holds zero bytes, at which a plain conversion would
    // stop. The literals are split because "\x003" would be read as one hexadecimal escape, and
    // "\03" as one octal escape. The zeros stay in the decoded text as characters.
    QTest::newRow("UTF-16 without a BOM is no UTF-16") << QByteArray("0\x00"
                                                                     "3\x00",
                                                                     4)
                                                       << ListEncoding::Utf8
                                                       << QString::fromLatin1("0\0"
                                                                              "3\0",
                                                                              4);
    // The lone byte 0x30 after two whole code units is half a character; it must show as U+FFFD
    // and not vanish.
    QTest::newRow("UTF-16 LE of odd length ends in U+FFFD")
        << utf16(u"03"_qs, false) + '\x30' << ListEncoding::Utf16Le << u"03\uFFFD"_qs;
    QTest::newRow("empty") << QByteArray() << ListEncoding::Utf8 << QString();
}

void TestLists::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ListEncoding, encoding);
    QFETCH(QString, text);

    const DecodedList decoded = decodeListText(bytes);
    QCOMPARE(decoded.encoding, encoding);
    QCOMPARE(decoded.text, text);
}

// Expected cells are written as cellsOf lists them, with rows and columns counted from 0. The line
// break that ends the last row starts no further row: "a,b\r\nc,d\r\n" has rows 0 and 1 only.
void TestLists::delimitedCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cells");

    QTest::newRow("commas, CR LF rows") << u"a,b\r\nc,d\r\n"_qs << u"0:0=a|0:1=b|1:0=c|1:1=d"_qs;
    // The first line has two tabs and one comma, so tabs win for the whole text. The commas in
    // "1,5" and "d,e" are then plain characters.
    QTest::newRow("tabs when the first line has more of them")
        << u"a\tb\t1,5\r\nd,e\tf"_qs << u"0:0=a|0:1=b|0:2=1,5|1:0=d,e|1:1=f"_qs;
    // The choice made on the first line holds to the end: the tab in the second line stays inside
    // its cell.
    QTest::newRow("commas when the first line has no tab")
        << u"a,b\nc\td"_qs << u"0:0=a|0:1=b|1:0=c\td"_qs;
    QTest::newRow("quoted delimiter, doubled quote, line break")
        << u"\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\r\nz"_qs
        << u"0:0=a,b|0:1=say \"hi\"|0:2=x\r\ny|1:0=z"_qs;
    QTest::newRow("LF and CR end rows too") << u"a\nb\rc"_qs << u"0:0=a|1:0=b|2:0=c"_qs;
    // The empty line gives one empty cell in row 1. Without it the rows below would move up and no
    // longer match the line numbers a user sees.
    QTest::newRow("an empty line is a row") << u"a\r\n\r\nb"_qs << u"0:0=a|1:0=|2:0=b"_qs;
    QTest::newRow("empty cells, a delimiter at the end") << u",a,\r\n"_qs << u"0:0=|0:1=a|0:2="_qs;
    QTest::newRow("quote inside an unquoted cell is text")
        << u"03\"08,b"_qs << u"0:0=03\"08|0:1=b"_qs;
    // The quotes go but both pieces stay: "0308" followed by 001 reads as 0308001.
    QTest::newRow("text after a closing quote stays in the cell")
        << u"\"0308\"001,b"_qs << u"0:0=0308001|0:1=b"_qs;
    // The first cell is quoted as a whole, so removing the CSV quotes leaves ="03081759", the form
    // the second cell has from the start. Both then lose the wrapper.
    QTest::newRow("=\"...\" as a CSV writer quotes it: the text inside")
        << u"\"=\"\"03081759\"\"\",=\"03081659\""_qs << u"0:0=03081759|0:1=03081659"_qs;
    // The first record has two semicolons against one comma, and that comma lies inside quotes. In
    // the second row "1,5" therefore stays one cell.
    QTest::newRow("semicolons when the first record has more of them than commas")
        << u"\"a,b\";c;d\r\n1,5;2"_qs << u"0:0=a,b|0:1=c|0:2=d|1:0=1,5|1:1=2"_qs;
    QTest::newRow("unclosed quote runs to the end") << u"\"a,b\r\nc"_qs << u"0:0=a,b\r\nc"_qs;
    // The sink is not called at all here, unlike for an empty line, which gives an empty cell.
    QTest::newRow("empty text has no row") << QString() << QString();
}

void TestLists::delimitedCells()
{
    QFETCH(QString, text);
    QFETCH(QString, cells);

    QCOMPARE(cellsOf(delimited(text)), cells);
}

// An empty spec leaves the choice to the rule; otherwise the spec is a header or a column number
// counted from 1. The expected column counts from 0. The expected text is that column, header
// included, one line per row, joined by CR LF with none after the last line.
void TestLists::accountColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<qsizetype>("column"); // -1: an error
    QTest::addColumn<QString>("text");     // or the error's start

    const QString table =
        u"姓名,用户编号,电话\r\n张三,0308001,13900000000\r\n李四,0308002,1\r\n"_qs;
    const QString accounts = u"用户编号\r\n0308001\r\n0308002"_qs;
    QTest::newRow("header 用户编号") << table << QString() << qsizetype(1) << accounts;
    QTest::newRow("header 户号") << u"x,户号\r\n1,0308001"_qs << QString() << qsizetype(1)
                                 << u"户号\r\n0308001"_qs;
    // Blanks are ignored when the header is matched, but the text given back keeps them.
    QTest::newRow("header 账号, blanks around it")
        << u"账号 ,x\r\n0308001,1"_qs << QString() << qsizetype(0) << u"账号 \r\n0308001"_qs;
    // Both columns hold an account, so only the header can explain why column 1 is taken over
    // column 0.
    QTest::newRow("account header wins over an earlier column of accounts")
        << u"a,账号\r\n0308001,0308009\r\n"_qs << QString() << qsizetype(1)
        << u"账号\r\n0308009"_qs;
    // Column 1 holds numbers too, yet too few of them pass as accounts. In column 2 all three
    // cells do, although its header is not one the rule knows.
    QTest::newRow("no account header: first column where most cells pass")
        << u"名,号码,编号\r\n张,13900000000,0308001\r\n李,0308,0308002\r\n王,x,0308003"_qs
        << QString() << qsizetype(2) << u"编号\r\n0308001\r\n0308002\r\n0308003"_qs;
    QTest::newRow("two columns of accounts: the first")
        << u"0308001,0308009\r\n0308002,0308008"_qs << QString() << qsizetype(0)
        << u"0308001\r\n0308002"_qs;
    // With the header left out, 2 of 4 cells pass. That is exactly half, and the rule asks for
    // more than half.
    QTest::newRow("half passing is not most: 2 of 4")
        << u"名,号\r\nx,0308001\r\nx,0308002\r\nx,y\r\nx,z"_qs << QString() << qsizetype(-1)
        << u"找不到用户编号列"_qs;
    // 3 of 5 is enough. The cells that do not pass, y and z, stay in the text, since the rule
    // picks a column and filters nothing out of it.
    QTest::newRow("just above half is most: 3 of 5")
        << u"名,号\r\nx,0308001\r\nx,0308002\r\nx,0308003\r\nx,y\r\nx,z"_qs << QString()
        << qsizetype(1) << u"号\r\n0308001\r\n0308002\r\n0308003\r\ny\r\nz"_qs;
    // The text still has the apostrophe and the blank: cleaning serves the judgement only and does
    // not change what is handed on.
    QTest::newRow("cells pass as the batch cleans them")
        << u"'0308 001\r\n0308002"_qs << QString() << qsizetype(0) << u"'0308 001\r\n0308002"_qs;
    QTest::newRow("by header") << table << u"电话"_qs << qsizetype(2)
                               << u"电话\r\n13900000000\r\n1"_qs;
    // "2" counts from 1 and so names column 1, the same one the rule finds for this table.
    QTest::newRow("by number from 1") << table << u"2"_qs << qsizetype(1) << accounts;
    QTest::newRow("missing header")
        << table << u"户名"_qs << qsizetype(-1) << u"表头（第 1 行）中没有“户名”这一列"_qs;
    // The widest row has three cells, and the message tells the user that limit.
    QTest::newRow("number beyond the widest row")
        << table << u"4"_qs << qsizetype(-1) << u"表中没有第 4 列（最多 3 列）"_qs;
    QTest::newRow("number 0: columns count from 1")
        << table << u"0"_qs << qsizetype(-1) << u"没有第 0 列：列从 1 数起"_qs;
    // The header row is never among the cells the rule judges.
    QTest::newRow("one account under an unknown header")
        << u"客户编号\r\n03081659"_qs << QString() << qsizetype(0) << u"客户编号\r\n03081659"_qs;
    // Row 0 is set aside as the header, which leaves only x and y to judge, and neither passes.
    QTest::newRow("accounts only in the header row are no column")
        << u"0308001,0308002\r\nx,y"_qs << QString() << qsizetype(-1) << u"找不到用户编号列"_qs;
    QTest::newRow("=\"...\" cells are the text inside")
        << u"名,号\r\n张,=\"03081659\"\r\n"_qs << QString() << qsizetype(1) << u"号\r\n03081659"_qs;
    // Line k stays row k: short rows give empty lines, a cell's line break a visible mark.
    QTest::newRow("short rows and a cell with line breaks keep the numbering")
        << u"户号,x\r\n0308001\r\n\"0308002\r\n0308003\",y\r\n,z\r\n0308004"_qs << QString()
        << qsizetype(0) << u"户号\r\n0308001\r\n0308002\u21B50308003\r\n\r\n0308004"_qs;
}

void TestLists::accountColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, spec);
    QFETCH(qsizetype, column);
    QFETCH(QString, text);

    const ColumnChoice choice = chooseAccountColumn(delimited(table), spec);
    QCOMPARE(choice.ok, column >= 0);
    // A row with column -1 checks the start of the message and stops there, since no column was
    // chosen that could be compared.
    if (column < 0) {
        QVERIFY2(choice.error.startsWith(text), qPrintable(choice.error));
        return;
    }
    QCOMPARE(choice.column, column);
    QCOMPARE(choice.text, text);
}

// Covers when input counts as a table and when it stays plain text. The name's ending, a UTF-16
// byte order mark with tabs, and a column asked for by the user all play a part. The description
// in the last field counts columns from 1 and adds the letter: index 1 is "第 2 列（B 列".
void TestLists::listKinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("taken"); // the column named for the user, empty for a text

    const QByteArray csv = cp936(u"姓名,户号\r\n张三,0308001\r\n"_qs);
    // The line would split into two cells, but under a .txt name with no column asked for it is
    // passed on unchanged, line break included.
    QTest::newRow(".txt stays the pasted text") << QByteArray("a,0308001\r\n") << u"list.txt"_qs
                                                << QString() << u"a,0308001\r\n"_qs << QString();
    QTest::newRow("no name stays the pasted text")
        << QByteArray("a\t0308001\n") << QString() << QString() << u"a\t0308001\n"_qs << QString();
    // The upper-case ending must be recognised too, and the bytes must be decoded from code page
    // 936 before the header can match.
    QTest::newRow("code page 936 .csv with a Chinese header")
        << csv << u"名单.CSV"_qs << QString() << u"户号\r\n0308001"_qs
        << u"第 2 列（B 列，第 1 行为“户号”）"_qs;
    QTest::newRow(".tsv") << QByteArray("x\ty\n1\t0308001\n") << u"a.tsv"_qs << QString()
                          << u"y\r\n0308001"_qs << u"第 2 列（B 列，第 1 行为“y”）"_qs;
    // What a spreadsheet's "Unicode text" save writes: UTF-16 with a BOM, tabs, CR LF.
    QTest::newRow("tab-separated UTF-16 .txt is a table")
        << utf16(u"户名\t编号\r\n张三\t03081659\r\n"_qs, false) << u"名单.txt"_qs << QString()
        << u"编号\r\n03081659"_qs << u"第 2 列（B 列，第 1 行为“编号”）"_qs;
    // Asking for a column makes the same kind of file a table. Row 0 counts as the header in the
    // description, although it holds an account and is also given in the text.
    QTest::newRow("tab-separated .txt with a column")
        << QByteArray("0308009\t0308001\r\n") << u"a.txt"_qs << u"2"_qs << u"0308001"_qs
        << u"第 2 列（B 列，第 1 行为“0308001”）"_qs;
    QTest::newRow("UTF-16 table on standard input with a column")
        << utf16(u"户号\t名\r\n0308001\t张\r\n"_qs, false) << QString() << u"户号"_qs
        << u"户号\r\n0308001"_qs << u"第 1 列（A 列，第 1 行为“户号”）"_qs;
}

void TestLists::listKinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, taken);

    const ListRead read = readAccountList(bytes, fileName, {column, {}});
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, text);
    // An empty description stands for input left as text, so the two must agree in each row.
    QCOMPARE(read.table, !taken.isEmpty());
    QCOMPARE(read.columnDescription, taken);
    // The column counts as chosen by the rule only if there was a table and the user named no
    // column; plain text must not claim it.
    QCOMPARE(read.columnByRule, read.table && column.isEmpty());
}

// In the expected text a leading "#" marks a number that its format does not show as a plain whole
// number, such as "#0.0308". In the format field the same sign means something else: "#14" is
// built-in format 14.
void TestLists::numberCells_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("formatCode"); // a code, or "#id" for a built-in format
    QTest::addColumn<QString>("text");

    QTest::newRow("General whole number") << u"308001"_qs << u"#0"_qs << u"308001"_qs;
    QTest::newRow("General stored with an exponent") << u"3.08001E5"_qs << u"#0"_qs << u"308001"_qs;
    QTest::newRow("built-in 0") << u"308001"_qs << u"#1"_qs << u"308001"_qs;
    QTest::newRow("text format @") << u"308001"_qs << u"#49"_qs << u"308001"_qs;
    QTest::newRow("zeros pad") << u"3081659"_qs << u"00000000"_qs << u"03081659"_qs;
    // The placeholders set a least width and cut nothing: seven digits under "000" all stay.
    QTest::newRow("zeros shorter than the number") << u"3081659"_qs << u"000"_qs << u"3081659"_qs;
    QTest::newRow("zeros with a colour and other sections")
        << u"308001"_qs << u"[Red]0000000;-0000000;\"none\""_qs << u"0308001"_qs;
    QTest::newRow("negative padded") << u"-308"_qs << u"0000"_qs << u"-0308"_qs;
    QTest::newRow("quoted digits before placeholders")
        << u"1659"_qs << u"\"0308\"0000"_qs << u"03081659"_qs;
    // Unescaped for C++, the code is \0\3\0\8 followed by 0000. The four escaped digits are
    // literals and 1759 fills the placeholders, which gives 03081759.
    QTest::newRow("escaped digits before placeholders")
        << u"1759"_qs << u"\\0\\3\\0\\80000"_qs << u"03081759"_qs;
    QTest::newRow("a blank between placeholders")
        << u"3081659"_qs << u"0000 0000"_qs << u"0308 1659"_qs;
    // The code opens with a colour on purpose: one that began with "#" would be taken by
    // numberCells for a built-in number.
    QTest::newRow("# placeholders show no zeros, literals stay")
        << u"3081659"_qs << u"[Red]#### ####"_qs << u"308 1659"_qs;
    // Four placeholders take the last four digits, 67 and 89. The remaining 12345 goes in front of
    // the first placeholder but after the literal, giving No.1234567-89.
    QTest::newRow("digits beyond the placeholders go before the first")
        << u"123456789"_qs << u"\"No.\"00-00"_qs << u"No.1234567-89"_qs;
    // The parentheses stand for the sign, so no minus is added. A single-section code, as in the
    // "negative padded" row, gets one.
    QTest::newRow("negative section writes its own sign")
        << u"-308"_qs << u"0000;(0000)"_qs << u"(0308)"_qs;
    QTest::newRow("zero section") << u"0"_qs << u"0000;-0000;\"none\""_qs << u"none"_qs;
    // 3081659 is not below 1000000, so the second section applies and pads it to eight digits.
    QTest::newRow("condition chooses the section")
        << u"3081659"_qs << u"[<1000000]0;[Blue]00000000"_qs << u"03081659"_qs;
    QTest::newRow("condition not met: the next section")
        << u"308"_qs << u"[>=1000000]00000000;0"_qs << u"308"_qs;
    QTest::newRow("currency symbol of a locale bracket")
        << u"308"_qs << u"[$¥-804]0000"_qs << u"¥0308"_qs;
    QTest::newRow("the text section is not for numbers")
        << u"308"_qs << u"0000;;;\"T\"@"_qs << u"0308"_qs;
    // Only the section that applies to the value counts. For -308 that is the second one, whose
    // decimals bring the "#" mark; 308 would be padded by the first.
    QTest::newRow("decimals in the negative section only")
        << u"-308"_qs << u"0000;-0.00"_qs << u"#-308"_qs;
    // Eleven significant digits of this value are 3081659.0000, so the tiny remainder is treated
    // as noise from floating-point arithmetic.
    QTest::newRow("General within 11 significant digits of a whole number")
        << u"3081659.0000000005"_qs << u"#0"_qs << u"3081659"_qs;
    QTest::newRow("zeros pad a value within 11 digits of a whole number")
        << u"3081659.0000000005"_qs << u"00000000"_qs << u"03081659"_qs;
    QTest::newRow("minus zero is zero") << u"-0"_qs << u"#0"_qs << u"0"_qs;
    QTest::newRow("General decimal") << u"0.0308"_qs << u"#0"_qs << u"#0.0308"_qs;
    QTest::newRow("zeros and a decimal point") << u"308"_qs << u"0000.0"_qs << u"#308"_qs;
    QTest::newRow("thousands separators") << u"3080001"_qs << u"#3"_qs << u"#3080001"_qs;
    QTest::newRow("quoted text before zeros") << u"308"_qs << u"\"No.\"0000"_qs << u"No.0308"_qs;
    QTest::newRow("built-in date") << u"46089"_qs << u"#14"_qs << u"2026-03-08"_qs;
    // The date is written year first whatever layout the code asks for, and the half day adds
    // 12:00:00. A value without a fraction has no time part.
    QTest::newRow("custom date with Chinese text")
        << u"46089.5"_qs << u"yyyy\"年\"m\"月\"d\"日\""_qs << u"2026-03-08 12:00:00"_qs;
    // Elapsed time goes through the same date path: a quarter of a day is 06:00 on day 0, which is
    // 1899-12-31.
    QTest::newRow("elapsed time") << u"0.25"_qs << u"[h]:mm"_qs << u"1899-12-31 06:00:00"_qs;
    // Serial 60 is a day the real calendar never had, so it needs handling of its own; an ordinary
    // date type cannot hold it. Serial 59 is still 28 February.
    QTest::newRow("Excel's 1900-02-29") << u"60"_qs << u"#14"_qs << u"1900-02-29"_qs;
    QTest::newRow("day before it") << u"59"_qs << u"#14"_qs << u"1900-02-28"_qs;
    // The missing 0.000004 of a day is about 0.35 seconds, so the value rounds up to midnight, and
    // the date alone is shown.
    QTest::newRow("within half a second of midnight: the next day")
        << u"46089.999996"_qs << u"#22"_qs << u"2026-03-09"_qs;
    // Here 0.00001 of a day, about 0.86 seconds, is missing, so the value rounds to 23:59:59 on
    // the same day.
    QTest::newRow("just over half a second before midnight")
        << u"46089.99999"_qs << u"#22"_qs << u"2026-03-08 23:59:59"_qs;
}

void TestLists::numberCells()
{
    QFETCH(QString, stored);
    QFETCH(QString, formatCode);
    QFETCH(QString, text);

    // A leading "#" sends the rest of the field to the built-in formats as a number. Custom codes
    // in the rows must therefore not begin with that sign.
    const NumberFormat format = formatCode.startsWith(u'#')
                                    ? builtinNumberFormat(formatCode.sliced(1).toInt())
                                    : numberFormatOfCode(formatCode);
    QCOMPARE(numberCellText(stored, format, false), text);
}

void TestLists::xlsxCells_data()
{
    QTest::addColumn<QByteArray>("workbook");
    QTest::addColumn<QString>("cells");

    // The cell values 0 and 1 are indexes into the shared strings. The second string is built from
    // its runs "03" and "08001", while the X in the phonetic element must not appear.
    QTest::newRow("shared strings, rich text runs joined, phonetic guide left out")
        << zipOf(workbookParts(
               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
               "t=\"s\"><v>1</v></c></row>",
               "<si><t>户号</t></si><si><r><t>03</t></r><r><rPr><b/></rPr><t>08001</t></r>"
               "<rPh><t>X</t></rPh></si>"))
        << u"0:0=户号|0:1=0308001"_qs;
    // F2 has a formula but no stored result, so it gives no cell; formulas are not calculated. B2
    // and C2 give the values stored beside theirs.
    QTest::newRow("inline string, formula cached values, boolean, error")
        << zipOf(workbookParts("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>0308001</t></is>"
                               "</c><c r=\"B2\"><f>A3+1</f><v>308002</v></c>"
                               "<c r=\"C2\" t=\"str\"><f>A2</f><v>0308003</v></c>"
                               "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"e\"><v>#N/A</v>"
                               "</c><c r=\"F2\"><f>A1</f></c></row>"))
        << u"1:0=0308001|1:1=308002|1:2=0308003|1:3=TRUE|1:4=#N/A"_qs;
    // The two formats passed in are reached as styles 1 and 2. Style 9 does not exist, and its
    // cell falls back to the plain number instead of failing.
    QTest::newRow("cell styles: zero padding and a date")
        << zipOf(workbookParts("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>308001</v></c>"
                               "<c r=\"B1\" s=\"2\"><v>46089</v></c><c r=\"C1\" s=\"9\"><v>7</v>"
                               "</c></row>",
                               {}, "<numFmt numFmtId=\"164\" formatCode=\"0000000\"/>",
                               "<xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"))
        << u"0:0=0308001|0:1=2026-03-08|0:2=7"_qs;
    // Whatever lacks a reference follows the one before it: the cell after C5 is column 3 and the
    // row after row 5 is index 5. AA is 26 + 1 = 27 counted from 1, hence 26.
    QTest::newRow("rows and cells without references, sparse rows")
        << zipOf(workbookParts("<row><c><v>1</v></c><c><v>2</v></c></row>"
                               "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c><v>4</v></c></row>"
                               "<row><c r=\"AA6\"><v>5</v></c></row>"))
        << u"0:0=1|0:1=2|4:2=3|4:3=4|5:26=5"_qs;
}

void TestLists::xlsxCells()
{
    QFETCH(QByteArray, workbook);
    QFETCH(QString, cells);

    QString error;
    // An empty sheet name asks for no particular sheet.
    const std::unique_ptr<XlsxSheet> sheet = XlsxSheet::open(workbook, {}, error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(cellsOf([&](const CellSink &sink, QString &e) { return sheet->scan(sink, e); }),
             cells);
}

// An empty sheet field means the first sheet, and an empty column field leaves the column to the
// rule.
void TestLists::xlsxSheets_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");

    // Written by a spreadsheet writer (make_fixtures.py).
    QTest::newRow("text accounts, first sheet, column by header")
        << u"accounts-text.xlsx"_qs << QString() << QString()
        << u"用户编号\r\n0308001\r\n0308003\r\n0308777"_qs;
    QTest::newRow("second sheet by name")
        << u"accounts-text.xlsx"_qs << u"第二页"_qs << QString() << u"账号\r\n0308002"_qs;
    QTest::newRow("numbers formatted 0000000") << u"accounts-numbers.xlsx"_qs << QString()
                                               << QString() << u"户号\r\n0308001\r\n0308003"_qs;
    // The column is named by number, because the rule would pick the accounts. Dates come out as
    // text with hyphens.
    QTest::newRow("dates are no accounts") << u"accounts-numbers.xlsx"_qs << QString() << u"2"_qs
                                           << u"日期\r\n2026-03-08\r\n2026-03-08"_qs;
    QTest::newRow("decimals and separated thousands are no accounts")
        << u"accounts-numbers.xlsx"_qs << QString() << u"3"_qs << u"读数\r\n#308.5\r\n#308.5"_qs;
    QTest::newRow("numbers with thousands separators")
        << u"accounts-numbers.xlsx"_qs << QString() << u"金额"_qs
        << u"金额\r\n#3080001\r\n#3080001"_qs;
}

void TestLists::xlsxSheets()
{
    QFETCH(QString, fixture);
    QFETCH(QString, sheet);
    QFETCH(QString, column);
    QFETCH(QString, text);

    const ListRead read = readAccountList(fixtureBytes(fixture), fixture, {column, sheet});
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.text, text);
}

// The columns field flattens each preview into one string: letters, header, then the cells joined
// by commas.
void TestLists::tablePreview_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the fixture named by file
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<QStringList>("columns"); // each "letters|header|cell,cell,..."

    QTest::newRow("a table without an account column")
        << QByteArray("名称,编码\r\n甲,0308001\r\n乙,无\r\n丙,待查\r\n") << u"名单.csv"_qs
        << QString() << QStringList()
        << QStringList{u"A|名称|甲,乙,丙"_qs, u"B|编码|0308001,无,待查"_qs};
    // Four rows are shown below the header. The 7 in the fifth is not among them, yet it makes
    // column C exist. Shorter rows are filled with empty cells, so "2,,," is four cells, of which
    // only the first has text.
    QTest::newRow("a column that begins below the rows shown")
        << QByteArray("a\tb\r\n1\t2\r\n3\r\n4\r\n5\r\n6\t\t7\r\n") << u"list.txt"_qs << QString()
        << QStringList() << QStringList{u"A|a|1,3,4,5"_qs, u"B|b|2,,,"_qs, u"C||,,,"_qs};
    QTest::newRow("a workbook's second sheet")
        << QByteArray() << u"accounts-text.xlsx"_qs << u"第二页"_qs
        << QStringList{u"名单"_qs, u"第二页"_qs} << QStringList{u"A|账号|0308002"_qs};
}

// A table's columns as they begin, for the user to pick the accounts' column when the rule finds
// none.
void TestLists::tablePreview()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QStringList, sheets);
    QFETCH(QStringList, columns);
    if (bytes.isEmpty())
        bytes = fixtureBytes(file);

    const TablePreview preview = previewTable(bytes, file, sheet);
    QVERIFY2(preview.ok, qPrintable(preview.error));
    QCOMPARE(preview.sheets, sheets);
    QCOMPARE(preview.sheet, sheet);
    QStringList shown;
    for (const ColumnPreview &column : preview.columns) {
        // The letters are checked against the column's own index, so a preview cannot label one
        // column with another's letters.
        QCOMPARE(column.letters, columnLetters(column.column));
        shown.append(column.letters + u'|' + column.header + u'|' + column.cells.join(u','));
    }
    QCOMPARE(shown, columns);
    // Where the rule finds no column, the reading says so apart from its reason.
    const ListRead read = readAccountList(bytes, file, {});
    // This read names no sheet or column, so it judges the first sheet even where the preview
    // showed the second. The flag must be set exactly when the failure is the missing column, not
    // for other errors.
    QCOMPARE(read.noAccountColumn, !read.ok && read.error.startsWith(u"找不到用户编号列"_qs));
}

void TestLists::badWorkbooks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<qint64>("maxUnpacked");
    QTest::addColumn<QString>("error");

    // The default bound, used in the rows that are about something else.
    const qint64 normal = XlsxLimits().maxUnpackedBytes;
    Parts noWorkbook = workbookParts("");
    noWorkbook.erase(u"xl/workbook.xml"_qs);
    // The closing tag of the cell is missing, so the XML is wrong in the middle rather than cut
    // off at its end.
    Parts brokenSheet = workbookParts("<row><c><v>1</v></row>");
    // Zeros pack about a thousandfold: far beyond a hundred times the file.
    Parts bomb = workbookParts("<row><c><v>1</v></c></row>" + QByteArray(4 << 20, ' '));

    QTest::newRow("not a zip") << QByteArray("0308001\r\n") << u"a.xlsx"_qs << QString() << normal
                               << u"不是有效的 .xlsx 文件（不是 zip 文件）"_qs;
    QTest::newRow("a zip without a workbook")
        << zipOf(noWorkbook) << u"a.xlsx"_qs << QString() << normal
        << u"不是有效的 .xlsx 文件（缺少 xl/workbook.xml）"_qs;
    QTest::newRow("broken sheet XML")
        << zipOf(brokenSheet) << u"a.xlsx"_qs << QString() << normal
        << u"不是有效的 .xlsx 文件（xl/worksheets/sheet1.xml 第 1 行：XML 格式有误）"_qs;
    Parts cutSheet = workbookParts("<row><c><v>1</v></c></row>");
    // Taking 20 bytes off the end leaves XML that is correct as far as it goes. It must be
    // reported as ending early, with a different message from malformed XML.
    cutSheet[u"xl/worksheets/sheet1.xml"_qs].chop(20);
    QTest::newRow("sheet XML cut short")
        << zipOf(cutSheet) << u"a.xlsx"_qs << QString() << normal
        << u"不是有效的 .xlsx 文件（xl/worksheets/sheet1.xml 第 1 行：XML 内容提前结束）"_qs;
    QTest::newRow("missing sheet") << zipOf(workbookParts("")) << u"a.xlsx"_qs << u"名单"_qs
                                   << normal << u"工作簿中没有名为“名单”的工作表（有：Sheet1）"_qs;
    // The content decides, not the name: zip bytes called list.txt are still opened as a workbook.
    QTest::newRow("a zip by its bytes, whatever its name")
        << zipOf(noWorkbook) << u"list.txt"_qs << QString() << normal
        << u"不是有效的 .xlsx 文件（缺少"_qs;
    QTest::newRow("sheet named for a text list")
        << QByteArray("0308001") << u"a.csv"_qs << u"名单"_qs << normal
        << u"--sheet 只适用于 .xlsx 文件"_qs;
    // The parts are stored uncompressed so that the replacement below can find the cell in the
    // archive's bytes. It has the same length, so sizes and offsets still fit and only the
    // checksum disagrees.
    QByteArray altered = zipOf(workbookParts("<row r=\"1\"><c><v>1</v></c></row>"), 0);
    altered.replace("<v>1</v>", "<v>2</v>");
    QTest::newRow("a part whose bytes fail their check")
        << altered << u"a.xlsx"_qs << QString() << normal
        << u"不是有效的 .xlsx 文件（xl/worksheets/sheet1.xml 无法解压）"_qs;
    QTest::newRow("a row beyond Excel's last")
        << zipOf(workbookParts("<row r=\"1048577\"><c><v>1</v></c></row>")) << u"a.xlsx"_qs
        << QString() << normal
        << u"不是有效的 .xlsx 文件（xl/worksheets/sheet1.xml 中的行号 1048577 超出"_qs;
    // XFE is 24 × 676 + 6 × 26 + 5 = 16385, one more than the 16384 columns a sheet can have.
    QTest::newRow("a column beyond Excel's last")
        << zipOf(workbookParts("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")) << u"a.xlsx"_qs
        << QString() << normal
        << u"不是有效的 .xlsx 文件（xl/worksheets/sheet1.xml 中的单元格 XFE1 超出"_qs;
    // About 4 MB is far below the absolute bound of 512 MB, so only the ratio to the packed size
    // can refuse it.
    QTest::newRow("unpacks to more than a hundred times its size")
        << zipOf(bomb) << u"a.xlsx"_qs << QString() << normal
        << u"解压后的内容超过上限（512 MB，且不超过压缩文件大小的 100 倍）"_qs;
    // The sheet alone is over 4000 bytes and the bound is lowered to 3000, which tests the
    // absolute limit without a huge file.
    QTest::newRow("unpacks to more than the bound")
        << zipOf(workbookParts("<row><c><v>1</v></c></row>" + QByteArray(4000, ' ')))
        << u"a.xlsx"_qs << QString() << qint64(3000) << u"解压后的内容超过上限"_qs;
}

void TestLists::badWorkbooks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, sheet);
    QFETCH(qint64, maxUnpacked);
    QFETCH(QString, error);

    XlsxLimits limits;
    limits.maxUnpackedBytes = maxUnpacked;
    const ListRead read = readAccountList(bytes, fileName, {{}, sheet}, limits);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    // A refused list must hand on no text, not even the rows read before the fault was met.
    QVERIFY(read.text.isEmpty());
}

// The zip library's face: entries listed in order and found whatever their case, each read
// back in small chunks as it was packed; bytes that fail their CRC are a failed read.
void TestLists::zipArchive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sheet");  // what xl/worksheets/sheet1.xml reads back as
    QTest::addColumn<QByteArray>("styles"); // and xl/styles.xml

    const Parts parts = workbookParts("<row r=\"1\"><c><v>1</v></c></row>");
    const QByteArray sheet = parts.at(u"xl/worksheets/sheet1.xml"_qs);
    const QByteArray styles = parts.at(u"xl/styles.xml"_qs);
    // Stored, not deflated, so that the cell's text stands in the archive as it is and can be
    // replaced byte for byte.
    QByteArray altered = zipOf(parts, ZIP_CM_STORE);
    altered.replace("<v>1</v>", "<v>2</v>");
    QTest::newRow("deflated") << zipOf(parts) << sheet << styles;
    QTest::newRow("stored") << zipOf(parts, ZIP_CM_STORE) << sheet << styles;
    // Only the changed entry fails. The styles still read back, so damage in one entry does not
    // spoil the rest of the archive.
    QTest::newRow("stored, a byte changed") << altered << QByteArray("error") << styles;
    // Where this libzip can pack bzip2 (Linux), the reader still refuses it, as the Windows
    // build's libzip, which has no bzip2, does.
    if (zip_compression_method_supported(ZIP_CM_BZIP2, 1)) {
        QTest::newRow("bzip2, which no workbook writer uses")
            << zipOf(parts, ZIP_CM_BZIP2) << QByteArray("error") << QByteArray("error");
    }
}

void TestLists::zipArchive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, styles);

    const std::unique_ptr<ZipArchive> zip = ZipArchive::open(bytes);
    QVERIFY(zip);
    // Must be the same parts as in zipArchive_data, since the names and the claimed size are
    // compared with these.
    const Parts parts = workbookParts("<row r=\"1\"><c><v>1</v></c></row>");
    QStringList names;
    for (const auto &part : parts)
        names.append(part.first);
    QCOMPARE(zip->entryNames(), names);
    // The name is asked for in another case and must still give the index it has in the entry
    // list.
    QCOMPARE(zip->find(u"XL/Workbook.XML"_qs), names.indexOf(u"xl/workbook.xml"_qs));
    // Part of a name is no match, and a name that is not found gives -1.
    QCOMPARE(zip->find(u"xl/workbook"_qs), -1);
    const qsizetype sheetIndex = zip->find(u"xl/worksheets/sheet1.xml"_qs);
    // The claimed size is that of the unpacked part. It holds for the altered archive too, because
    // the changed digit left the length alone.
    QCOMPARE(zip->claimedSize(sheetIndex), parts.at(u"xl/worksheets/sheet1.xml"_qs).size());
    QCOMPARE(unpacked(*zip, sheetIndex), sheet);
    const qsizetype stylesIndex = zip->find(u"xl/styles.xml"_qs);
    QCOMPARE(unpacked(*zip, stylesIndex), styles);
    // A zip ends with its directory's end record, which is at least 22 bytes long. Without the
    // last 10 bytes it is incomplete, and open must give a null pointer.
    QVERIFY(!ZipArchive::open(bytes.first(bytes.size() - 10)));
}

// The hostile and odd lists (tests/support/workbooks.h): each read as the spreadsheet shows it or
// refused with its reason, the whole reader within the memory bound: about 8 bytes a character
// of the text it gives, plus a constant of a few MB.
void TestLists::oddLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    for (const test::OddList &list : test::oddLists())
        QTest::newRow(list.name) << list.bytes << list.fileName << list.text << list.error;
}

void TestLists::oddLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(QString, error);

    // Where the peak cannot be measured or reset, the memory check is skipped and the results are
    // still compared.
    const bool measured = test::PeakMemoryMeasurable && test::resetPeakMemory();
    // Taken after the list's bytes are already in memory, so that only growth during the read is
    // counted.
    const qint64 before = test::residentMemory();
    const ListRead read = readAccountList(bytes, fileName, {});
    if (measured) {
        constexpr qint64 Constant = 8 * 1024 * 1024;
        // Refused at the column's bound, the column was made up to it.
        const qint64 made =
            error.startsWith(u"用户编号列的文字超过上限"_qs) ? MaxColumnChars : read.text.size();
        const qint64 grown = test::peakMemory() - before;
        // For a text of 1,000,000 characters the limit is 8,000,000 + 8,388,608 = 16,388,608
        // bytes.
        QVERIFY2(grown <= 8 * made + Constant,
                 qPrintable(u"%1 bytes for %2 characters"_qs.arg(grown).arg(read.text.size())));
    }
    // Needed beside the next check: each string starts with the empty string, so an unexpected
    // error would pass there when none is expected.
    QCOMPARE(read.error.isEmpty(), error.isEmpty());
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    QCOMPARE(read.text, text);
}

// Excel's last row: a sheet of every row, an account and a name in each, written as LibreOffice
// writes them (over 200 MB unpacked), is read through, each account on its row's line.
void TestLists::millionRows()
{
    constexpr int Rows = 1048576;
    QByteArray sheetData =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>户号</t></is></c></row>";
    // Room for 240 bytes a row, about 250 MB, is set aside at once, so the buffer need not be
    // copied again and again as it grows.
    sheetData.reserve(qsizetype(Rows) * 240);
    for (int r = 2; r <= Rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        // The account is 308 followed by the row number modulo 1000 without padding: row 2 gives
        // 3082 and row 1048576 gives 308576. A line that slipped from its row would show in the
        // checks at both ends.
        sheetData += test::libreOfficeRow(
            r, "<c r=\"A" + n + "\" s=\"0\" t=\"n\"><v>308" + QByteArray::number(r % 1000) +
                   "</v></c><c r=\"B" + n + "\" s=\"0\" t=\"inlineStr\"><is><t>张三</t></is></c>");
    }
    // Guards the test itself: should the rows become shorter, the sheet would no longer be the
    // large case meant here.
    QVERIFY(sheetData.size() > 200 * 1024 * 1024);
    const QByteArray workbook = zipOf(workbookParts(sheetData));
    // Frees the unpacked sheet before the read, which needs only the packed workbook.
    sheetData = QByteArray();

    const ListRead read = readAccountList(workbook, u"big.xlsx"_qs, {});
    QVERIFY2(read.ok, qPrintable(read.error));
    // Breaks stand between the lines and not after the last, so 1,048,576 rows have 1,048,575 of
    // them.
    QCOMPARE(read.text.count(u"\r\n"_qs), Rows - 1);
    QVERIFY(read.text.startsWith(u"户号\r\n3082\r\n3083\r\n"_qs));
    QVERIFY(read.text.endsWith(u"\r\n308575\r\n308576"_qs)); // 1048575 and 1048576 mod 1000
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
