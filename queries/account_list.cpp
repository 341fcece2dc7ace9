#include "queries/account_list.h"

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

QString mapLineEnds(QStringView text)
{
    QString mapped;
    mapped.reserve(text.size() + text.count(u'\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            mapped += u'\r';
        mapped += text[i];
    }
    return mapped;
}

QStringList NormalizeAccountList(QStringView clipboardText)
{
    QString text;
    text.reserve(clipboardText.size() + 2);
    // The removals come before the cut, so a CR and an LF that only such characters kept apart
    // become a pair that cuts the list.
    for (const QChar c : clipboardText) {
        if (c != u'\'' && c != u' ' && c != u'\t')
            text += c;
    }
    text += u"\r\n";
    return text.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
}

bool isNumberText(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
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
    return i == text.size();
}

bool passesEntryTest(QStringView entry)
{
    return isNumberText(entry) && satisfiesAccountRule(entry);
}

} // namespace velmora
