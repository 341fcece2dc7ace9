#pragma once

#include <QRect>

class QWidget;

namespace velmora {

// The rectangle of a top-level window's frame as the window system draws it on the screen, in
// the window's own (device-independent) coordinates, as QWidget::frameGeometry() gives them.
// On Windows it is the system's own rectangle (the desktop window manager's frame bounds, which
// leave out the invisible resize borders of Windows 10 and 11): Qt reckons the frame there from
// metrics that need not be those the system draws with, at display scaling in particular.
// Elsewhere it is frameGeometry().
QRect windowFrame(const QWidget &window);

} // namespace velmora
