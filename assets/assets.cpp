/*
 * Decodes the embedded template picture on first use and hands each later caller the same image.
 */
#include "assets/assets.h"

#include <QImageReader>
#include <QtDebug>

namespace velmora {

const QImage &templatePicture()
{
    // This initializer runs once even when threads arrive together; a null result is kept too, so
    // a failed decode is not retried.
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
        return decoded.convertToFormat(QImage::Format_RGB888);
    }();
    return picture;
}

} // namespace velmora
