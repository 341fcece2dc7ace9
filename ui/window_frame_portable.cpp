// The window's frame where Qt knows it as the window system draws it (window_frame.h).
#include "ui/window_frame.h"

#include <QWidget>

namespace velmora {

QRect windowFrame(const QWidget &window)
{
    return window.frameGeometry();
}

} // namespace velmora
