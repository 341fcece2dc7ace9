#include "assets/assets.h"

#include <QImageReader>
#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Qt converts an image of more than 2^17 pixels on its global thread pool and waits for it
// without a limit; a pool whose threads could not start (a system short of threads or of address
// space for their stacks) would never end the wait. Converted a band at a time, each small enough
// for Qt to convert on the calling thread, the picture needs no thread at all.
QImage convertedOnThisThread(const QImage &image, QImage::Format format)
{
    constexpr qsizetype InlinePixels = qsizetype(1) << 16;
    const int width = std::max(image.width(), 1);
    const int band = int(std::clamp<qsizetype>(InlinePixels / width, 1, image.height()));
    QImage converted(image.size(), format);
    if (converted.isNull())
        return converted;
    for (int top = 0; top < image.height(); top += band) {
        const int rows = std::min(band, image.height() - top);
        const QImage part = image.copy(0, top, image.width(), rows).convertToFormat(format);
        for (int y = 0; y < rows; ++y)
            std::memcpy(converted.scanLine(top + y), part.constScanLine(y),
                        size_t(part.bytesPerLine()));
    }
    return converted;
}

} // namespace

const QImage &templatePicture()
{
    static const QImage picture = [] {
        const QString path = QString::fromUtf16(TemplateResource);
        QImageReader reader(path);
        const QImage decoded = reader.read();
        if (decoded.isNull()) {
            qWarning().noquote() << QStringLiteral(
                                        "Velmora: cannot decode the template picture %1: %2")
                                        .arg(path, reader.errorString());
            return QImage();
        }
        return convertedOnThisThread(decoded, QImage::Format_RGB888);
    }();
    return picture;
}

} // namespace velmora
