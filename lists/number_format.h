#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace velmora {

// One section of a number format ("pos;neg;zero;text"), as far as it shows a whole number.
struct NumberSection
{
    enum class Shows {
        Pattern, // digit placeholders (0 # ?) and literal text, or General, printed as written
        Other,   // decimals, thousands separators, percent, exponent, fractions, ...: no account
    };
    // A condition such as [>=100]; None: the section's place decides.
    enum class Condition { None, Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

    // A placeholder (u'0', u'#', u'?', or u'G' for General, which prints every digit) or, when
    // placeholder is 0, literal text.
    struct Piece
    {
        char16_t placeholder = 0;
        QString literal;
    };

    Shows shows = Shows::Pattern;
    Condition condition = Condition::None;
    double conditionValue = 0;
    QList<Piece> pieces;
};

// How a number cell reads, by its number format.
struct NumberFormat
{
    enum class Kind {
        Number, // shown through its sections
        Date,   // a date or time format
    };
    Kind kind = Kind::Number;
    QList<NumberSection> sections; // Number: the sections for numbers; empty: General
};

// The format of a built-in number format id, or of a format code (an empty or blank code is
// General).
NumberFormat builtinNumberFormat(int id);
NumberFormat numberFormatOfCode(QStringView code);

// A number cell's stored value as a spreadsheet displays it, for whole numbers: the section the
// value falls in (by place or condition), its digit placeholders filled and its literal text
// ("quoted", \escaped, blanks, [$currency]) kept; General prints the digits, a value within
// General's 11 significant digits of a whole number as that number. A date reads "YYYY-MM-DD"
// (with " hh:mm:ss" when it has a time, a time within half a second of midnight the next day).
// Any other number, and any section showing decimals, thousands, percent, an exponent or a
// fraction, reads "#" and its stored value: no account. Colours, fills (*x) and paddings (_x)
// show nothing.
QString numberCellText(QStringView stored, const NumberFormat &format, bool date1904);

} // namespace velmora
