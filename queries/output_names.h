#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// Why a picture's name is refused, or the empty text when it may be written.
// Refused: empty, holding / \ : * ? " < > | or a control character, "." or "..", or a Windows
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case, with or without an extension).
QString refusedNameReason(QStringView name);

// The name of an account's number-th record's picture (number from 1): name, "-", number in
// decimal, as in "03081759-2". It passes refusedNameReason() whenever name does, but is asked
// all the same. It is never a batch entry's own name: a number text holds "-" only first or
// right after its exponent's "e", never after a digit or a dot.
QString numberedName(QStringView name, qsizetype number);

// dir joined with name + ".jpg" through QDir (never a literal backslash).
QString picturePath(const QString &dir, QStringView name);

} // namespace velmora
