#pragma once

#include <QRect>

class QWidget;

namespace velmora {

// The rectangle of a top-level window's frame as the window system draws it on the screen, in
// the window's own (device-independent) coordinates, as QWidget::frameGeometry() gives them.
// On Windows it is the system's own rectangle: the desktop window manager's frame bounds, which
// leave out the invisible resize borders of Windows 10 and 11, or, where there are no such
// bounds, the window's rectangle. Qt's frame there is the system's frame less the resize
// borders on the left, right and bottom, as though they were always invisible; where the
// system draws them, the frame on the screen is that much larger than Qt's.
// Elsewhere it is frameGeometry().
QRect windowFrame(const QWidget &window);

} // namespace velmora
