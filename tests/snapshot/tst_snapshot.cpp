/*
 * Checks the pictures carried as resources and what RenderSnapshot draws over the template, pixel
 * by pixel. The template tests probe colours, grid lines and text areas of templatePicture(); the
 * drawing tests render a record, and take each pixel that differs from the template as ink, whose
 * bounding box is then compared with the expected cell. That method rests on an empty record
 * giving back the template unchanged, which has a test of its own. The last tests cover very long
 * values, an untouched template, and rendering and encoding on several threads.
 */
#include "assets/assets.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/files.h"
#include "tests/support/jpeg_header.h"
#include "tests/support/pixels.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

using test::channelDistance;
using test::fileBytes;
using test::readJpegHeader;

// The bounding box of the pixels in region that satisfy test.
QRect pixelsWhere(const QImage &image, const QRect &region, const std::function<bool(QRgb)> &test)
{
    // A null rectangle united with another gives the other, so the box grows from the first match
    // and stays empty if there is none. The region must lie inside the image, because pixel() has
    // no valid answer outside it.
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (test(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The bounding box of what a snapshot drew over the template in region.
QRect inkIn(const QImage &canvas, const QImage &templ, const QRect &region)
{
    // pixel() gives a QRgb whatever the image format, so the two images may differ in format but
    // must both cover the region. Ink of exactly the template's colour would go unseen.
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (canvas.pixel(x, y) != templ.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

const QRect Whole(0, 0, CanvasWidth, CanvasHeight);

RecordFields fullRecord()
{
    // The values are positional: RecordID, Number, Message, Time, SendState. The message is short
    // enough for a single line.
    return {QStringLiteral("15"), QStringLiteral("13912345678"),
            QStringLiteral("尊敬的用户，您本月水费为 36.50 元，请按时缴纳。"),
            QStringLiteral("2023-05-01 10:20:30"), QStringLiteral("成功")};
}

// Lets a data row say which cell it is about, since a test table cannot hold a member of
// RecordFields by name.
enum class Field { RecordID, Number, Message, Time, SendState };

RecordFields withOnly(Field field, const QString &text)
{
    // The other fields stay empty and draw nothing, so ink found on the canvas belongs to the
    // chosen field.
    RecordFields fields;
    // Without a default branch the compiler can warn when an enumerator is added and has no case
    // here.
    switch (field) {
    case Field::RecordID:
        fields.RecordID = text;
        break;
    case Field::Number:
        fields.Number = text;
        break;
    case Field::Message:
        fields.Message = text;
        break;
    case Field::Time:
        fields.Time = text;
        break;
    case Field::SendState:
        fields.SendState = text;
        break;
    }
    return fields;
}

} // namespace

// Must stand at global scope, after the unnamed namespace is closed, and before addColumn<Field>()
// needs the type.
Q_DECLARE_METATYPE(Field)

class TestSnapshot : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared and calls a slot ending in _data first, to
    // fill the table for the test of the same name. A renamed test needs its _data slot renamed
    // with it.
    void templateIsCarriedAsBaseline444Jpeg();
    void templateColours_data();
    void templateColours();
    void templateGridColumns_data();
    void templateGridColumns();
    void templateTexts_data();
    void templateTexts();
    void iconIsOne32x32ImageIn256OpaqueColours();

    // Stands ahead of the drawing tests, so a missing face is reported before the failures it may
    // cause in them.
    void songFaceIsInstalled();
    void valueCellStartsAtItsCorner_data();
    void valueCellStartsAtItsCorner();
    void textIsPlainBlackGlyphs();
    void messageLines_data();
    void messageLines();
    void emptyRecordDrawsNothing();
    void snapshotKeepsNothingOfTheLastOne();
    void valueFarPastTheEdgeDrawsAsItsBeginning_data();
    void valueFarPastTheEdgeDrawsAsItsBeginning();
    void templateIsNeverChanged();
    void renderAndEncodeOnManyThreadsAtOnce();
};

// The raw bytes and the decoded picture are checked separately, because the coding and chroma
// sampling can no longer be seen once the picture is decoded.
void TestSnapshot::templateIsCarriedAsBaseline444Jpeg()
{
    // Reading the resource from this executable also shows that the static library's resources
    // reach the programs that link it.
    const QByteArray bytes = fileBytes(QString::fromUtf16(TemplateResource));
    QVERIFY(!bytes.isEmpty());
    QVERIFY(readJpegHeader(bytes).isBaseline444Jfif(QSize(CanvasWidth, CanvasHeight)));

    const QImage &picture = templatePicture();
    QCOMPARE(picture.size(), QSize(CanvasWidth, CanvasHeight));
    QCOMPARE(picture.format(), QImage::Format_RGB888);
}

void TestSnapshot::templateColours_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");

    const QColor border(0x48, 0x47, 0x4C), banner(0x14, 0x9A, 0xCD), strip(0xF2, 0xF3, 0xF5),
        grid(0xCF, 0xD8, 0xE9), margin(0xF1, 0xF1, 0xF1), white(Qt::white);
    const QColor bandTop(0x5C, 0xAA, 0xC1), bandDark(0x18, 0x8C, 0xB3),
        bandBottom(0x17, 0x9F, 0xDD);

    // The x values 300, 500 and 700 lie between the grid columns at 208, 628 and 782, so the
    // points meet the background of a cell and not a line.
    QTest::newRow("top border, row 0") << QPoint(300, 0) << border;
    QTest::newRow("top border, row 1") << QPoint(700, 1) << border;
    QTest::newRow("banner, first row") << QPoint(100, 2) << banner;
    QTest::newRow("banner, beside the title") << QPoint(150, 20) << banner;
    QTest::newRow("banner, last row") << QPoint(700, 41) << banner;
    QTest::newRow("grey strip, first row") << QPoint(300, 42) << strip;
    QTest::newRow("grey strip, last row") << QPoint(700, 71) << strip;
    QTest::newRow("separator") << QPoint(300, 72) << grid;
    // The header's shading repeats every 32 rows: it starts at 73, 105 and 137, and the third band
    // is cut off by the grid line at 141.
    QTest::newRow("band 1, top row") << QPoint(300, 73) << bandTop;
    QTest::newRow("band 1, four rows below") << QPoint(300, 77) << bandDark;
    QTest::newRow("band 1, bottom row") << QPoint(300, 104) << bandBottom;
    QTest::newRow("band 2, top row") << QPoint(300, 105) << bandTop;
    QTest::newRow("band 2, four rows below") << QPoint(300, 109) << bandDark;
    QTest::newRow("band 2, bottom row") << QPoint(300, 136) << bandBottom;
    QTest::newRow("band 3, top row") << QPoint(300, 137) << bandTop;
    QTest::newRow("grid line under the header") << QPoint(300, 141) << grid;
    QTest::newRow("record row, top") << QPoint(300, 142) << white;
    QTest::newRow("record row, middle") << QPoint(500, 250) << white;
    QTest::newRow("record row, bottom") << QPoint(700, 338) << white;
    QTest::newRow("grid line under the record row") << QPoint(300, 339) << grid;
    QTest::newRow("below the table") << QPoint(300, 341) << white;
    QTest::newRow("left border, banner") << QPoint(0, 20) << border;
    QTest::newRow("left border, record row") << QPoint(0, 250) << border;
    // The table ends with the grid column at 870, so 871 is the first column of the margin.
    QTest::newRow("right margin, top") << QPoint(871, 0) << margin;
    QTest::newRow("right margin, header") << QPoint(872, 100) << margin;
    QTest::newRow("right margin, bottom") << QPoint(872, 342) << margin;
    // Both points are near the middle of their check box, clear of the outline: the header's box
    // spans x 11 to 21, the record's x 10 to 22.
    QTest::newRow("header check box, inside") << QPoint(16, 106) << white;
    QTest::newRow("record check box, inside") << QPoint(16, 190) << white;
}

void TestSnapshot::templateColours()
{
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    const QRgb pixel = templatePicture().pixel(at);
    // The JPEG coding moves a colour by a few steps, most near sharp edges.
    QVERIFY2(
        channelDistance(pixel, colour.rgb()) <= 12,
        qPrintable(QStringLiteral("%1 instead of %2").arg(QColor(pixel).name(), colour.name())));
}

void TestSnapshot::templateGridColumns_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("inRecordRow");

    // These columns are the gaps between the heading boxes in templateTexts_data: 99, for example,
    // parts the box ending at 98 from the one starting at 100.
    for (int x : {1, 40, 99, 208, 628, 782, 870})
        QTest::addRow("x = %d through both rows", x) << x << true;
    // The last heading cell is split in two at 811, while the record cell below runs undivided
    // from 783 to 869.
    QTest::newRow("x = 811 in the header only") << 811 << false;
}

void TestSnapshot::templateGridColumns()
{
    QFETCH(int, x);
    QFETCH(bool, inRecordRow);
    const QImage &picture = templatePicture();
    const QRgb grid = qRgb(0xCF, 0xD8, 0xE9);
    // The tolerance allows for JPEG coding, which blurs a line one pixel wide more than a flat
    // area.
    const auto isGrid = [&](int px, int py) {
        return channelDistance(picture.pixel(px, py), grid) <= 16;
    };

    // One row in each of the three shaded bands, so the line has to show against each of them.
    for (int y : {80, 120, 138})
        QVERIFY2(isGrid(x, y), qPrintable(QStringLiteral("header row %1").arg(y)));
    for (int y : {150, 250, 330}) {
        // Checks both ways: 811 must not look like a grid line here, and the other columns must.
        QCOMPARE(isGrid(x, y), inRecordRow);
        // One pixel wide: white on the side facing the record cell.
        QVERIFY(channelDistance(picture.pixel(x == 870 ? x - 1 : x + 1, y), qRgb(255, 255, 255)) <=
                16);
    }
}

void TestSnapshot::templateTexts_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("light");
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<bool>("fills");

    // In each area the text's pixels (light on blue, or dark on grey) lie in these boxes only,
    // and each box holds some; where fills is set they reach each edge of their box.
    QTest::newRow("white title in the banner")
        << QRect(QPoint(1, 2), QPoint(870, 41)) << true
        << QList<QRect>{QRect(QPoint(253, 9), QPoint(619, 32))} << true;
    // A QRect made from two points includes both corners, so this area covers rows 42 to 71, the
    // whole strip, and leaves out the border at x 0.
    QTest::newRow("two navigation texts in the grey strip")
        << QRect(QPoint(1, 42), QPoint(870, 71)) << false
        << QList<QRect>{QRect(QPoint(15, 50), QPoint(70, 61)),
                        QRect(QPoint(184, 50), QPoint(233, 61))}
        << true;
    // The area keeps between the grid columns at 1 and 870. The heading boxes are the full width
    // of their cells, wider than the words, so fills is off for this row.
    QTest::newRow("headings and the check box in the header row")
        << QRect(QPoint(2, 73), QPoint(869, 140)) << true
        << QList<QRect>{QRect(QPoint(11, 102), QPoint(21, 111)),
                        QRect(QPoint(41, 101), QPoint(98, 112)),
                        QRect(QPoint(100, 101), QPoint(207, 112)),
                        QRect(QPoint(209, 101), QPoint(627, 112)),
                        QRect(QPoint(629, 101), QPoint(781, 112)),
                        QRect(QPoint(783, 78), QPoint(810, 134)),
                        QRect(QPoint(812, 101), QPoint(869, 112))}
        << false;
    // Columns 2 to 39 and rows 142 to 338 are the inside of the first record cell, without its
    // grid lines.
    QTest::newRow("record row's check box")
        << QRect(QPoint(2, 142), QPoint(39, 338)) << false
        << QList<QRect>{QRect(QPoint(10, 184), QPoint(22, 197))} << true;
}

