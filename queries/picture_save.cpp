#include "queries/picture_save.h"

#include "snapshot/jpeg_writer.h"

namespace velmora {

SaveResult PictureBoxSaveJPG(const QImage &pict, const QString &FileName, int quality)
{
    // Encode before touching the file system, so an encoder failure leaves everything as it was.
    QString reason;
    const QByteArray jpeg = encodeJpeg(pict, quality, &reason);
    if (jpeg.isEmpty())
        return {false, reason};
    return saveFile(FileName, jpeg);
}

} // namespace velmora
