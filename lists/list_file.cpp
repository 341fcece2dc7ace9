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

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// The files a user may take for a list that this reader cannot read, each named with what to
// do; empty for any other. Known by their bytes, whatever their name.
QString unreadableKind(const QByteArray &bytes, bool workbook)
{
    // An OLE compound file: an old .xls, or a workbook encrypted with a password, which Excel
    // keeps in such a file as the stream "EncryptedPackage".
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        const QString stream = u"EncryptedPackage"_qs;
        const QByteArray utf16(reinterpret_cast<const char *>(stream.utf16()), stream.size() * 2);
        return text(bytes.contains(utf16) ? list_texts::EncryptedWorkbook : list_texts::XlsFile);
    }
    // An OpenDocument file starts with its stored entry "mimetype".
    if (bytes.startsWith("PK\x03\x04") &&
        bytes.indexOf("mimetypeapplication/vnd.oasis.opendocument") == 30)
        return text(list_texts::OdsFile);
    if (workbook && bytes.isEmpty())
        return text(list_texts::EmptyFile);
    return {};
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
    if (const QString kind = unreadableKind(bytes, workbook); !kind.isEmpty()) {
        read.error = kind;
        return read;
    }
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
        // A .txt whose first record holds a tab is a table, as a spreadsheet's "Unicode text"
        // save writes one; a pasted column has no tab.
        const QChar delimiter = delimiterOf(decoded.text, suffix);
        read.table = read.table || (suffix == u"txt" && delimiter == u'\t');
        if (!read.table) {
            read.text = std::move(decoded.text);
            read.ok = true;
            return read;
        }
        scan = [&decoded, delimiter](const CellSink &sink, QString &) {
            scanDelimitedText(decoded.text, sink, delimiter);
            return true;
        };
    }

    const ColumnChoice choice = chooseAccountColumn(scan, options.requestedColumn);
    if (!choice.ok) {
        read.error = choice.error;
        read.noAccountColumn = choice.noAccountColumn;
        return read;
    }
    read.text = choice.text;
    read.columnByRule = options.requestedColumn.isEmpty();
    read.columnDescription = text(list_texts::ColumnDescription)
                                 .arg(choice.column + 1)
                                 .arg(columnLetters(choice.column), choice.header);
    read.ok = true;
    return read;
}

bool isListFileName(const QString &fileName)
{
    const QString suffix = suffixOf(fileName);
    // .xls and .ods are taken too, to be told what to do with them.
    return suffix == u"txt" || suffix == u"csv" || suffix == u"tsv" || suffix == u"xlsx" ||
           suffix == u"xls" || suffix == u"ods";
}

} // namespace velmora
