#pragma once

#include <QList>
#include <QRect>

namespace velmora {

// One control of a layout designed for one font: its place at design, and the height its text
// needs with the font it has (0 for a control without text).
struct DesignedControl
{
    QRect design;
    int neededHeight = 0;
    // A drawing surface that lies below the window's lower edge until the window is enlarged:
    // it holds no text, so the start height does not grow for it.
    bool belowEdge = false;
};

// The places of the controls, in the same order. Every control keeps its design left, top and
// width, and its design height unless its text needs more; then it grows downwards by what it
// needs. A control that lies below another in the design (its top at or under the other's bottom,
// their columns overlapping) keeps its design top unless the one above now reaches past it; then
// it moves down to that one's bottom. With a font that fits the design, every place is the design.
QList<QRect> fitLayout(const QList<DesignedControl> &controls);

// A window laid out for its font: the places of its controls, in their order, and the height of
// its client area at start.
struct FittedWindow
{
    QList<QRect> places;
    int startHeight = 0;
};

// fitLayout()'s places in a client area designHeight high at start, with bottomMargin below its
// lowest control of text: the start height is the design's, or as much more as keeps that margin
// below the controls that grew. A control marked belowEdge stays below the lower edge at start:
// where the start height grew past its top, it moves down by as much, to the start height.
FittedWindow fitWindow(const QList<DesignedControl> &controls, int designHeight, int bottomMargin);

} // namespace velmora
