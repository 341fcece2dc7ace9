#include "snapshot/jpeg_writer.h"

#include "snapshot/texts.h"

#include <QThreadStorage>

#include <turbojpeg.h>

namespace velmora {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString encoderMessage(tjhandle handle)
{
    return QString::fromUtf16(snapshot_texts::EncoderFailed)
        .arg(QString::fromLocal8Bit(tjGetErrorStr2(handle)));
}

} // namespace

JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder()
{
    tjFree(buffer_);
    if (handle_)
        tjDestroy(handle_);
}

QByteArray JpegEncoder::encode(const QImage &pict, int quality, QString *error)
{
    if (!handle_) {
        setError(error, encoderMessage(nullptr));
        return {};
    }
    if (pict.isNull()) {
        setError(error, QString::fromUtf16(snapshot_texts::PictureEmpty));
        return {};
    }
    if (quality < 0 || quality > 100) {
        setError(error, QString::fromUtf16(snapshot_texts::QualityOutOfRange).arg(quality));
        return {};
    }

    // Read the canvas's own pixels wherever TurboJPEG knows their layout: a conversion would
    // cost about as much as the compression itself.
    QImage converted;
    const QImage *source = &pict;
    int pixelFormat = TJPF_RGB;
    switch (pict.format()) {
    case QImage::Format_RGB888:
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        pixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
        break;
    default:
        converted = pict.convertToFormat(QImage::Format_RGB888);
        source = &converted;
        break;
    }

    const int width = source->width();
    const int height = source->height();
    const unsigned long needed = tjBufSize(width, height, TJSAMP_444);
    if (needed > capacity_) {
        tjFree(buffer_);
        buffer_ = tjAlloc(static_cast<int>(needed));
        capacity_ = buffer_ ? needed : 0;
        if (!buffer_) {
            setError(error, QString::fromUtf16(snapshot_texts::EncoderOutOfMemory));
            return {};
        }
    }

    // The buffer holds tjBufSize() bytes, the worst case, so the encoder never needs to grow it.
    unsigned long size = capacity_;
    if (tjCompress2(handle_, source->constBits(), width, static_cast<int>(source->bytesPerLine()),
                    height, pixelFormat, &buffer_, &size, TJSAMP_444, qMax(quality, 1),
                    TJFLAG_NOREALLOC) != 0) {
        setError(error, encoderMessage(handle_));
        return {};
    }
    return QByteArray(reinterpret_cast<const char *>(buffer_), static_cast<qsizetype>(size));
}

QByteArray encodeJpeg(const QImage &pict, int quality, QString *error)
{
    // One encoder per thread, kept for the thread's life. Not a thread_local object: MinGW's
    // runtime frees a thread_local's storage before it runs the destructor, which then hands
    // TurboJPEG a handle read from freed memory at every thread's end. QThreadStorage deletes
    // it in Qt's own end-of-thread cleanup, the same on every platform.
    static QThreadStorage<JpegEncoder *> encoders;
    if (!encoders.hasLocalData())
        encoders.setLocalData(new JpegEncoder);
    return encoders.localData()->encode(pict, quality, error);
}

} // namespace velmora
