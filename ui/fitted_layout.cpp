/*
 * Pushes controls down where a grown one above would now cover them. fitLayout() works from the
 * design rectangles and the places already settled higher up. fitWindow() derives the start height
 * from those places, then shifts the belowEdge controls.
 */
#include "ui/fitted_layout.h"

#include <algorithm>
#include <numeric>

namespace velmora {

namespace {

bool columnsOverlap(const QRect &a, const QRect &b)
{
    // Columns that merely touch, such as 0 to 10 and 10 to 20, do not overlap.
    return a.left() < b.left() + b.width() && b.left() < a.left() + a.width();
}

} // namespace

QList<QRect> fitLayout(const QList<DesignedControl> &controls)
{
    // Top to bottom, so every control above one is placed before it.
    QList<qsizetype> order(controls.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return controls[a].design.top() < controls[b].design.top();
    });

    QList<QRect> places(controls.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        const DesignedControl &control = controls[order[i]];
        const QRect &design = control.design;
        int top = design.top();
        for (qsizetype j = 0; j < i; ++j) {
            const QRect &above = controls[order[j]].design;
            // The design decides what lies below, the settled places how far it moves: a control
            // at 10, grown from 20 to 35 high, pushes one at 30 to 45 and leaves one at 50.
            if (design.top() >= above.top() + above.height() && columnsOverlap(design, above))
                top = std::max(top, places[order[j]].top() + places[order[j]].height());
        }
        // Stored under the caller's index, not the sorted one.
        places[order[i]] = QRect(design.left(), top, design.width(),
                                 std::max(design.height(), control.neededHeight));
    }
    return places;
}

FittedWindow fitWindow(const QList<DesignedControl> &controls, int designHeight, int bottomMargin)
{
    FittedWindow fitted{fitLayout(controls), designHeight};
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (!controls[i].belowEdge) {
            const QRect &place = fitted.places[i];
            fitted.startHeight =
                std::max(fitted.startHeight, place.top() + place.height() + bottomMargin);
        }
    }
    // A separate pass, because the start height is final only once the first loop ends.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QRect &place = fitted.places[i];
        if (controls[i].belowEdge && place.top() < fitted.startHeight)
            place.moveTop(fitted.startHeight);
    }
    return fitted;
}

} // namespace velmora
