#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

// Turns each LF not preceded by CR into CR LF. Every clipboard text (and velmora-cli's list) is
// read through this one function, so a pasted column is cut into entries on every platform.
QString mapLineEnds(QStringView text);

// The entries of a pasted account list: CR LF appended, every "'", blank and tab removed, then
// cut at every CR LF pair. The last entry is always empty.
QStringList NormalizeAccountList(QStringView clipboardText);

// A number text: [+-]?(D+(\.D*)?|\.D+)([eE][+-]?D+)? with D an ASCII digit.
bool isNumberText(QStringView text);

// An entry takes part in the batch when it is a number text that holds AccountMarker.
bool passesEntryTest(QStringView entry);

} // namespace velmora