void TestSnapshot::templateTexts()
{
    QFETCH(QRect, area);
    QFETCH(bool, light);
    QFETCH(QList<QRect>, boxes);
    QFETCH(bool, fills);
    const QImage &picture = templatePicture();
    const QRgb grid = qRgb(0xCF, 0xD8, 0xE9);
    // The grid colour is ruled out first because its smallest channel, 0xCF or 207, would pass the
    // light test of 200. Light text needs all three channels high, which keeps the blue background
    // out; dark text goes by its grey value.
    const auto isText = [&](QRgb p) {
        if (channelDistance(p, grid) <= 24)
            return false;
        return light ? qMin(qMin(qRed(p), qGreen(p)), qBlue(p)) >= 200 : qGray(p) <= 160;
    };

    for (const QRect &box : boxes) {
        // The search is limited to the box, so text that spills over is not noticed here but by
        // the loop over the whole area below.
        const QRect found = pixelsWhere(picture, box, isText);
        QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("nothing at x %1-%2, rows %3-%4")
                                                  .arg(box.left())
                                                  .arg(box.right())
                                                  .arg(box.top())
                                                  .arg(box.bottom())));
        // What is found cannot reach beyond the box, so the one pixel allowed at each edge is
        // always towards the inside.
        if (fills) {
            QVERIFY2(
                qAbs(found.left() - box.left()) <= 1 && qAbs(found.right() - box.right()) <= 1 &&
                    qAbs(found.top() - box.top()) <= 1 && qAbs(found.bottom() - box.bottom()) <= 1,
                qPrintable(QStringLiteral("found x %1-%2, rows %3-%4")
                               .arg(found.left())
                               .arg(found.right())
                               .arg(found.top())
                               .arg(found.bottom())));
        }
    }
    // Every pixel found in the area lies in one of the boxes.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isText(picture.pixel(x, y)))
                continue;
            // The boxes are tried one by one, because a single rectangle around them would also
            // accept stray pixels in the gaps between them.
            bool inside = false;
            for (const QRect &box : boxes)
                inside = inside || box.contains(x, y);
            QVERIFY2(inside, qPrintable(QStringLiteral("stray pixel at %1, %2").arg(x).arg(y)));
        }
    }
}

