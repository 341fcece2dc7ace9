#include "queries/account_list.h"

namespace velmora {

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
    // The removals come before the cut, so a CR and an LF that only such characters kept apart
    // become a pair that cuts the list.
    QString text = withoutDroppedCharacters(clipboardText);
    text += u"\r\n";
    return text.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
}

} // namespace velmora
