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
};

// The places of the controls, in the same order. Every control keeps its design left, top and
// width, and its design height unless its text needs more; then it grows downwards by what it
// needs. A control that lies below another in the design (its top at or under the other's bottom,
// their columns overlapping) keeps its design top unless the one above now reaches past it; then
// it moves down to that one's bottom. With a font that fits the design, every place is the design.
QList<QRect> fitLayout(const QList<DesignedControl> &controls);

} // namespace velmora