void TestSnapshot::iconIsOne32x32ImageIn256OpaqueColours()
{
    const QByteArray ico = fileBytes(QString::fromUtf16(IconResource));
    // 22 bytes are the 6-byte file header and one 16-byte directory entry, 40 the bitmap header.
    // The check precedes the reads at fixed places below.
    QVERIFY(ico.size() >= 22 + 40);
    const auto *d = reinterpret_cast<const uchar *>(ico.constData());
    const auto le16 = [d](int at) { return qFromLittleEndian<quint16>(d + at); };
    const auto le32 = [d](int at) { return qFromLittleEndian<quint32>(d + at); };

    QCOMPARE(le16(2), quint16(1)); // an icon
    QCOMPARE(le16(4), quint16(1)); // one image
    QCOMPARE(int(d[6]), 32);
    QCOMPARE(int(d[7]), 32);
    QCOMPARE(le16(12), quint16(8)); // bits per pixel in the directory
    // The directory entry starts at byte 6 and holds the image's position 12 bytes in. The places
    // that follow count from there.
    const quint32 offset = le32(18);
    QCOMPARE(le32(offset + 4), quint32(32));
    // An icon's bitmap header gives the height of both parts together, 32 + 32.
    QCOMPARE(le32(offset + 8), quint32(64)); // the colour rows and the mask rows
    QCOMPARE(le16(offset + 14), quint16(8)); // bits per pixel in the bitmap
    // Zero stands for the full palette of the bit depth, which is 256 entries at 8 bits, so both
    // values mean the same.
    const quint32 colours = le32(offset + 32);
    QVERIFY(colours == 0 || colours == 256);
    // Header, palette of four-byte entries and one byte per pixel: 40 + 1024 + 1024 puts the mask
    // 2088 bytes after the image's start.
    const quint32 mask = offset + 40 + 256 * 4 + 32 * 32;
    // A mask row is 32 bits, so 4 bytes, and the mask takes 128 in all. Equality also rules out
    // anything behind it, such as a second image.
    QCOMPARE(quint32(ico.size()), mask + 32 * 4);
    QCOMPARE(ico.mid(mask), QByteArray(32 * 4, '\0')); // no transparent pixel

    // The same resource once more, now through Qt's own reader, so the test also fails if the ICO
    // format cannot be loaded. An empty box means that each pixel has full alpha.
    const QImage icon(QString::fromUtf16(IconResource));
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(pixelsWhere(icon, icon.rect(), [](QRgb p) { return qAlpha(p) != 255; }).isEmpty());
}

