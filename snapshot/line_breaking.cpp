#include "snapshot/line_breaking.h"

namespace velmora {

namespace {

// A line's budget is 30 wide characters; a narrow one costs half.
constexpr qsizetype LineWidth = 30;

bool isNarrow(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    switch (c) {
    case u' ':
    case u'.':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u',':
    case u':':
    case u'!':
        return true;
    default:
        return false;
    }
}

} // namespace

QList<QStringView> BreakMessageLines(QStringView message)
{
    QList<QStringView> lines;
    const qsizetype n = message.size();
    qsizetype start = 0;
    qsizetype wide = 0;
    qsizetype narrow = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (isNarrow(message[i].unicode()))
            ++narrow;
        else
            ++wide;
        // Whole-number form of "floor(30 + narrow / 2) > wide + narrow": the line goes on while
        // wide + ceil(narrow / 2) stays below 30.
        if (wide + (narrow + 1) / 2 < LineWidth && i + 1 < n)
            continue;
        lines.append(message.sliced(start, i + 1 - start));
        start = i + 1;
        wide = 0;
        narrow = 0;
    }
    return lines;
}

} // namespace velmora
