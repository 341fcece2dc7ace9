#pragma once

#include <QList>
#include <QStringView>

namespace velmora {

// Cuts a message into the lines the picture shows: a line ends at the character that brings
// wide + ceil(narrow / 2) to 30, or at the message's end. Narrow are the ASCII digits and
// " .()[],:!"; every other code unit is wide. The lines are views into message, never empty,
// and join back to it; an empty message gives no lines.
QList<QStringView> BreakMessageLines(QStringView message);

} // namespace velmora
