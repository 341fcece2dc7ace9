#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::bench {

// An invented record file of lineCount realistic lines in code page 936 (CR LF line ends): every
// line a sent-message notice with an account number "0308" + six digits, a few lines empty. Each
// account stands on linesPerAccount lines in a row (its reminders).
QByteArray recordFileBytes(qsizetype lineCount, qsizetype linesPerAccount = 1);

// An account list of entryCount entries as a spreadsheet column pastes it: a heading, accounts of
// which about nine in ten stand in the first lineCount lines of recordFileBytes (of the same
// linesPerAccount), CR LF line ends.
QString accountList(qsizetype entryCount, qsizetype lineCount, qsizetype linesPerAccount = 1);

} // namespace velmora::bench
