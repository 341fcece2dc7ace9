/*
 * Turns the number stored in a spreadsheet cell into the text the list reading works with. A
 * cell's format is first sorted into digits, date or other, either from a built-in id or from its
 * format code. The text is then built from that kind and, for digits, from the width to pad to. A
 * value that fits neither digits nor a date comes back with a leading "#".
 */
#include "lists/number_format.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Accepts ASCII digits only and refuses an empty string, for which all_of alone would be true.
bool isDigits(QStringView s)
{
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

NumberFormat builtinNumberFormat(int id)
{
    using Kind = NumberFormat::Kind;
    // A padTo of 0 means that no leading zeros are added.
    if (id == 0 || id == 1 || id == 49)
        return {Kind::Digits, 0};
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return {Kind::Date, 0};
    return {Kind::Other, 0};
}

// One pass collects the characters that shape the number, and the tests after it judge only those:
// "000000" gives digits padded to 6, "yyyy-mm-dd" a date, "0.00" other.
NumberFormat numberFormatOfCode(QStringView code)
{
    using Kind = NumberFormat::Kind;
    // Only the first section (positive numbers) matters for a whole account number. Quoted or
    // escaped text shows beside the number, so what is shown is no account; fills, paddings and
    // [colour]/[condition] brackets show nothing.
    QString significant;
    bool elapsedTime = false;
    bool shownText = false; // quoted or escaped text the number is shown with
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';')
            break;
        if (c == u'"') {
            const qsizetype from = i;
            while (++i < code.size() && code[i] != u'"') {
            }
            // An empty pair of quotes shows nothing: i then stands at from + 1 and the flag stays
            // as it was.
            shownText = shownText || i > from + 1;
        } else if (c == u'\\') {
            shownText = true;
            ++i;
        } else if (c == u'_' || c == u'*') {
            // The character after _ or * belongs to it and is skipped too, or the d in "_d" would
            // make the format a date.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const QStringView inside =
                code.sliced(i + 1, (close < 0 ? code.size() : close) - i - 1);
            // "[h]" and "[mm]" count as elapsed time, "[Red]" does not. The emptiness test is
            // needed because all_of is true for "[]".
            elapsedTime = elapsedTime || (!inside.isEmpty() &&
                                          std::all_of(inside.begin(), inside.end(), [](QChar ch) {
                                              const QChar l = ch.toLower();
                                              return l == u'h' || l == u'm' || l == u's';
                                          }));
            i = close < 0 ? code.size() : close;
        } else {
            significant += c;
        }
    }
    const QString lower = significant.toLower();
    if (lower.trimmed() == u"general" || lower == u"@")
        return {Kind::Digits, 0};
    if (elapsedTime || std::any_of(lower.cbegin(), lower.cend(), [](QChar ch) {
            return ch == u'y' || ch == u'm' || ch == u'd' || ch == u'h' || ch == u's';
        }))
        return {Kind::Date, 0};
    // The count of zeros becomes the width. Text shown beside the number rules this out, so a 0
    // followed by a quoted unit ends as other.
    if (!significant.isEmpty() && !shownText &&
        std::all_of(significant.cbegin(), significant.cend(), [](QChar ch) { return ch == u'0'; }))
        return {Kind::Digits, int(significant.size())};
    return {Kind::Other, 0};
}

QString numberCellText(QStringView stored, const NumberFormat &format, bool date1904)
{
    const QString value = stored.trimmed().toString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A date cell whose value is no number or out of range skips this block and ends at the "#"
    // return.
    if (format.kind == NumberFormat::Kind::Date && ok && std::isfinite(number) && number >= 0 &&
        number < 2958466) {
        // The whole part counts days and the fraction is the time of day: 45000.5 gives 2023-03-15
        // and 43200 seconds, shown as 12:00:00.
        const qint64 days = qint64(std::floor(number));
        const qint64 seconds = qint64(std::llround((number - double(days)) * 86400.0));
        QDate date;
        QString shown;
        // Day 60 has no real date, so the base shifts by one around it: day 59 is 1900-02-28 and
        // day 61 is 1900-03-01.
        if (date1904)
            date = QDate(1904, 1, 1).addDays(days);
        else if (days == 60)
            shown = u"1900-02-29"_qs; // the day Excel's 1900 calendar has and the world has not
        else
            date =
                days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
        if (shown.isEmpty())
            shown = date.toString(u"yyyy-MM-dd"_qs);
        if (seconds > 0 && seconds < 86400)
            shown += u' ' + QTime(0, 0).addSecs(int(seconds)).toString(u"hh:mm:ss"_qs);
        return shown;
    }
    if (format.kind == NumberFormat::Kind::Digits) {
        QString digits;
        bool negative = value.startsWith(u'-');
        const QStringView unsignedPart = QStringView(value).sliced(negative ? 1 : 0);
        // Plain digits are kept as a string, since a long account number would lose its last
        // digits in a double.
        if (isDigits(unsignedPart)) {
            digits = unsignedPart.toString();
        } else if (ok && std::isfinite(number) && number == std::floor(number) &&
                   std::fabs(number) < 1e15) {
            // A whole number stored as "3.081659E6" or "3081659.0".
            negative = number < 0;
            digits = QString::number(qint64(std::fabs(number)));
        }
        if (!digits.isEmpty()) {
            // Stored zeros go before the padding, so only the format decides the width: "0012"
            // becomes "12" without padding and "000012" at width 6. A lone "0" stays.
            while (digits.size() > 1 && digits.startsWith(u'0'))
                digits.remove(0, 1);
            digits = digits.rightJustified(format.padTo, u'0');
            // The sign stands outside the padded width: -12 at width 3 gives "-012".
            return negative ? u'-' + digits : digits;
        }
    }
    // The "#" keeps the result from reading as a number: 12.5 in a digits format gives "#12.5".
    return u'#' + value;
}

} // namespace velmora
