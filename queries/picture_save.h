#pragma once

#include "storage/save_file.h"

#include <QImage>
#include <QString>

namespace velmora {

// Encodes pict (encodeJpeg) and writes it to FileName through the store (saveFile): a replaced
// file is never half-written, a failure leaves the earlier file intact and no temporary file
// behind. An encoder failure touches no file. On failure the error is the reason alone, without
// the path, which the caller names. Thread-safe.
SaveResult PictureBoxSaveJPG(const QImage &pict, const QString &FileName, int quality);

} // namespace velmora
