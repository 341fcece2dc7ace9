#include "lists/list_file.h"

#include "lists/table.h"
#include "lists/texts.h"

#include <QFileInfo>

namespace velmora {

namespace {

QString suffixOf(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

} // namespace

ListRead readAccountList(const QByteArray &bytes, const QString &fileName,
                         const ListOptions &options, const XlsxLimits &limits)
{
    ListRead read;
    const QString suffix = suffixOf(fileName);
    const bool workbook = suffix == u"xlsx" || bytes.startsWith("PK\x03\x04");
    read.table =
        workbook || suffix == u"csv" || suffix == u"tsv" || !options.requestedColumn.isEmpty();
    if (!workbook && !options.sheet.isEmpty()) {
        read.error = QString::fromUtf16(list_texts::SheetWithoutXlsx);
        return read;
    }

    DecodedList decoded;
    std::unique_ptr<XlsxSheet> sheet;
    TableScan scan;
    if (workbook) {
        sheet = XlsxSheet::open(bytes, options.sheet, read.error, limits);
        if (!sheet)
            return read;
        scan = [&](const CellSink &sink, QString &error) { return sheet->scan(sink, error); };
    } else {
        decoded = decodeListText(bytes);
        read.encoding = decoded.encoding;
        if (!read.table) {
            read.text = std::move(decoded.text);
            read.ok = true;
            return read;
        }
        scan = [&](const CellSink &sink, QString &) {
            scanDelimitedText(decoded.text, sink);
            return true;
        };
    }

    const ColumnChoice choice = chooseAccountColumn(scan, options.requestedColumn);
    if (!choice.ok) {
        read.error = choice.error;
        return read;
    }
    read.text = choice.text;
    read.columnByRule = options.requestedColumn.isEmpty();
    read.columnDescription = QString::fromUtf16(list_texts::ColumnDescription)
                                 .arg(choice.column + 1)
                                 .arg(columnLetters(choice.column), choice.header);
    read.ok = true;
    return read;
}

bool isListFileName(const QString &fileName)
{
    const QString suffix = suffixOf(fileName);
    return suffix == u"txt" || suffix == u"csv" || suffix == u"tsv" || suffix == u"xlsx";
}

} // namespace velmora
