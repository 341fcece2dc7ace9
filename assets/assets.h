#pragma once

#include <QImage>
#include <QString>

namespace velmora {

// The template picture carried in the program's resources (873 x 343). Decoded once.
const QImage &templatePicture();

// Resource path of the window's icon.
inline constexpr char16_t IconResource[] = u":/velmora/velmora.ico";

} // namespace velmora
