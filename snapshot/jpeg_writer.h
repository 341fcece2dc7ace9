#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velmora {

// The quality both queries save at.
inline constexpr int SnapshotQuality = 75;

// One TurboJPEG compressor and its output buffer, kept for many pictures. Owns both and frees
// them on destruction. Not thread-safe: use one per thread.
class JpegEncoder
{
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    // Same contract as encodeJpeg().
    QByteArray encode(const QImage &pict, int quality, QString *error = nullptr);

private:
    void *handle_ = nullptr; // tjhandle
    unsigned char *buffer_ = nullptr;
    unsigned long capacity_ = 0;
};

// Encodes pict as a baseline JFIF JPEG with 4:4:4 sampling at quality (0-100; 0 is taken as 1,
// the encoder's lowest). RGB888 and RGB32/ARGB32 pictures are read in place, others converted.
// Returns the empty array and sets *error when pict is null, quality is outside 0-100 or the
// encoder fails. Thread-safe: each thread uses its own encoder.
QByteArray encodeJpeg(const QImage &pict, int quality, QString *error = nullptr);

} // namespace velmora
