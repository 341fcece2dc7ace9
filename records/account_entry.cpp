/*
 * Decides whether a text counts as an account entry: it must read as a number from its first
 * character to its last, and then meet the account rule. Table cells are cleaned first and then
 * put to the same test.
 */
#include "records/account_entry.h"

#include "records/record_fields.h"

namespace velmora {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Advances i over a run of ASCII digits; returns how many there were.
qsizetype skipDigits(QStringView text, qsizetype &i)
{
    const qsizetype from = i;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    return i - from;
}

} // namespace

QString withoutDroppedCharacters(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!isDroppedFromEntries(c))
            kept += c;
    }
    return kept;
}

bool isNumberText(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "+" fail.
    qsizetype digits = skipDigits(text, i);
    if (i < text.size() && text[i] == u'.') {
        ++i;
        digits += skipDigits(text, i);
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (skipDigits(text, i) == 0)
            return false;
    }
    // Anything left over fails the text, as in "12a".
    return i == text.size();
}

bool passesEntryTest(QStringView entry)
{
    return isNumberText(entry) && satisfiesAccountRule(entry);
}

bool cleanedPassesEntryTest(QStringView cell)
{
    // The cleaned temporary lives until the call returns, so the view of it stays valid.
    return passesEntryTest(withoutDroppedCharacters(cell));
}

} // namespace velmora
