#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// The five values of a record line that a snapshot shows.
struct RecordFields
{
    QString RecordID;
    QString Number;
    QString Message;
    QString Time;
    QString SendState;

    friend bool operator==(const RecordFields &, const RecordFields &) = default;
};

// Every account number contains this text.
inline constexpr QStringView AccountMarker = u"0308";

// What stands before the account number in a record line.
inline constexpr QStringView AccountLabel = u"用户编号：";

// True when text holds AccountMarker anywhere (exact, by code unit).
bool satisfiesAccountRule(QStringView text);

// The value after the first marker in line, up to the terminator, the marker's next occurrence or
// the end of the line, whichever comes first. Empty when the line has no value for the field
// (marker missing, last, or directly followed by itself).
QString ExtractField(QStringView line, QStringView marker, QStringView terminator);

// The five values of line, taken in the order RecordID, Number, Message, Time, SendState.
RecordFields recordFieldsOf(QStringView line);

// The text between "用户编号：" and " 地址：".
QString AccountNumber(QStringView line);

} // namespace velmora
