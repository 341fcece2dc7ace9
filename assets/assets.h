#pragma once

#include <QImage>
#include <QString>

namespace velmora {

// The template picture carried in the program's resources (873 x 343), decoded once and held
// as Format_RGB888, the canvas format, so a snapshot only copies it. Thread-safe. A null image
// (with a warning on standard error, once) when the resource cannot be decoded.
const QImage &templatePicture();

// Resource path of the window's icon.
inline constexpr char16_t IconResource[] = u":/velmora/velmora.ico";

// Resource path of Qt's own simplified-Chinese translation (qtbase_zh_CN.qm).
inline constexpr char16_t QtTranslationResource[] = u":/velmora/translations/qtbase_zh_CN.qm";

// Resource path of the template picture's JPEG file.
inline constexpr char16_t TemplateResource[] = u":/velmora/template.jpg";

} // namespace velmora
