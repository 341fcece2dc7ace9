/*
 * Turns a workbook sheet or delimited text into column previews: one sink collects the top rows
 * from either reader while measuring the whole table's width, then the collected rows are turned
 * into columns.
 */
#include "lists/table_preview.h"

#include "lists/list_text.h"
#include "lists/table.h"

#include <QFileInfo>

#include <memory>

namespace velmora {

namespace {

// A cell shows its start only: a preview is read at a glance.
constexpr qsizetype MaxPreviewChars = 100;

} // namespace

TablePreview previewTable(const QByteArray &bytes, const QString &fileName, const QString &sheet,
                          qsizetype rowsBelow, const XlsxLimits &limits)
{
    TablePreview preview;
    QList<QStringList> rows; // the rows shown, each as wide as its last cell
    qsizetype width = 0;
    const CellSink keep = [&](qsizetype row, qsizetype column, QStringView cell) {
        width = std::max(width, column + 1);
        // With rowsBelow 4, rows 0 to 4 are kept; returning false here would stop the scan and
        // miss wider rows further down.
        if (row > rowsBelow)
            return true; // the rows below count for the columns only
        if (rows.size() <= row)
            rows.resize(row + 1);
        QStringList &cells = rows[row];
        if (cells.size() <= column)
            cells.resize(column + 1);
        cells[column] = cellAsLine(cell.first(std::min(cell.size(), MaxPreviewChars)));
        return true;
    };

    // The leading bytes also catch a workbook whose name lacks the xlsx suffix.
    const bool workbook =
        QFileInfo(fileName).suffix().toLower() == u"xlsx" || bytes.startsWith("PK\x03\x04");
    if (workbook) {
        const std::unique_ptr<XlsxSheet> opened =
            XlsxSheet::open(bytes, sheet, preview.error, limits);
        // Rows gathered before a failed scan are dropped: ok stays false and columns empty.
        if (!opened || !opened->scan(keep, preview.error))
            return preview;
        preview.sheets = opened->sheetNames();
        preview.sheet = opened->name();
    } else {
        const QString text = decodeListText(bytes).text;
        scanDelimitedText(text, keep, delimiterOf(text, QFileInfo(fileName).suffix().toLower()));
    }

    // Row 0 must exist for the headers below, even when the first non-empty cell lies beneath the
    // rows kept.
    rows.resize(std::max<qsizetype>(rows.size(), 1));
    for (qsizetype c = 0; c < width; ++c) {
        ColumnPreview column{c, columnLetters(c), rows[0].value(c), {}};
        // value() yields an empty string where a row is shorter than the table.
        for (qsizetype r = 1; r < rows.size(); ++r)
            column.cells.append(rows[r].value(c));
        preview.columns.append(column);
    }
    preview.ok = true;
    return preview;
}

} // namespace velmora
