#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace velmora {

// Excel's own bound on a cell's text; a longer cell is damage, in every kind of table.
inline constexpr qsizetype MaxCellChars = 32767;

// The bound on the account column's whole text (one line per row), in UTF-16 code units: 64 MB.
inline constexpr qsizetype MaxColumnChars = 32 * 1024 * 1024;

// One cell of a table, as a reader hands it on: row and column count from 0, rows in order and
// the columns of a row in order. The view lives only during the call. Returns false to stop the
// reading early.
using CellSink = std::function<bool(qsizetype row, qsizetype column, QStringView cell)>;

// The delimiter of a delimited text by its file's suffix (without the dot; "" for none): the tab
// for "tsv", and for a "txt" whose first record holds a tab outside quotes (a spreadsheet's
// "Unicode text"); else the comma, unless the first record holds, outside quotes, more
// semicolons or tabs than commas: then the more frequent of the two (semicolons on a tie).
QChar delimiterOf(QStringView text, QStringView suffix);

// Reads a delimited text (CSV, TSV, a tab-separated paste) cell by cell, split at delimiter
// (QChar(): delimiterOf(text, "")). Quoting follows RFC 4180: a cell that starts with a double
// quote runs to the next lone double quote, "" inside stands for one, and delimiters and line
// breaks inside belong to the cell. A cell written ="..." (as exporters keep leading zeros), or
// quoted as "=""...""", is the text inside. Rows end at CR LF, LF or CR; the break after the
// last row opens no row of its own. Empty cells are handed on too.
void scanDelimitedText(QStringView text, const CellSink &sink, QChar delimiter = QChar());

// The column letters Excel shows for a column counted from 0: 0 -> "A", 26 -> "AA".
QString columnLetters(qsizetype column);

// A cell as one entry on one line: each line break in it (CR LF, CR or LF) becomes U+21B5,
// which keeps the row numbering whole and fails the entry test like the cell's break would.
QString cellAsLine(QStringView cell);

// A table source: reads its table, handing on every cell; false with the reason when it cannot.
// It may be read more than once.
using TableScan = std::function<bool(const CellSink &sink, QString &error)>;

struct ColumnChoice
{
    bool ok = false;
    QString text;          // one line per row (CR LF between), the column's cell on its row's line
    qsizetype column = -1; // from 0
    QString header;        // the column's cell in the first row
    QString error;
    bool noAccountColumn = false; // by the default rule, no column is the account column
};

// Makes a table's account column into the text the batch takes as pasted, so that line k of it
// is row k. spec is "" (the header 用户编号, 户号 or 账号, else the first column in which most
// non-empty cells below the header row pass the entry test), a header text (compared with blanks
// trimmed), or a column number from 1. A cell longer than MaxCellChars, or a column's text
// longer than MaxColumnChars, is refused with its reason; memory stays within the column's text
// (about 2 bytes a character, twice that while it grows) and the header row.
ColumnChoice chooseAccountColumn(const TableScan &scan, const QString &spec);

} // namespace velmora
