#include "lists/number_format.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using Section = NumberSection;

// Accepts ASCII digits only and refuses an empty string, for which all_of alone would be true.
bool isDigits(QStringView s)
{
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The sections of a code, cut at each ";" outside quotes, escapes and brackets.
QList<QStringView> sectionsOf(QStringView code)
{
    QList<QStringView> sections;
    qsizetype from = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            while (++i < code.size() && code[i] != u'"') {
            }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            i = close < 0 ? code.size() : close;
        } else if (c == u';') {
            sections.append(code.sliced(from, i - from));
            from = i + 1;
        }
    }
    sections.append(code.sliced(std::min(from, code.size())));
    return sections;
}

// True for a section that shows a date or a time: y, m, d, h or s outside quotes and escapes,
// or an elapsed time ([h], [mm], [ss]).
bool isDateSection(QStringView section)
{
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i].toLower();
        if (c == u'"') {
            while (++i < section.size() && section[i] != u'"') {
            }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = section.indexOf(u']', i);
            const QStringView inside =
                section.sliced(i + 1, (close < 0 ? section.size() : close) - i - 1);
            if (!inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar ch) {
                    const QChar l = ch.toLower();
                    return l == u'h' || l == u'm' || l == u's';
                }))
                return true;
            i = close < 0 ? section.size() : close;
        } else if (c == u'g' && section.sliced(i).startsWith(u"general", Qt::CaseInsensitive)) {
            i += 6;
        } else if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's') {
            return true;
        }
    }
    return false;
}

// What a bracket holds: a condition ([>=100]) sets it on the section, a currency ([$¥-804])
// shows its symbol; colours, locales and numeral systems ([Red], [Color10], [$-804], [DBNum1])
// show nothing of ours.
void readBracket(QStringView inside, Section &section)
{
    using Condition = Section::Condition;
    if (inside.startsWith(u'$')) {
        const qsizetype dash = inside.indexOf(u'-');
        const QStringView symbol = inside.sliced(1, (dash < 0 ? inside.size() : dash) - 1);
        if (!symbol.isEmpty())
            section.pieces.append(Section::Piece{0, symbol.toString()});
        return;
    }
    static const std::pair<QStringView, Condition> operators[] = {
        {u"<=", Condition::LessOrEqual}, {u">=", Condition::GreaterOrEqual},
        {u"<>", Condition::NotEqual},    {u"<", Condition::Less},
        {u">", Condition::Greater},      {u"=", Condition::Equal},
    };
    for (const auto &[op, condition] : operators) {
        if (!inside.startsWith(op))
            continue;
        bool ok = false;
        const double value = inside.sliced(op.size()).trimmed().toDouble(&ok);
        if (ok) {
            section.condition = condition;
            section.conditionValue = value;
        }
        return;
    }
}

// One section of a code; textSection is set when it is the section for text (it holds "@").
Section sectionOf(QStringView code, bool &textSection)
{
    Section section;
    textSection = false;
    const auto literal = [&](QStringView text) {
        if (!section.pieces.isEmpty() && section.pieces.last().placeholder == 0)
            section.pieces.last().literal += text;
        else
            section.pieces.append(Section::Piece{0, text.toString()});
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype from = i + 1;
            while (++i < code.size() && code[i] != u'"') {
            }
            literal(code.sliced(from, std::min(i, code.size()) - from));
        } else if (c == u'\\') {
            if (i + 1 < code.size())
                literal(code.sliced(++i, 1));
        } else if (c == u'_' || c == u'*') {
            ++i; // a blank as wide as the next character, or a fill: nothing of the text
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            readBracket(code.sliced(i + 1, (close < 0 ? code.size() : close) - i - 1), section);
            i = close < 0 ? code.size() : close;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            section.pieces.append(Section::Piece{c.unicode(), {}});
        } else if (c == u'g' || c == u'G') {
            if (code.sliced(i).startsWith(u"general", Qt::CaseInsensitive)) {
                section.pieces.append(Section::Piece{u'G', {}});
                i += 6;
            } else {
                literal(code.sliced(i, 1));
            }
        } else if (c == u'@') {
            textSection = true;
        } else if (c == u'.' || c == u',' || c == u'%' || c == u'e' || c == u'E' || c == u'/') {
            section.shows = Section::Shows::Other;
        } else {
            literal(code.sliced(i, 1));
        }
    }
    return section;
}

bool conditionHolds(Section::Condition condition, double limit, double value)
{
    using Condition = Section::Condition;
    switch (condition) {
    case Condition::None:
        return true;
    case Condition::Less:
        return value < limit;
    case Condition::LessOrEqual:
        return value <= limit;
    case Condition::Greater:
        return value > limit;
    case Condition::GreaterOrEqual:
        return value >= limit;
    case Condition::Equal:
        return value == limit;
    case Condition::NotEqual:
        return value != limit;
    }
    return false;
}

// The section a value falls in, null when none does (a spreadsheet shows ####). showSign says
// whether a negative value is printed with its minus sign: not in the second section, which
// is for negative numbers and writes its own.
const Section *sectionFor(const QList<Section> &sections, double value, bool negative, bool zero,
                          bool &showSign)
{
    static const Section general{
        Section::Shows::Pattern, Section::Condition::None, 0, {{u'G', {}}}};
    showSign = negative;
    if (sections.isEmpty())
        return &general;
    const qsizetype n = sections.size();
    if (sections[0].condition != Section::Condition::None ||
        (n > 1 && sections[1].condition != Section::Condition::None)) {
        const Section &first = sections[0];
        if (first.condition == Section::Condition::None
                ? value > 0
                : conditionHolds(first.condition, first.conditionValue, value))
            return &first;
        if (n > 1 && conditionHolds(sections[1].condition, sections[1].conditionValue, value))
            return &sections[1];
        return n > 2 ? &sections[2] : nullptr;
    }
    if (zero && n > 2)
        return &sections[2];
    if (negative && n > 1) {
        showSign = false;
        return &sections[1];
    }
    return &sections[0];
}

