#pragma once
// Comparing pixels of decoded pictures, where JPEG leaves small differences.

#include <QRgb>

namespace velmora::test {

// The largest difference of one colour channel between two pixels.
inline int channelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qAbs(qBlue(a) - qBlue(b)));
}

} // namespace velmora::test
