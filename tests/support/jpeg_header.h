/*
 * Walks a JPEG's marker segments up to the first scan and gathers JFIF flag, frame type, size and
 * sampling into a struct that can check them together.
 */
#pragma once
// What a JPEG file's headers say, read from its bytes.

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QtEndian>

namespace velmora::test {

struct JpegHeader
{
    bool jfif = false;
    bool baseline = false;
    int width = 0;
    int height = 0;
    QList<int> sampling; // one byte per component: horizontal << 4 | vertical

    // A snapshot's file: baseline JFIF, 4:4:4, of size.
    bool isBaseline444Jfif(QSize size) const
    {
        return jfif && baseline && QSize(width, height) == size &&
               sampling == QList<int>({0x11, 0x11, 0x11});
    }
};

inline JpegHeader readJpegHeader(const QByteArray &bytes)
{
    JpegHeader header;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype at = 2;
    if (bytes.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return header;
    while (at + 4 <= bytes.size() && data[at] == 0xFF) {
        const uchar marker = data[at + 1];
        const int length = qFromBigEndian<quint16>(data + at + 2);
        const uchar *segment = data + at + 4;
        // The 7 is the length field's own two bytes plus the five of the identifier, its closing
        // NUL included.
        if (marker == 0xE0 && length >= 7 && bytes.mid(at + 4, 5) == QByteArray("JFIF", 5))
            header.jfif = true;
        // C4, C8 and CC lie within the frame headers' range but start no frame.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            header.baseline = marker == 0xC0;
            header.height = qFromBigEndian<quint16>(segment + 1);
            header.width = qFromBigEndian<quint16>(segment + 3);
            // Three bytes per component, sampling second: offsets 7, 10 and 13 for three
            // components.
            for (int c = 0; c < segment[5]; ++c)
                header.sampling.append(segment[6 + 3 * c + 1]);
        }
        // Entropy-coded data follows, with no lengths to step by.
        if (marker == 0xDA)
            break;
        // length leaves out the marker's two bytes: 16 at offset 2 leads to 20.
        at += 2 + length;
    }
    return header;
}

} // namespace velmora::test
