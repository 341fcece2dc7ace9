#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velmora {

// The outcome of a save: ok exactly when the file was written; otherwise error says why.
struct SaveResult
{
    bool ok = false;
    QString error;

    explicit operator bool() const { return ok; }
};

// The quality both queries save at.
inline constexpr int SnapshotQuality = 75;

// Encodes pict as a baseline JFIF JPEG with 4:4:4 sampling at quality (0-100).
// Returns the empty array and sets *error when the encoder fails.
QByteArray encodeJpeg(const QImage &pict, int quality, QString *error = nullptr);

// Encodes pict and writes it to FileName atomically: a replaced file is never half-written, a
// failure leaves the earlier file intact and no temporary file behind. Thread-safe.
SaveResult PictureBoxSaveJPG(const QImage &pict, const QString &FileName, int quality);

} // namespace velmora
