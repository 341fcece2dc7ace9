#pragma once
// The pictures the query tests compare with: a plain template, and what a save of a line leaves.

#include "records/record_fields.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"

#include <QColor>
#include <QImage>
#include <QStringView>

namespace velmora::test {

// A plain template of the canvas's size, not RGB888, so the commands' own conversion is used too.
inline QImage testTemplate()
{
    QImage templ(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
    templ.fill(QColor(240, 244, 250));
    return templ;
}

// The picture a save of line leaves on testTemplate(), decoded.
inline QImage pictureOf(QStringView line)
{
    const QImage canvas =
        RenderSnapshot(recordFieldsOf(line), testTemplate().convertToFormat(QImage::Format_RGB888));
    return QImage::fromData(encodeJpeg(canvas, SnapshotQuality))
        .convertToFormat(QImage::Format_RGB888);
}

} // namespace velmora::test
