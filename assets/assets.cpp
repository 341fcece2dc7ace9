#include "assets/assets.h"

namespace velmora {

const QImage &templatePicture()
{
    static const QImage picture(QStringLiteral(":/velmora/template.jpg"));
    return picture;
}

} // namespace velmora