void TestSnapshot::songFaceIsInstalled()
{
    // The set-up installs a Song face; without it every picture would be drawn in another face.
    QVERIFY2(QFontDatabase::hasFamily(songFaceFamily()), qPrintable(songFaceFamily()));
}

void TestSnapshot::valueCellStartsAtItsCorner_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("toTheEdge"); // runs over every grid line to its right

    // The single-line values share the top row 185, while the message starts higher, at 148, which
    // leaves room for further lines.
    QTest::newRow("RecordID") << Field::RecordID << QStringLiteral("15") << 55 << 185 << false;
    QTest::newRow("Number") << Field::Number << QStringLiteral("13912345678") << 110 << 185
                            << false;
    QTest::newRow("Time") << Field::Time << QStringLiteral("2023-05-01 10:20:30") << 640 << 185
                          << false;
    QTest::newRow("SendState") << Field::SendState << QStringLiteral("成功") << 800 << 185 << false;
    QTest::newRow("Message, one line")
        << Field::Message << QStringLiteral("您的水费已缴清") << 220 << 148 << false;
    // 200 digits, enough to run off the canvas even from the leftmost cell at x 55.
    const QString longValue = QStringLiteral("0123456789").repeated(20);
    QTest::newRow("long RecordID") << Field::RecordID << longValue << 55 << 185 << true;
    QTest::newRow("long Time") << Field::Time << longValue << 640 << 185 << true;
    QTest::newRow("long SendState") << Field::SendState << longValue << 800 << 185 << true;
}

