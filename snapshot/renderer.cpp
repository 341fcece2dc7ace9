#include "snapshot/renderer.h"

#include "snapshot/line_breaking.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>
#include <QtDebug>

namespace velmora {

namespace {

// Text positions: pixel column and top pixel row of the character cell.
constexpr int RecordIdX = 55;
constexpr int NumberX = 110;
constexpr int TimeX = 640;
constexpr int SendStateX = 800;
constexpr int ValueTop = 185;
constexpr int MessageX = 220;
constexpr int MessageTop = 148;
constexpr int MessagePitch = 15;
// Line 13 would start at row 343, below the canvas, and so would every later line.
constexpr qsizetype MessageLinesShown = 13;

// 10 points at 96 dpi; a pixel size keeps the screen's dpi out of the picture.
constexpr int TextPixelSize = 13;

QFont snapshotFont()
{
    QFont font(songFaceFamily());
    font.setPixelSize(TextPixelSize);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The font and its ascent are the same for every snapshot; working them out once keeps the
// font matching out of the per-picture cost. Function statics are initialised thread-safely.
struct TextStyle
{
    QFont font = snapshotFont();
    int ascent = QFontMetrics(font).ascent();
};

const TextStyle &textStyle()
{
    static const TextStyle style;
    return style;
}

} // namespace

QString songFaceFamily()
{
    static const QString family = [] {
        static const QStringList candidates = {
            QStringLiteral("宋体"),           QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),        QStringLiteral("AR PL SungtiL GB"),
            QStringLiteral("AR PL UMing CN"),
        };
        const QStringList installed = QFontDatabase::families();
        for (const QString &candidate : candidates) {
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        qWarning().noquote()
            << QStringLiteral("Velmora: none of the Song-style faces %1 is installed; the "
                              "pictures are drawn in a fallback face and will not look like "
                              "the web page (on Debian: apt-get install fonts-arphic-gbsn00lp).")
                   .arg(candidates.join(QStringLiteral(", ")));
        // Asking for the first name lets the font matching pick the closest face it has.
        return candidates.first();
    }();
    return family;
}

QImage RenderSnapshot(const RecordFields &fields, const QImage &templ)
{
    // A deep copy, so that painting never touches the caller's template.
    QImage canvas = templ.format() == QImage::Format_RGB888
                        ? templ.copy()
                        : templ.convertToFormat(QImage::Format_RGB888);

    const TextStyle &style = textStyle();
    QPainter painter(&canvas);
    painter.setFont(style.font);
    painter.setPen(Qt::black);

    // drawText() places the baseline; one ascent below the top row puts the cell's top-left
    // corner at the given point.
    const auto draw = [&](int x, int top, QStringView text) {
        if (!text.isEmpty())
            painter.drawText(QPointF(x, top + style.ascent), text.toString());
    };

    draw(RecordIdX, ValueTop, fields.RecordID);
    draw(NumberX, ValueTop, fields.Number);
    const QList<QStringView> lines = BreakMessageLines(fields.Message);
    for (qsizetype k = 0; k < qMin(lines.size(), MessageLinesShown); ++k)
        draw(MessageX, MessageTop + MessagePitch * static_cast<int>(k), lines[k]);
    draw(TimeX, ValueTop, fields.Time);
    draw(SendStateX, ValueTop, fields.SendState);
    painter.end();
    return canvas;
}

} // namespace velmora
