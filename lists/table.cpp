#include "lists/table.h"

#include "lists/texts.h"
#include "records/account_entry.h"

#include <QList>

#include <algorithm>

namespace velmora {

namespace {

// How often the first record holds c outside quotes. A quote opens a quoted cell only where a
// cell starts (after any of the delimiters, or a "=" there), as the scanner takes it.
qsizetype countInFirstRecord(QStringView text, QChar c)
{
    const auto startsCell = [&](qsizetype i) {
        const auto delimiter = [](QChar d) { return d == u',' || d == u';' || d == u'\t'; };
        if (i > 0 && text[i - 1] == u'=')
            --i;
        return i == 0 || delimiter(text[i - 1]);
    };
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'"' && startsCell(i)) {
            while (++i < text.size()) {
                if (text[i] == u'"' && !(i + 1 < text.size() && text[i + 1] == u'"'))
                    break;
                if (text[i] == u'"')
                    ++i;
            }
        } else if (ch == u'\r' || ch == u'\n') {
            break;
        } else if (ch == c) {
            ++count;
        }
    }
    return count;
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

QChar delimiterOf(QStringView text, QStringView suffix)
{
    const qsizetype tabs = countInFirstRecord(text, u'\t');
    if (suffix.compare(u"tsv", Qt::CaseInsensitive) == 0 ||
        (suffix.compare(u"txt", Qt::CaseInsensitive) == 0 && tabs > 0))
        return u'\t';
    const qsizetype commas = countInFirstRecord(text, u',');
    const qsizetype semicolons = countInFirstRecord(text, u';');
    if (semicolons > commas || tabs > commas)
        return semicolons >= tabs ? u';' : u'\t';
    return u',';
}

void scanDelimitedText(QStringView text, const CellSink &sink, QChar delimiter)
{
    if (delimiter.isNull())
        delimiter = delimiterOf(text, {});
    const qsizetype n = text.size();
    qsizetype row = 0;
    qsizetype column = 0;
    qsizetype i = 0;
    QString cell;
    while (i < n) {
        cell.clear();
        // ="0308001" is how many exporters keep a number's leading zeros: the text inside.
        if (text[i] == u'=' && i + 1 < n && text[i + 1] == u'"')
            ++i;
        const bool quoted = text[i] == u'"';
        if (quoted) {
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
        const qsizetype from = i;
        while (i < n && text[i] != delimiter && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        cell += text.sliced(from, i - from);
        // "=""0308001""" is how a CSV writer quotes ="0308001": the text inside too.
        if (quoted && cell.size() >= 3 && cell.startsWith(u"=\"") && cell.endsWith(u'"')) {
            cell.chop(1);
            cell.remove(0, 2);
            cell.replace(u"\"\""_qs, u"\""_qs);
        }
        if (!sink(row, column, cell))
            return;
        if (i < n && text[i] == delimiter) {
            ++i;
            ++column;
            // A delimiter at the very end still stands before one (empty) cell.
            if (i == n && !sink(row, column, QStringView()))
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

QString cellAsLine(QStringView cell)
{
    QString line = cell.toString();
    if (!cell.contains(u'\r') && !cell.contains(u'\n'))
        return line;
    line.replace(u"\r\n"_qs, u"\u21B5"_qs);
    line.replace(u'\r', u'\u21B5');
    line.replace(u'\n', u'\u21B5');
    return line;
}

namespace {

// The text of a cell too long for Excel, for the reason.
QString cellTooLong(qsizetype row, qsizetype column)
{
    return text(list_texts::CellTooLong).arg(row + 1).arg(columnLetters(column)).arg(MaxCellChars);
}

QString columnTooLong()
{
    return text(list_texts::ColumnTooLong).arg(MaxColumnChars * 2 / (1024 * 1024));
}

} // namespace

ColumnChoice chooseAccountColumn(const TableScan &scan, const QString &spec)
{
    ColumnChoice choice;
    QStringList header;
    qsizetype width = 0;

    bool isNumber = false;
    const qlonglong number = spec.toLongLong(&isNumber);
    isNumber = isNumber && std::all_of(spec.cbegin(), spec.cend(),
                                       [](QChar c) { return c >= u'0' && c <= u'9'; });

    // A reason found inside a sink, which then stops the reading.
    QString refused;
    if (isNumber) {
        if (number < 1) {
            choice.error = text(list_texts::ColumnFromOne).arg(spec);
            return choice;
        }
        choice.column = qsizetype(number - 1);
    } else {
        // The first pass: the header row, and when no column is named, how many of each
        // column's non-empty cells below it pass the entry test.
        const bool byRule = spec.isEmpty();
        bool headerRead = false;
        QList<qsizetype> nonEmpty;
        QList<qsizetype> passing;
        const bool read = scan(
            [&](qsizetype row, qsizetype column, QStringView cell) {
                if (cell.size() > MaxCellChars) {
                    refused = cellTooLong(row, column);
                    return false;
                }
                // Once the header row is read, a named column or an account header settles it.
                if (row > 0 && !headerRead) {
                    headerRead = true;
                    if (!byRule || std::any_of(header.cbegin(), header.cend(), isAccountHeader))
                        return false;
                }
                if (row == 0) {
                    if (header.size() <= column)
                        header.resize(column + 1);
                    header[column] = cell.toString();
                } else if (!cell.isEmpty()) {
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
        if (!refused.isEmpty())
            choice.error = refused;
        if (!read || !refused.isEmpty())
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
                choice.noAccountColumn = true;
                return choice;
            }
        }
    }

    // The second pass: the column's cells, each on its row's line, written straight into the
    // text the batch takes: rows come in order, so no line is kept apart from it.
    QString &out = choice.text;
    qsizetype lines = 0; // rows out holds a line of
    const bool read = scan(
        [&](qsizetype row, qsizetype column, QStringView cell) {
            if (cell.size() > MaxCellChars) {
                refused = cellTooLong(row, column);
                return false;
            }
            width = std::max(width, column + 1);
            if (column != choice.column)
                return true;
            const qsizetype breaks = row - lines + (lines > 0 ? 1 : 0);
            if (out.size() + 2 * breaks + cell.size() > MaxColumnChars) {
                refused = columnTooLong();
                return false;
            }
            for (qsizetype b = 0; b < breaks; ++b)
                out += u"\r\n";
            if (cell.contains(u'\r') || cell.contains(u'\n'))
                out += cellAsLine(cell);
            else
                out += cell;
            lines = row + 1;
            if (row == 0)
                choice.header = cell.toString();
            return true;
        },
        choice.error);
    if (!refused.isEmpty())
        choice.error = refused;
    if (!read || !refused.isEmpty()) {
        out.clear();
        return choice;
    }
    if (choice.column >= width) {
        out.clear();
        choice.error = text(list_texts::ColumnIndexMissing).arg(spec).arg(width);
        return choice;
    }
    choice.ok = true;
    return choice;
}

} // namespace velmora
