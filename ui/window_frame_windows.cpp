// The window's frame as Windows draws it (window_frame.h).
#include "ui/window_frame.h"

#include <QScreen>
#include <QWidget>

#include <cmath>

#include <dwmapi.h>
#include <windows.h>

namespace velmora {

QRect windowFrame(const QWidget &window)
{
    const QScreen *screen = window.screen();
    const auto hwnd = reinterpret_cast<HWND>(window.internalWinId());
    if (!screen || !hwnd)
        return window.frameGeometry();
    // The frame's visible bounds; where the window manager gives none, the window's rectangle.
    RECT r{};
    if (DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r) != S_OK &&
        !GetWindowRect(hwnd, &r))
        return window.frameGeometry();
    // The system's pixels, with Qt's scaling undone about the screen's origin, where Qt's own
    // coordinates and the system's meet; at a fractional scale the rectangle is rounded outwards,
    // so that what lies inside the screen in Qt's coordinates lies inside it in the system's.
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const auto scaled = [ratio](LONG native, int originAt, bool up) {
        const qreal at = originAt + (native - originAt) / ratio;
        return int(up ? std::ceil(at) : std::floor(at));
    };
    return QRect(
        QPoint(scaled(r.left, origin.x(), false), scaled(r.top, origin.y(), false)),
        QPoint(scaled(r.right, origin.x(), true) - 1, scaled(r.bottom, origin.y(), true) - 1));
}

} // namespace velmora
