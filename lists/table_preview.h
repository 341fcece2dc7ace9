#pragma once

#include "lists/xlsx.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// One column of a table as a user picks it: its number and letters, its first row's cell and
// the cells of the rows below that.
struct ColumnPreview
{
    qsizetype column = 0; // from 0
    QString letters;      // as Excel shows it: "A", "AA"
    QString header;       // the cell of the first row
    QStringList cells;    // the cells of rows 2, 3, ..., empty ones included
};

struct TablePreview
{
    bool ok = false;
    QString error;                // why the table could not be read, without the file's name
    QStringList sheets;           // a workbook's sheets in order; empty for a text table
    QString sheet;                // the sheet shown
    QList<ColumnPreview> columns; // every column up to the last that holds a cell, in order
};

// The first rows of a list file's table, for a user to choose its account column: a workbook's
// sheet (empty: the first), or a CSV, TSV or tab-separated text read as readAccountList() reads
// it, whatever the file's name. Each column gets up to rowsBelow cells below its first row (each
// cell's first 100 characters, a line break in it shown as U+21B5); the columns are those of the
// whole table. Memory stays within the rows shown.
TablePreview previewTable(const QByteArray &bytes, const QString &fileName, const QString &sheet,
                          qsizetype rowsBelow = 4, const XlsxLimits &limits = {});

} // namespace velmora
