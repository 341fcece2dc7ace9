#pragma once

#include <QString>
#include <QStringView>

namespace velmora {

// How a number cell reads, by its number format.
struct NumberFormat
{
    enum class Kind {
        Digits, // General, "0", "@", or only zeros ("00000000": padded to that many digits)
        Date,   // a date or time format
        Other,  // anything else: thousands separators, decimals, currency, percent, ...
    };
    Kind kind = Kind::Digits;
    int padTo = 0; // Digits: the least number of digits shown
};

// The format of a built-in number format id, or of a format code.
NumberFormat builtinNumberFormat(int id);
NumberFormat numberFormatOfCode(QStringView code);

// A number cell's stored value as an entry: a whole number under a Digits format as its digits
// (padded with zeros to padTo); a date as "YYYY-MM-DD" (with " hh:mm:ss" when it has a time);
// any other number as "#" and its stored value. Only the first can pass the entry test.
QString numberCellText(QStringView stored, const NumberFormat &format, bool date1904);

} // namespace velmora
