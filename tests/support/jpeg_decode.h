#pragma once
// Whether a picture a program wrote is whole (the test links TurboJPEG).

#include <QByteArray>

#include <turbojpeg.h>

#include <vector>

namespace velmora::test {

// The whole 873 x 343 picture decodes without an error or a warning (a truncated file warns).
inline bool decodesFully(const QByteArray &jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(jpeg.constData()));
    bool ok = tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling,
                                  &colourspace) == 0 &&
              width == 873 && height == 343;
    if (ok) {
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
        ok = tjDecompress2(handle, data, jpeg.size(), pixels.data(), width, 0, height, TJPF_RGB,
                           TJFLAG_STOPONWARNING) == 0;
    }
    tjDestroy(handle);
    return ok;
}

} // namespace velmora::test