void TestSnapshot::valueCellStartsAtItsCorner()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(int, top);
    QFETCH(bool, toTheEdge);

    const QImage &templ = templatePicture();
    const QImage canvas = RenderSnapshot(withOnly(field, text), templ);
    QCOMPARE(canvas.size(), QSize(CanvasWidth, CanvasHeight));
    // The whole canvas is searched, not just the cell, so ink that strays anywhere else widens the
    // box and fails the limits below.
    const QRect ink = inkIn(canvas, templ, Whole);
    QVERIFY(!ink.isEmpty());
    // A cell is 13 rows high: with top at 185 the ink must keep to rows 185 to 197.
    QVERIFY2(ink.top() >= top && ink.bottom() <= top + 12,
             qPrintable(QStringLiteral("ink on rows %1-%2").arg(ink.top()).arg(ink.bottom())));
    // A glyph may have a little blank space on its left, so the first ink can be up to 2 pixels
    // after the cell's x, 55 to 57 for RecordID.
    QVERIFY2(ink.left() >= x && ink.left() <= x + 2,
             qPrintable(QStringLiteral("ink from x %1").arg(ink.left())));
    // The last column is CanvasWidth - 1, so at most three columns may stay blank, as a gap
    // between or inside glyphs can leave them.
    if (toTheEdge) // up to the last columns of the canvas
        QVERIFY2(ink.right() >= CanvasWidth - 4, qPrintable(QString::number(ink.right())));
}

void TestSnapshot::textIsPlainBlackGlyphs()
{
    const QImage &templ = templatePicture();
    const QImage canvas = RenderSnapshot(fullRecord(), templ);
    QCOMPARE(canvas.size(), QSize(CanvasWidth, CanvasHeight));
    QCOMPARE(canvas.format(), QImage::Format_RGB888);

    // Without anti-aliasing every pixel the text touches is pure black; the background behind
    // the glyphs keeps the template's colours.
    qsizetype drawn = 0;
    for (int y = 0; y < CanvasHeight; ++y) {
        for (int x = 0; x < CanvasWidth; ++x) {
            // An unchanged pixel tells nothing about the text, so only differing ones are judged.
            if (canvas.pixel(x, y) == templ.pixel(x, y))
                continue;
            ++drawn;
            QVERIFY2(canvas.pixel(x, y) == qRgb(0, 0, 0),
                     qPrintable(QStringLiteral("%1 at %2, %3")
                                    .arg(QColor(canvas.pixel(x, y)).name())
                                    .arg(x)
                                    .arg(y)));
        }
    }
    // Without this a canvas with no text on it would pass the loop.
    QVERIFY(drawn > 0);
}

void TestSnapshot::messageLines_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lines");

    const QString wide = QStringLiteral("水");
    QTest::newRow("empty message, no line") << QString() << 0;
    QTest::newRow("one character") << QStringLiteral("好") << 1;
    QTest::newRow("30 CJK characters fill one line") << wide.repeated(30) << 1;
    QTest::newRow("40 CJK characters, two lines") << wide.repeated(40) << 2;
    // 59 digits fill the first line and 11 go to the second.
    QTest::newRow("70 digits, two lines") << QStringLiteral("0123456789").repeated(7) << 2;
    // Lines count from 0, so the thirteenth starts at row 148 + 15 * 12 = 328. One more would
    // start at 343, which is why 15 lines still give 13.
    QTest::newRow("13 full lines, line 12 at row 328") << wide.repeated(30 * 13) << 13;
    QTest::newRow("15 lines, lines 13 and 14 lost") << wide.repeated(30 * 15) << 13;
}

