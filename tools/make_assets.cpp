// Draws the template picture (a screenshot-like table of sent short messages with one empty
// record row) and the window's icon, and writes them into the assets folder:
//
//     make_assets <assets dir>
//
// writes <assets dir>/template.jpg and <assets dir>/velmora.ico. Both are committed; run this
// after a change here and commit them again.

#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

namespace velmora {
namespace {

// The template is stored at a high quality so that the snapshots, saved at 75, lose little more.
constexpr int TemplateQuality = 97;

const QColor Border(0x48, 0x47, 0x4C);
const QColor Banner(0x14, 0x9A, 0xCD);
const QColor Strip(0xF2, 0xF3, 0xF5);
const QColor Grid(0xCF, 0xD8, 0xE9);
const QColor Margin(0xF1, 0xF1, 0xF1);
const QColor NavigationText(0x1E, 0x3C, 0x78);
const QColor CheckBoxEdge(0x76, 0x76, 0x76);

// The header's gradient band: its top row, the darkest row four rows below and its bottom row.
constexpr int BandRows = 32;
const QColor BandTop(0x5C, 0xAA, 0xC1);
const QColor BandDark(0x18, 0x8C, 0xB3);
const QColor BandBottom(0x17, 0x9F, 0xDD);

constexpr int HeaderTop = 73;
constexpr int HeaderBottom = 140;
constexpr int RecordTop = 142;
constexpr int RecordBottom = 338;
constexpr int GridColumns[] = {1, 40, 99, 208, 628, 782, 870};
constexpr int HeaderOnlyGridColumn = 811;

QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

QColor bandColour(int row)
{
    if (row <= 4)
        return mix(BandTop, BandDark, row / 4.0);
    return mix(BandDark, BandBottom, (row - 4) / double(BandRows - 1 - 4));
}

// Where the ink of text lies when drawn with its baseline origin at (0, 0), found by drawing it:
// font metrics describe the cell, not the ink, and the texts must sit on given ink rows.
QRect inkBounds(const QString &text, const QFont &font)
{
    const QRect cell = QFontMetrics(font).boundingRect(text).adjusted(-8, -8, 8, 8);
    QImage scratch(cell.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(-cell.left(), -cell.top(), text);
    painter.end();

    QRect ink;
    for (int y = 0; y < scratch.height(); ++y) {
        for (int x = 0; x < scratch.width(); ++x) {
            if (qAlpha(scratch.pixel(x, y)) >= 96)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink.translated(cell.topLeft());
}

// The largest pixel size at which the ink of sample is at most inkHeight rows tall.
QFont fittedFont(const QString &sample, int inkHeight, bool bold)
{
    QFont font(songFaceFamily());
    font.setBold(bold);
    for (int size = 40; size > 6; --size) {
        font.setPixelSize(size);
        if (inkBounds(sample, font).height() <= inkHeight)
            break;
    }
    return font;
}

// Draws text with its ink's top-left corner at inkTopLeft.
void drawInkAt(QPainter &painter, const QString &text, const QFont &font, QPoint inkTopLeft)
{
    const QRect ink = inkBounds(text, font);
    painter.setFont(font);
    painter.drawText(inkTopLeft - ink.topLeft(), text);
}

// Draws text so that its ink fills box: the ink's height at most the box's, the letters spaced
// out until the ink spans the box's width.
void drawFilling(QPainter &painter, const QString &text, const QRect &box, bool bold)
{
    QFont font = fittedFont(text, box.height(), bold);
    const qsizetype gaps = text.size() - 1;
    for (int round = 0; round < 3 && gaps > 0; ++round) {
        const int missing = box.width() - inkBounds(text, font).width();
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              font.letterSpacing() + double(missing) / gaps);
    }
    const QRect ink = inkBounds(text, font);
    drawInkAt(painter, text, font,
              QPoint(box.left(), box.top() + (box.height() - ink.height()) / 2));
}

// Draws text centred on the cell from left to right, on a baseline shared with its row.
void drawCentred(QPainter &painter, const QString &text, const QFont &font, int left, int right,
                 int baseline)
{
    const QRect ink = inkBounds(text, font);
    const int x = left + (right - left + 1 - ink.width()) / 2 - ink.left();
    painter.setFont(font);
    painter.drawText(x, baseline, text);
}

void drawCheckBox(QPainter &painter, const QRect &box)
{
    painter.fillRect(box, Qt::white);
    painter.setPen(CheckBoxEdge);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

QImage drawTemplate()
{
    QImage picture(CanvasWidth, CanvasHeight, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const int right = CanvasWidth - 3; // the last column inside the margin

    painter.fillRect(QRect(0, 0, CanvasWidth, 2), Border);
    painter.fillRect(QRect(0, 2, CanvasWidth, 40), Banner);
    painter.fillRect(QRect(0, 42, CanvasWidth, 30), Strip);
    painter.fillRect(QRect(0, 72, CanvasWidth, 1), Grid);
    for (int row = HeaderTop; row <= HeaderBottom; ++row)
        painter.fillRect(QRect(0, row, CanvasWidth, 1), bandColour((row - HeaderTop) % BandRows));
    painter.fillRect(QRect(0, HeaderBottom + 1, CanvasWidth, 1), Grid);
    painter.fillRect(QRect(0, RecordBottom + 1, CanvasWidth, 1), Grid);

    for (int x : GridColumns)
        painter.fillRect(QRect(x, HeaderTop, 1, RecordBottom - HeaderTop + 1), Grid);
    painter.fillRect(QRect(HeaderOnlyGridColumn, HeaderTop, 1, HeaderBottom - HeaderTop + 1), Grid);

    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    drawFilling(painter, QStringLiteral("客户短信服务平台 — 已发短信记录"),
                QRect(QPoint(253, 9), QPoint(619, 32)), true);

    painter.setPen(NavigationText);
    drawFilling(painter, QStringLiteral("短信管理"), QRect(QPoint(15, 50), QPoint(70, 61)), false);
    drawFilling(painter, QStringLiteral("已发短信"), QRect(QPoint(184, 50), QPoint(233, 61)),
                false);

    // One size and one baseline for all headings, so they stand on a line like the page's.
    const QString headings[] = {QStringLiteral("编号"), QStringLiteral("手机号码"),
                                QStringLiteral("短信内容"), QStringLiteral("发送时间"),
                                QStringLiteral("操作")};
    const int cells[][2] = {{41, 98}, {100, 207}, {209, 627}, {629, 781}, {812, 869}};
    const QString allHeadings = QStringLiteral("编号手机号码短信内容发送时间操作发送结果");
    const QFont headingFont = fittedFont(allHeadings, 12, true);
    const int baseline = 101 - inkBounds(allHeadings, headingFont).top();
    painter.setPen(Qt::white);
    for (int i = 0; i < 5; ++i)
        drawCentred(painter, headings[i], headingFont, cells[i][0], cells[i][1], baseline);

    // The narrow result column stacks its heading's four characters, rows 78 to 134.
    const QString result = QStringLiteral("发送结果");
    for (int i = 0; i < result.size(); ++i) {
        const QString character = result.mid(i, 1);
        const QRect ink = inkBounds(character, headingFont);
        const int top = 78 + i * 15;
        const int x = 783 + (810 - 783 + 1 - ink.width()) / 2;
        drawInkAt(painter, character, headingFont, QPoint(x, top));
    }

    drawCheckBox(painter, QRect(QPoint(11, 102), QPoint(21, 111)));
    drawCheckBox(painter, QRect(QPoint(10, 184), QPoint(22, 197)));

    // The frame last, over everything: the dark left edge and the light margin on the right.
    painter.fillRect(QRect(0, 0, 1, CanvasHeight), Border);
    painter.fillRect(QRect(right + 1, 0, 2, CanvasHeight), Margin);
    painter.end();
    return picture;
}

QImage drawIcon()
{
    // A small picture of a message page: a blue banner over a white sheet with a table's lines.
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Banner);
    QPainter painter(&icon);
    painter.fillRect(QRect(0, 0, 32, 2), Border);
    painter.fillRect(QRect(3, 8, 26, 21), Qt::white);
    painter.fillRect(QRect(3, 8, 26, 5), BandDark);
    for (int y : {17, 21, 25})
        painter.fillRect(QRect(6, y, 20, 2), Grid.darker(130));
    painter.fillRect(QRect(12, 13, 1, 16), Grid);
    painter.fillRect(QRect(3, 28, 26, 1), Grid);
    painter.end();
    return icon;
}

void putLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void putLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// An ICO file with one 32 x 32 image of 8 bits per pixel and a 256-entry palette, every pixel
// opaque. Written by hand because Qt's ICO writer stores 32 bits per pixel.
QByteArray icoFile(const QImage &picture)
{
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const int side = 32;
    const quint32 pixelBytes = side * side;      // rows of 32 bytes need no padding
    const quint32 maskBytes = side * (side / 8); // one bit a pixel, rows of 4 bytes
    const quint32 imageBytes = 40 + 256 * 4 + pixelBytes + maskBytes;

    QByteArray out;
    putLe16(out, 0); // reserved
    putLe16(out, 1); // type: icon
    putLe16(out, 1); // one image
    out.append(char(side));
    out.append(char(side));
    out.append(char(0)); // 0 colours listed means 256
    out.append(char(0));
    putLe16(out, 1); // planes
    putLe16(out, 8); // bits per pixel
    putLe32(out, imageBytes);
    putLe32(out, 6 + 16);

    putLe32(out, 40); // BITMAPINFOHEADER
    putLe32(out, side);
    putLe32(out, 2 * side); // the colour rows and the mask rows
    putLe16(out, 1);
    putLe16(out, 8);
    putLe32(out, 0); // no compression
    putLe32(out, pixelBytes + maskBytes);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 256);
    putLe32(out, 0);

    const QList<QRgb> colours = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    for (int y = side - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), side);
    out.append(QByteArray(maskBytes, '\0')); // a clear mask bit is an opaque pixel
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    std::fprintf(stderr, "make_assets: cannot write %s: %s\n", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
    return false;
}

} // namespace
} // namespace velmora

int main(int argc, char **argv)
{
    // Drawing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_assets <assets dir>\n");
        return 2;
    }
    const QDir dir(args[1]);
    if (!dir.exists()) {
        std::fprintf(stderr, "make_assets: no folder %s\n", qUtf8Printable(args[1]));
        return 2;
    }

    QString error;
    const QByteArray jpeg =
        velmora::encodeJpeg(velmora::drawTemplate(), velmora::TemplateQuality, &error);
    if (jpeg.isEmpty()) {
        std::fprintf(stderr, "make_assets: %s\n", qUtf8Printable(error));
        return 1;
    }
    const bool ok = velmora::writeFile(dir.filePath(QStringLiteral("template.jpg")), jpeg) &&
                    velmora::writeFile(dir.filePath(QStringLiteral("velmora.ico")),
                                       velmora::icoFile(velmora::drawIcon()));
    return ok ? 0 : 1;
}
