#include "lists/table.h"

#include "lists/texts.h"
#include "records/account_entry.h"

#include <QList>

#include <algorithm>

namespace velmora {

namespace {

QChar delimiterOf(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    const QStringView first = text.first(end);
    return first.count(u'\t') > first.count(u',') ? QChar(u'\t') : QChar(u',');
}

// The headers that name the account column, in the reports users export.
bool isAccountHeader(const QString &header)
{
    const QString h = header.trimmed();
    return h == u"用户编号" || h == u"户号" || h == u"账号";
}

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

} // namespace

void scanDelimitedText(QStringView text, const CellSink &sink)
{
    const QChar delimiter = delimiterOf(text);
    const qsizetype n = text.size();
    qsizetype row = 0;
    qsizetype column = 0;
    qsizetype i = 0;
    QString cell;
    while (i < n) {
        cell.clear();
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += text[i++];
            }
        }
        // An unquoted cell, or what follows a quoted one up to the delimiter, is taken as it is.
        while (i < n && text[i] != delimiter && text[i] != u'\r' && text[i] != u'\n')
            cell += text[i++];
        if (!sink(row, column, cell))
            return;
        if (i < n && text[i] == delimiter) {
            ++i;
            ++column;
            // A delimiter at the very end still stands before one (empty) cell.
            if (i == n && !sink(row, column, QString()))
                return;
            continue;
        }
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        if (i < n)
            ++i;
        ++row;
        column = 0;
    }
}

QString columnLetters(qsizetype column)
{
    QString letters;
    for (qsizetype c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return letters;
}

QString cellAsLine(const QString &cell)
{
    if (!cell.contains(u'\r') && !cell.contains(u'\n'))
        return cell;
    QString line = cell;
    line.replace(u"\r\n"_qs, u"\u21B5"_qs);
    line.replace(u'\r', u'\u21B5');
    line.replace(u'\n', u'\u21B5');
    return line;
}

ColumnChoice chooseAccountColumn(const TableScan &scan, const QString &spec)
{
    ColumnChoice choice;
    QStringList header;
    qsizetype width = 0;

    bool isNumber = false;
    const qlonglong number = spec.toLongLong(&isNumber);
    isNumber = isNumber && std::all_of(spec.cbegin(), spec.cend(),
                                       [](QChar c) { return c >= u'0' && c <= u'9'; });

    if (isNumber) {
        if (number < 1) {
            choice.error = text(list_texts::ColumnIndexMissing).arg(spec).arg(0);
            return choice;
        }
        choice.column = qsizetype(number - 1);
    } else {
        // The first pass: the header row, and when no column is named, how many of each
        // column's non-empty cells pass the entry test.
        const bool byRule = spec.isEmpty();
        bool headerRead = false;
        QList<qsizetype> nonEmpty;
        QList<qsizetype> passing;
        const bool read = scan(
            [&](qsizetype row, qsizetype column, const QString &cell) {
                // Once the header row is read, a named column or an account header settles it.
                if (row > 0 && !headerRead) {
                    headerRead = true;
                    if (!byRule || std::any_of(header.cbegin(), header.cend(), isAccountHeader))
                        return false;
                }
                if (row == 0) {
                    if (header.size() <= column)
                        header.resize(column + 1);
                    header[column] = cell;
                }
                if (byRule && !cell.isEmpty()) {
                    if (nonEmpty.size() <= column) {
                        nonEmpty.resize(column + 1);
                        passing.resize(column + 1);
                    }
                    ++nonEmpty[column];
                    if (cleanedPassesEntryTest(cell))
                        ++passing[column];
                }
                return true;
            },
            choice.error);
        if (!read)
            return choice;
        const auto named = std::find_if(header.cbegin(), header.cend(), [&](const QString &h) {
            return byRule ? isAccountHeader(h) : h.trimmed() == spec.trimmed();
        });
        if (named != header.cend()) {
            choice.column = named - header.cbegin();
        } else if (!byRule) {
            choice.error = text(list_texts::ColumnNameMissing).arg(spec);
            return choice;
        } else {
            for (qsizetype c = 0; c < nonEmpty.size() && choice.column < 0; ++c) {
                if (nonEmpty[c] > 0 && 2 * passing[c] > nonEmpty[c])
                    choice.column = c;
            }
            if (choice.column < 0) {
                choice.error = text(list_texts::NoAccountColumn);
                return choice;
            }
        }
    }

    // The second pass: the column's cells, each on its row's line.
    QStringList lines;
    const bool read = scan(
        [&](qsizetype row, qsizetype column, const QString &cell) {
            width = std::max(width, column + 1);
            if (column == choice.column) {
                if (lines.size() <= row)
                    lines.resize(row + 1);
                lines[row] = cellAsLine(cell);
                if (row == 0)
                    choice.header = cell;
            }
            return true;
        },
        choice.error);
    if (!read)
        return choice;
    if (choice.column >= width) {
        choice.error = text(list_texts::ColumnIndexMissing).arg(spec).arg(width);
        return choice;
    }
    choice.text = lines.join(u"\r\n"_qs);
    choice.ok = true;
    return choice;
}

} // namespace velmora