void TestSnapshot::messageLines()
{
    QFETCH(QString, message);
    QFETCH(int, lines);

    const QImage &templ = templatePicture();
    // The neighbouring cells stay filled, which shows that they neither reach into the message
    // column nor depend on the message.
    RecordFields fields = fullRecord();
    fields.Message = message;
    const QImage canvas = RenderSnapshot(fields, templ);
    // The columns between the grid lines at 208 and 628, from the top of the record row down to
    // the last row of the canvas.
    const QRect column(QPoint(209, 142), QPoint(627, CanvasHeight - 1));

    // Line k's cell starts at row 148 + 15 k; its ink lies within the cell's 13 rows, from x 220.
    for (int k = 0; k < lines; ++k) {
        const int top = 148 + 15 * k;
        const QRect cell(QPoint(209, top), QPoint(627, qMin(top + 12, CanvasHeight - 1)));
        const QRect ink = inkIn(canvas, templ, cell);
        QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("no line %1").arg(k)));
        QVERIFY2(ink.left() >= 220 && ink.left() <= 222,
                 qPrintable(QStringLiteral("line %1 from x %2").arg(k).arg(ink.left())));
    }
    // Nothing else in the message column: no further line, nothing between the cells.
    for (int y = column.top(); y <= column.bottom(); ++y) {
        const int k = (y - 148) / 15;
        const bool inCell = y >= 148 && k < lines && y <= 148 + 15 * k + 12;
        // 419 columns from 209 reach to 627. One row at a time lets the message name the row that
        // failed.
        if (!inCell)
            QVERIFY2(inkIn(canvas, templ, QRect(209, y, 419, 1)).isEmpty(),
                     qPrintable(QStringLiteral("ink on row %1").arg(y)));
    }
    // The single-line values are drawn whatever the message.
    QVERIFY(!inkIn(canvas, templ, QRect(QPoint(41, 185), QPoint(98, 197))).isEmpty());
}

void TestSnapshot::emptyRecordDrawsNothing()
{
    // The other tests read any difference from the template as ink, which holds only if rendering
    // alone changes no pixel. The comparison covers size and format too.
    const QImage &templ = templatePicture();
    QCOMPARE(RenderSnapshot(RecordFields{}, templ), templ);
}

void TestSnapshot::snapshotKeepsNothingOfTheLastOne()
{
    const QImage &templ = templatePicture();
    RecordFields other;
    other.Time = QStringLiteral("2024-01-02 03:04:05");
    // Rendered before the full record, as the picture to expect when nothing is left over from it.
    const QImage alone = RenderSnapshot(other, templ);

    const QImage first = RenderSnapshot(fullRecord(), templ);
    const QImage second = RenderSnapshot(other, templ);
    // Makes sure the full record really drew something else, as otherwise the comparison below
    // would prove nothing.
    QVERIFY(first != second);
    QCOMPARE(second, alone);
}

void TestSnapshot::valueFarPastTheEdgeDrawsAsItsBeginning_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("beginning"); // already reaches past the canvas's right edge

    // With one letter in front, as used below, the pairs start at the odd places 1, 3, 5 and so
    // on, so a cut after an even number of code units would fall inside a pair.
    const QString pair = QStringLiteral("\U0002000B"); // outside the BMP: two code units
    // These take no room on the canvas, so a cut by a small number of characters would lose the
    // visible digits behind them.
    const QString zeroWidth(5000, QChar(0x200B));
    QTest::newRow("RecordID of 100,000 digits")
        << Field::RecordID << QString(100000, u'7') << QString(200, u'7');
    // A QString stores its length, so NUL characters do not end it and count as text like any
    // other.
    QTest::newRow("Number of 100,000 NUL characters")
        << Field::Number << QString(100000, QChar(0)) << QString(200, QChar(0));
    QTest::newRow("Number of a letter and 50,000 surrogate pairs")
        << Field::Number << u'a' + pair.repeated(50000) << u'a' + pair.repeated(100);
    QTest::newRow("Time of 100,000 digits behind 5,000 zero-width spaces")
        << Field::Time << zeroWidth + QString(100000, u'9') << zeroWidth + QString(100, u'9');
    QTest::newRow("SendState of 100,000 CJK characters")
        << Field::SendState << QString(100000, u'功') << QString(100, u'功');
    // 13 lines of 30 are 390 characters, which is all that fits on the canvas.
    QTest::newRow("Message of 100,000 CJK characters, 13 lines of 30 shown")
        << Field::Message << QString(100000, u'费') << QString(390, u'费');
}

