#include "snapshot/jpeg_writer.h"

namespace velmora {

QByteArray encodeJpeg(const QImage &, int, QString *) { return {}; }
SaveResult PictureBoxSaveJPG(const QImage &, const QString &, int) { return {}; }

} // namespace velmora
