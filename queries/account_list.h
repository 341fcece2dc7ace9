#pragma once

#include "records/account_entry.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

// Turns each LF not preceded by CR into CR LF. Every clipboard text (and velmora-cli's list) is
// read through this one function, so a pasted column is cut into entries on every platform.
QString mapLineEnds(QStringView text);

// The entries of a pasted account list: CR LF appended, every character isDroppedFromEntries()
// names removed, then cut at every CR LF pair. The last entry is always empty. Each entry takes
// part in the batch when it passes passesEntryTest() (records/account_entry.h).
QStringList NormalizeAccountList(QStringView clipboardText);

} // namespace velmora