void TestSnapshot::valueFarPastTheEdgeDrawsAsItsBeginning()
{
    QFETCH(Field, field);
    QFETCH(QString, value);
    QFETCH(QString, beginning);
    const QImage &templ = templatePicture();
    // The short value already runs past the edge, or fills the visible lines, so the long one
    // cannot add a visible pixel.
    const QImage expected = RenderSnapshot(withOnly(field, beginning), templ);

    QCOMPARE(RenderSnapshot(withOnly(field, value), templ), expected);
    // What a caller keeps of it is small and draws the same.
    const RecordFields shown = shownFields(withOnly(field, value));
    QCOMPARE(RenderSnapshot(shown, templ), expected);
    // Sizes count UTF-16 code units over the five fields. The limit leaves room for the 5,000
    // zero-width spaces together with the digits behind them, yet is far below the 100,000 units
    // passed in.
    const qsizetype kept = shown.RecordID.size() + shown.Number.size() + shown.Message.size() +
                           shown.Time.size() + shown.SendState.size();
    QVERIFY2(kept <= 16384, qPrintable(QString::number(kept)));
}

void TestSnapshot::templateIsNeverChanged()
{
    const QImage &shared = templatePicture();
    // copy() makes its own pixels. A plain assignment would share them with the template and
    // change along with it, hiding a write.
    const QImage before = shared.copy();
    // constBits() does not detach the image, so the address stays comparable: an unchanged one
    // shows that the template still uses the same buffer.
    const uchar *bits = shared.constBits();
    RenderSnapshot(fullRecord(), shared);
    QCOMPARE(shared.constBits(), bits);
    QCOMPARE(shared, before);

    // A template in another format gives the same canvas and stays as it was too.
    const QImage other = shared.convertToFormat(QImage::Format_RGB32);
    // Taken before rendering, and again with pixels of its own, for the comparison at the end.
    const QImage otherBefore = other.copy();
    const QImage canvas = RenderSnapshot(fullRecord(), other);
    QCOMPARE(canvas.format(), QImage::Format_RGB888);
    // RGB32 holds the same 8 bits per channel as RGB888, so the conversion loses nothing and the
    // two canvases can be compared exactly.
    QCOMPARE(canvas, RenderSnapshot(fullRecord(), shared));
    QCOMPARE(other, otherBefore);
}

void TestSnapshot::renderAndEncodeOnManyThreadsAtOnce()
{
    // The batch renders and encodes on all cores; every thread must get the one-thread result,
    // also once it has freed its fonts and made new ones, as a worker of the next batch would.
    const QImage &templ = templatePicture();
    const QImage expectedPicture = RenderSnapshot(fullRecord(), templ);
    // The JPEG is compared byte by byte, so the encoder has to give the same output for the same
    // picture on each run.
    const QByteArray expectedJpeg = encodeJpeg(expectedPicture, SnapshotQuality);
    QVERIFY(!expectedJpeg.isEmpty());

    // The threads only count what differs, hence the atomic; the verdict is left to the main
    // thread after they have ended.
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                const QImage picture = RenderSnapshot(fullRecord(), templ);
                if (picture != expectedPicture ||
                    encodeJpeg(picture, SnapshotQuality) != expectedJpeg)
                    ++mismatches;
                // Pictures 0 to 4 use the thread's first fonts and 5 to 9 those made after the
                // release, while other threads may be in the middle of drawing.
                if (i == 4)
                    releaseSnapshotFonts();
            }
            // Frees the second set of fonts before the thread ends.
            releaseSnapshotFonts();
        });
    }
    // The threads hold references to locals of this function, so they must be joined before it
    // returns. A check that returns early between their start and this loop would destroy running
    // threads, which ends the program.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches.load(), 0);
}

// Fonts need a GUI application object, which this macro creates; the guiless variant would not do
// here.
QTEST_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
