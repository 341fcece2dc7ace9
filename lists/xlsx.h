#pragma once

#include "lists/number_format.h"
#include "lists/table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

// What an .xlsx may unpack to, at most: the parts read (workbook, its relations, shared strings,
// styles and one pass over the sheet) together, and at most ratio times the packed file. A zip
// bomb stops at the bound, whatever its headers claim. The bound lets through a sheet at Excel's
// last row as spreadsheets save it (LibreOffice: about 267 MB unpacked for one column, some
// 350 MB for three), and keeps the time a file may take to a few seconds; memory does not grow
// with it, since the sheet is read as a stream.
struct XlsxLimits
{
    qint64 maxUnpackedBytes = qint64(512) * 1024 * 1024;
    qint64 maxRatio = 100;
};

// One sheet of an .xlsx workbook, opened from the file's bytes (which it keeps). Cells come as
// they show: shared and inline strings as they are (rich-text runs joined, phonetic guides and
// extensions left out), numbers through numberCellText by their cell format, booleans as
// TRUE/FALSE, errors as their text; a formula gives its cached value. Empty cells (a shared-string
// cell without an index among them) are not handed on. Of two relations of one type, the first in
// its part counts.
class XlsxSheet
{
public:
    ~XlsxSheet();

    // The first sheet, or the one named sheetName. Null with the reason in error when the bytes
    // are no readable workbook, the sheet is missing, or a bound of limits is crossed.
    static std::unique_ptr<XlsxSheet> open(const QByteArray &bytes, const QString &sheetName,
                                           QString &error, const XlsxLimits &limits = {});

    QString name() const;
    // Every sheet's name, in the workbook's order.
    QStringList sheetNames() const;

    // Streams the sheet's cells to sink, in bounded memory whatever its size; false with the
    // reason when the sheet is damaged or too large. May be called again.
    bool scan(const CellSink &sink, QString &error);

private:
    struct Data;
    explicit XlsxSheet(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

} // namespace velmora
