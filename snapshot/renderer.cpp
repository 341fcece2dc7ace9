#include "snapshot/renderer.h"

#include "snapshot/line_breaking.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>
#include <QtDebug>

#include <mutex>
#include <utility>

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

// A message line holds at most 59 code units (all narrow), so the drawn lines lie in this prefix
// and break the same way in it as in the whole message.
constexpr qsizetype MessageShownLength = MessageLinesShown * 59;

// 10 points at 96 dpi; a pixel size keeps the screen's dpi out of the picture.
constexpr int TextPixelSize = 13;

// Single-line values up to this length are drawn whole; a longer one is measured in prefixes of
// growing length until one reaches past the canvas: laying out megabytes of text that can never
// be seen would cost seconds and hundreds of megabytes per picture.
constexpr qsizetype MeasuredFrom = 1024;
// How far past the right edge a kept prefix reaches: far beyond any glyph's overhang, kerning or
// ligature, so what follows the cut cannot change a pixel of the canvas.
constexpr qreal CutMargin = CanvasWidth;

// Every use of the snapshots' text style runs inside withSnapshotFont(), on Windows one thread at
// a time: matching the font, measuring, laying out, drawing, and the end of every font object
// made for it. Under Wine, GDI realises one font for every device context whose font has the same
// attributes, on whatever thread, and reads that font's tables (GetFontData, which Qt calls to
// make a font engine and to shape text) without the lock its glyph calls take: a table read on
// one thread while another rasterises a glyph gives that glyph a wrong or empty bitmap, drawn
// into a picture as a wrong digit. With one lock around the whole style, no two threads are ever
// inside the platform's font engine for it at the same moment.
//
// Elsewhere Qt draws with its FreeType engine, which keeps every face per thread: there the
// threads share nothing to lock, and a lock would only queue them (a batch on all cores lost a
// fifth of its speed to it).
#ifdef Q_OS_WIN
constexpr bool OneThreadInFontEngine = true;
#else
constexpr bool OneThreadInFontEngine = false;
#endif

std::mutex &snapshotFontMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The first installed face of the Song-style candidates; called with lockSnapshotFont() held.
QString resolvedSongFace()
{
    static const QString family = [] {
        static const QStringList candidates = {
            QStringLiteral("宋体"),           QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),        QStringLiteral("AR PL SungtiL GB"),
            QStringLiteral("AR PL UMing CN"),
        };
        // Any of a face's names: a Chinese system lists a face by its Chinese name (AR PL
        // SungtiL GB as 文鼎ＰＬ简报宋).
        for (const QString &candidate : candidates) {
            if (QFontDatabase::hasFamily(candidate))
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

// The lock of snapshotFontMutex(), taken where OneThreadInFontEngine.
std::unique_lock<std::mutex> lockSnapshotFont()
{
    std::unique_lock lock(snapshotFontMutex(), std::defer_lock);
    if constexpr (OneThreadInFontEngine)
        lock.lock();
    return lock;
}

// Runs use(font) with the lock held and a fresh font of the snapshots' style, which ends before
// the lock is released; returns what use returns. A fresh font for every call, never one object
// shared between threads: measuring or drawing with a QFont fills in its private engine data.
// Whatever use draws with or measures must not outlive the call.
template <class Use> auto withSnapshotFont(Use &&use)
{
    const auto lock = lockSnapshotFont();
    QFont font(resolvedSongFace());
    font.setPixelSize(TextPixelSize);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    return use(std::as_const(font));
}

// Right-to-left text reorders whole runs across a cut, so such a value is never cut.
bool holdsRightToLeft(QStringView text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The prefix of a single-line value drawn at column x that holds every glyph reaching the canvas.
QStringView shownPart(QStringView value, int x, const QFont &font)
{
    if (value.size() <= MeasuredFrom || holdsRightToLeft(value))
        return value;
    const QFontMetricsF metrics(font);
    const qreal needed = CanvasWidth - x + CutMargin;
    for (qsizetype length = MeasuredFrom; length < value.size(); length *= 2) {
        // Never between the two halves of a surrogate pair.
        const qsizetype end = value[length - 1].isHighSurrogate() ? length + 1 : length;
        const QStringView prefix = value.first(end);
        if (metrics.horizontalAdvance(prefix.toString()) >= needed)
            return prefix;
    }
    return value;
}

QStringView shownMessage(QStringView message)
{
    return message.size() <= MessageShownLength ? message : message.first(MessageShownLength);
}

} // namespace

QString songFaceFamily()
{
    const auto lock = lockSnapshotFont();
    return resolvedSongFace();
}

void releaseSnapshotFonts()
{
    const auto lock = lockSnapshotFont();
    // Drops the calling thread's font cache, and with it the font engines it made; a later use
    // of a font on this thread makes a new one.
    QFont::cleanup();
}

QImage RenderSnapshot(const RecordFields &fields, const QImage &templ)
{
    // A deep copy, so that painting never touches the caller's template.
    QImage canvas = templ.format() == QImage::Format_RGB888
                        ? templ.copy()
                        : templ.convertToFormat(QImage::Format_RGB888);

    withSnapshotFont([&](const QFont &font) {
        const int ascent = QFontMetrics(font).ascent();
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);

        // drawText() places the baseline; one ascent below the top row puts the cell's top-left
        // corner at the given point.
        const auto draw = [&](int x, int top, QStringView text) {
            if (!text.isEmpty())
                painter.drawText(QPointF(x, top + ascent), text.toString());
        };

        draw(RecordIdX, ValueTop, shownPart(fields.RecordID, RecordIdX, font));
        draw(NumberX, ValueTop, shownPart(fields.Number, NumberX, font));
        const QList<QStringView> lines = BreakMessageLines(shownMessage(fields.Message));
        for (qsizetype k = 0; k < qMin(lines.size(), MessageLinesShown); ++k)
            draw(MessageX, MessageTop + MessagePitch * static_cast<int>(k), lines[k]);
        draw(TimeX, ValueTop, shownPart(fields.Time, TimeX, font));
        draw(SendStateX, ValueTop, shownPart(fields.SendState, SendStateX, font));
    });
    return canvas;
}

RecordFields shownFields(const RecordFields &fields)
{
    // A value kept whole is shared, not copied.
    const auto kept = [](const QString &value, QStringView part) {
        return part.size() == value.size() ? value : part.toString();
    };
    // Values of ordinary length are never measured: no need to wait for the lock.
    const bool measured =
        fields.RecordID.size() > MeasuredFrom || fields.Number.size() > MeasuredFrom ||
        fields.Time.size() > MeasuredFrom || fields.SendState.size() > MeasuredFrom;
    if (!measured) {
        return {fields.RecordID, fields.Number, kept(fields.Message, shownMessage(fields.Message)),
                fields.Time, fields.SendState};
    }
    return withSnapshotFont([&](const QFont &font) -> RecordFields {
        return {kept(fields.RecordID, shownPart(fields.RecordID, RecordIdX, font)),
                kept(fields.Number, shownPart(fields.Number, NumberX, font)),
                kept(fields.Message, shownMessage(fields.Message)),
                kept(fields.Time, shownPart(fields.Time, TimeX, font)),
                kept(fields.SendState, shownPart(fields.SendState, SendStateX, font))};
    });
}

} // namespace velmora
