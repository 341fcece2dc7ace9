#pragma once
// Checks on the titles a host showed at its own pace against the titles of every line.

#include <QString>
#include <QStringList>

namespace velmora::test {

// Empty when shown is what a paced host may show of perLine: perLine's titles in their order,
// each at most once, some left out, the first and the last never; else what is wrong.
inline QString pacedTitlesFault(const QStringList &shown, const QStringList &perLine)
{
    if (shown.isEmpty() || perLine.isEmpty())
        return shown.isEmpty() == perLine.isEmpty() ? QString() : u"nothing shown"_qs;
    if (shown.first() != perLine.first())
        return u"first shown \"%1\", not \"%2\""_qs.arg(shown.first(), perLine.first());
    if (shown.last() != perLine.last())
        return u"last shown \"%1\", not \"%2\""_qs.arg(shown.last(), perLine.last());
    qsizetype at = 0;
    for (const QString &title : shown) {
        while (at < perLine.size() && perLine[at] != title)
            ++at;
        if (at == perLine.size())
            return u"\"%1\" is not a later line's title"_qs.arg(title);
        ++at;
    }
    return {};
}

} // namespace velmora::test
