#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// The rule for one entry of an account list, shared by the batch (queries/) and the list reader
// (lists/), which judges a table's cells as the batch will take them.

// True for the characters the batch drops from a pasted list before it cuts it: "'", blank, tab.
constexpr bool isDroppedFromEntries(QChar c)
{
    return c == u'\'' || c == u' ' || c == u'\t';
}

// text with every character isDroppedFromEntries() drops removed.
QString withoutDroppedCharacters(QStringView text);

// A number text: [+-]?(D+(\.D*)?|\.D+)([eE][+-]?D+)? with D an ASCII digit.
bool isNumberText(QStringView text);

// An entry takes part in the batch when it is a number text that holds AccountMarker.
bool passesEntryTest(QStringView entry);

// A table's cell (or any text) as the batch would judge it once cleaned: passesEntryTest of
// withoutDroppedCharacters(cell).
bool cleanedPassesEntryTest(QStringView cell);

} // namespace velmora