// The section's pieces with digits (those of the whole number's magnitude, "" for zero) in its
// placeholders, right to left: a 0 with no digit left shows 0, a ? a blank, a # nothing; digits
// beyond the placeholders go before the first of them. General prints them all.
QString filled(const Section &section, const QString &digits)
{
    const qsizetype placeholders =
        std::count_if(section.pieces.cbegin(), section.pieces.cend(), [](const Section::Piece &p) {
            return p.placeholder != 0 && p.placeholder != u'G';
        });
    const qsizetype length = digits.size();
    QString shown;
    qsizetype seen = 0;
    for (const Section::Piece &piece : section.pieces) {
        if (piece.placeholder == 0) {
            shown += piece.literal;
            continue;
        }
        if (piece.placeholder == u'G') {
            shown += digits.isEmpty() ? u"0"_qs : digits;
            continue;
        }
        if (seen == 0 && length > placeholders)
            shown += QStringView(digits).first(length - placeholders);
        const qsizetype fromRight = placeholders - 1 - seen;
        if (fromRight < length)
            shown += digits[length - 1 - fromRight];
        else if (piece.placeholder == u'0')
            shown += u'0';
        else if (piece.placeholder == u'?')
            shown += u' ';
        ++seen;
    }
    return shown;
}

// The value rounded to General's 11 significant digits.
double generalRounded(double value)
{
    if (value == 0)
        return value;
    const int integerDigits = int(std::floor(std::log10(std::fabs(value)))) + 1;
    const int decimals = 11 - integerDigits;
    if (decimals < 0)
        return value;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString dateText(double number, bool date1904)
{
    qint64 days = qint64(std::floor(number));
    qint64 seconds = qint64(std::llround((number - double(days)) * 86400.0));
    if (seconds >= 86400) { // within half a second of midnight: the next day
        ++days;
        seconds = 0;
    }
    QDate date;
    QString shown;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        shown = u"1900-02-29"_qs; // the day Excel's 1900 calendar has and the world has not
    else
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    if (shown.isEmpty())
        shown = date.toString(u"yyyy-MM-dd"_qs);
    if (seconds > 0)
        shown += u' ' + QTime(0, 0).addSecs(int(seconds)).toString(u"hh:mm:ss"_qs);
    return shown;
}

} // namespace

NumberFormat builtinNumberFormat(int id)
{
    // General, 0 and @ show the digits; the dates are dates; every other built-in format
    // (decimals, thousands, percent, exponent, fractions, the locale's currencies) is no account.
    switch (id) {
    case 0:
    case 49:
        return {};
    case 1:
        return numberFormatOfCode(u"0");
    default:
        break;
    }
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return {NumberFormat::Kind::Date, {}};
    NumberSection other;
    other.shows = NumberSection::Shows::Other;
    return {NumberFormat::Kind::Number, {other}};
}

NumberFormat numberFormatOfCode(QStringView code)
{
    NumberFormat format;
    if (code.trimmed().isEmpty()) // General, whatever id it redefines
        return format;
    const QList<QStringView> sections = sectionsOf(code);
    if (isDateSection(sections[0])) {
        format.kind = NumberFormat::Kind::Date;
        return format;
    }
    // Up to three sections for numbers; the one for text, and any after it, are for text only.
    for (const QStringView code : sections.first(std::min<qsizetype>(sections.size(), 3))) {
        bool textSection = false;
        Section section = sectionOf(code, textSection);
        if (textSection)
            break;
        if (isDateSection(code))
            section.shows = Section::Shows::Other;
        format.sections.append(std::move(section));
    }
    return format;
}

QString numberCellText(QStringView stored, const NumberFormat &format, bool date1904)
{
    const QString value = stored.trimmed().toString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    const QString other = u'#' + value;
    if (format.kind == NumberFormat::Kind::Date) {
        if (ok && std::isfinite(number) && number >= 0 && number < 2958466)
            return dateText(number, date1904);
        return other;
    }

    // The whole number's magnitude as digits: as stored when it is written as one, else from
    // its value, a value within General's precision of a whole number taken as that number.
    QString digits;
    bool negative = value.startsWith(u'-');
    const QStringView unsignedPart = QStringView(value).sliced(negative ? 1 : 0);
    if (isDigits(unsignedPart)) {
        digits = unsignedPart.toString();
    } else if (ok && std::isfinite(number)) {
        const double whole = number == std::floor(number) ? number : generalRounded(number);
        if (whole != std::floor(whole) || std::fabs(whole) >= 1e15)
            return other;
        negative = whole < 0;
        digits = QString::number(qint64(std::fabs(whole)));
    } else {
        return other;
    }
    qsizetype zeros = 0;
    while (zeros < digits.size() && digits[zeros] == u'0')
        ++zeros;
    digits.remove(0, zeros);
    const bool zero = digits.isEmpty();
    negative = negative && !zero;

    bool showSign = false;
    const NumberSection *section = sectionFor(
        format.sections, ok ? number : (negative ? -1.0 : 1.0), negative, zero, showSign);
    if (!section || section->shows == NumberSection::Shows::Other)
        return other;
    const QString shown = filled(*section, digits);
    return showSign ? u'-' + shown : shown;
}

} // namespace velmora
