#include "queries/report_workbook.h"

#include "queries/batch_words.h"
#include "queries/texts.h"
#include "queries/workbook_parts.h"
#include "queries/xml_buffer.h"
#include "queries/zip_package.h"
#include "storage/in_parallel.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

constexpr int Columns = 7;
enum Column { LineNumber, Entry, Result, Explanation, Lines, KeptLine, Picture };
// The columns of the numbered pictures' sheet.
constexpr int RecordColumns = 6;
enum RecordColumn { RecordListLine, RecordEntry, RecordNumber, RecordLine, RecordPath, RecordWhy };

// A cell holds at most this many characters; a longer text is cut to it.
constexpr qsizetype MaxCellText = 32767;
// Excel's widest column, in characters.
constexpr qsizetype MaxColumnWidth = 255;

// How many digits a count shows.
qsizetype digits(qsizetype value)
{
    qsizetype count = value < 0 ? 2 : 1;
    for (value = value < 0 ? -value : value; value >= 10; value /= 10)
        ++count;
    return count;
}

bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

qsizetype displayWidth(QStringView value)
{
    qsizetype width = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), value[++i].unicode());
        width += wide(c) ? 2 : 1;
    }
    return width;
}

namespace {

// The relative link to a picture at relative (with "/") from the report's folder.
QByteArray relativeLink(const QString &relative)
{
    QUrl url;
    // A first segment with a colon would read as a scheme.
    url.setPath(relative.section(u'/', 0, 0).contains(u':') ? u"./"_qs + relative : relative,
                QUrl::DecodedMode);
    return url.toEncoded();
}

// The link found through the file system's view of both paths.
QByteArray askedLink(const QString &folder, const QString &path)
{
    const QString picture = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    const QString relative = QDir(QFileInfo(folder).absoluteFilePath()).relativeFilePath(picture);
    if (QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        return QUrl::fromLocalFile(picture).toEncoded();
    return relativeLink(relative);
}

// The links of the many pictures of one report: a picture named by a clean path that begins with
// the folder's is linked by its text alone; any other through the file system's view (which knows,
// say, that Windows ignores case).
class PictureLinks
{
public:
    explicit PictureLinks(const QString &folder)
        : m_folder(folder), m_prefix(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
    {
        if (!m_prefix.endsWith(u'/'))
            m_prefix += u'/';
    }

    QByteArray link(const QString &path) const
    {
        const QString picture = QDir::fromNativeSeparators(path);
        if (picture.startsWith(m_prefix)) {
            const QStringView rest = QStringView(picture).mid(m_prefix.size());
            if (clean(rest))
                return relativeLink(rest.toString());
        }
        return askedLink(m_folder, path);
    }

private:
    // No empty segment, none that is "." or "..", no colon (a drive, or a scheme's look).
    static bool clean(QStringView rest)
    {
        if (rest.isEmpty() || rest.contains(u':'))
            return false;
        for (const QStringView segment : rest.tokenize(u'/')) {
            if (segment.isEmpty() || segment == u"." || segment == u"..")
                return false;
        }
        return true;
    }

    QString m_folder;
    QString m_prefix;
};

} // namespace

QByteArray pictureLink(const QString &folder, const QString &path)
{
    return PictureLinks(folder).link(path);
}

namespace {

// The rows a slice of a sheet holds: formatted and deflated as one piece, on one thread. Few, so
// that a report of a batch's few thousand rows spreads over the cores too; each piece starts the
// compressor afresh, which makes a report of a million rows 2% larger, not slower.
constexpr qsizetype SliceRows = 256;
// A spreadsheet's longest link, in characters; a longer one is shown as plain text.
constexpr qsizetype MaxLinkLength = 2079;

// The text as a cell holds it: at most MaxCellText characters, a longer one cut with an ellipsis
// (never between the halves of a surrogate pair).
QStringView cellText(QStringView value, QString &cut)
{
    if (value.size() <= MaxCellText)
        return value;
    qsizetype at = MaxCellText - 1;
    if (value.at(at - 1).isHighSurrogate())
        --at;
    cut = value.left(at).toString() + QChar(0x2026);
    return cut;
}

// A link target as the spreadsheet takes it: the few characters a URL may not hold as they are
// and a percent sign that starts no escape, percent-encoded (what pictureLink() gives needs none
// of it, but a link must never be read differently from how it was meant).
QByteArray linkTarget(const QByteArray &url)
{
    static constexpr char Hex[] = "0123456789abcdef";
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    QByteArray target;
    target.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char c = url[i];
        const bool escape =
            std::strchr(" \"<>[]`^{}", c) != nullptr ||
            (c == '%' && !(i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2])));
        if (escape && c != '\0') {
            target += '%';
            target += Hex[(uchar(c) >> 4) & 0xF];
            target += Hex[uchar(c) & 0xF];
        } else {
            target += c;
        }
    }
    return target;
}

// A column's width in the file's unit for a width in characters, as a spreadsheet stores it: the
// characters of a 7-pixel digit, with 5 pixels of padding, in 1/256ths of a character.
double columnWidth(qsizetype characters)
{
    const qsizetype chars = std::min(characters + 2, MaxColumnWidth);
    const qsizetype pixels = chars * 7 + 5;
    return double(qsizetype(double(pixels) / 7 * 256)) / 256;
}

QByteArray widthText(double width)
{
    return QByteArray::number(width, 'g', 15);
}

// One sheet of the workbook: which rows it shows, and the links they hold.
struct Sheet
{
    QString name;
    bool report = true;         // else a sheet of the entries with no record
    bool records = false;       // with report false: a sheet of the numbered pictures
    qsizetype from = 0, to = 0; // rows [from, to) of the report, the no-record list or pictures
    std::vector<qsizetype> linkRows; // the sheet's row (from 1) of each link, in order
    std::vector<QByteArray> links;   // their targets

    // A table: a header row, frozen, and links.
    bool headed() const { return report || records; }
    qsizetype rowCount() const { return (headed() ? 1 : 0) + to - from; }
    qsizetype slices() const { return (to - from + SliceRows - 1) / SliceRows; }
};

// Everything the workbook's parts are made of, worked out before any is written.
struct Plan
{
    const QList<EntryOutcome> &rows;
    QStringList header;
    std::array<QString, 5> results;       // each result's words
    std::array<double, Columns> widths{}; // of the report's columns
    double noRecordWidth = 0;
    std::vector<qsizetype> noRecord; // the rows with no record, in order
    std::vector<qint32> linkOf;      // per row: its link's index in its sheet, or -1
    std::vector<Sheet> sheets;
    // The numbered pictures, in list order: (row, index in its pictures).
    std::vector<std::pair<qsizetype, qsizetype>> pictures;
    std::vector<qint32> pictureLinkOf; // per picture: its link's index in its sheet, or -1
    QStringList recordHeader;
    std::array<double, RecordColumns> recordWidths{};
};

void cell(XmlBuffer &xml, char column, qsizetype row, Style style)
{
    xml.raw("<c r=\"");
    const char name[2] = {column, '\0'};
    xml.raw(name);
    xml.number(row);
    xml.raw("\"");
    if (style != Plain) {
        xml.raw(" s=\"");
        xml.number(style);
        xml.raw("\"");
    }
}

void numberCell(XmlBuffer &xml, char column, qsizetype row, qsizetype value)
{
    cell(xml, column, row, Plain);
    xml.raw("><v>");
    xml.number(value);
    xml.raw("</v></c>");
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

void textCell(XmlBuffer &xml, char column, qsizetype row, Style style, QStringView value)
{
    QString cut;
    value = cellText(value, cut);
    cell(xml, column, row, style);
    // A spreadsheet drops the blanks around a text unless told to keep them.
    if (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())))
        xml.raw(" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    else
        xml.raw(" t=\"inlineStr\"><is><t>");
    xml.text(value);
    xml.raw("</t></is></c>");
}

// Rows [from, to) of the report, the first on the sheet's row first.
void reportRowsXml(const Plan &plan, qsizetype from, qsizetype to, qsizetype first, QByteArray &out)
{
    out.reserve((to - from) * 320);
    XmlBuffer xml(out);
    for (qsizetype i = from; i < to; ++i) {
        const EntryOutcome &row = plan.rows[i];
        const qsizetype r = first + (i - from);
        xml.raw("<row r=\"");
        xml.number(r);
        xml.raw("\">");
        numberCell(xml, 'A', r, row.lineNumber);
        textCell(xml, 'B', r, TextCell, row.entry);
        textCell(xml, 'C', r, Plain, plan.results[size_t(row.result)]);
        if (row.result != EntryOutcome::Result::Written &&
            row.result != EntryOutcome::Result::NoRecord) {
            if (const QString why = explanationText(row); !why.isEmpty())
                textCell(xml, 'D', r, TextCell, why);
        }
        if (isAccount(row.result))
            numberCell(xml, 'E', r, row.lines);
        if (row.keptLine >= 0)
            numberCell(xml, 'F', r, row.keptLine);
        if (!row.path.isEmpty())
            textCell(xml, 'G', r, plan.linkOf[size_t(i)] >= 0 ? Link : Plain, row.path);
        xml.raw("</row>");
    }
}

// Entries [from, to) of those with no record, the first on the sheet's row first.
void noRecordRowsXml(const Plan &plan, qsizetype from, qsizetype to, qsizetype first,
                     QByteArray &out)
{
    out.reserve((to - from) * 80);
    XmlBuffer xml(out);
    for (qsizetype i = from; i < to; ++i) {
        const qsizetype r = first + (i - from);
        xml.raw("<row r=\"");
        xml.number(r);
        xml.raw("\">");
        textCell(xml, 'A', r, TextCell, plan.rows[plan.noRecord[size_t(i)]].entry);
        xml.raw("</row>");
    }
}

// The numbered pictures [from, to), the first on the sheet's row first.
void recordRowsXml(const Plan &plan, qsizetype from, qsizetype to, qsizetype first, QByteArray &out)
{
    out.reserve((to - from) * 240);
    XmlBuffer xml(out);
    for (qsizetype i = from; i < to; ++i) {
        const auto [rowIndex, k] = plan.pictures[size_t(i)];
        const EntryOutcome &row = plan.rows[rowIndex];
        const RecordPicture &picture = row.pictures[k];
        const qsizetype r = first + (i - from);
        xml.raw("<row r=\"");
        xml.number(r);
        xml.raw("\">");
        numberCell(xml, 'A', r, row.lineNumber);
        textCell(xml, 'B', r, TextCell, row.entry);
        numberCell(xml, 'C', r, picture.number);
        numberCell(xml, 'D', r, picture.line);
        textCell(xml, 'E', r, plan.pictureLinkOf[size_t(i)] >= 0 ? Link : Plain, picture.path);
        if (!picture.written && !picture.reason.isEmpty())
            textCell(xml, 'F', r, TextCell, picture.reason);
        xml.raw("</row>");
    }
}

QByteArray dimension(const Sheet &sheet)
{
    const qsizetype rows = sheet.rowCount();
    const QByteArray last = sheet.report ? "G" : sheet.records ? "F" : "A";
    if (rows <= 1 && !sheet.headed())
        return "A1";
    return "A1:" + last + QByteArray::number(std::max<qsizetype>(rows, 1));
}

// The sheet's XML up to its first row.
void sheetHead(const Plan &plan, const Sheet &sheet, bool selected, QByteArray &out)
{
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<worksheet xmlns=\"");
    xml.raw(MainNamespace);
    xml.raw("\" xmlns:r=\"");
    xml.raw(DocumentRelations);
    xml.raw("\">");
    if (sheet.report)
        xml.raw("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>");
    xml.raw("<dimension ref=\"");
    xml.raw(dimension(sheet));
    xml.raw("\"/><sheetViews><sheetView ");
    if (selected)
        xml.raw("tabSelected=\"1\" ");
    if (sheet.headed()) {
        // The header row frozen.
        xml.raw(
            "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
            "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>");
    } else {
        xml.raw("workbookViewId=\"0\"/></sheetViews>");
    }
    xml.raw("<sheetFormatPr defaultRowHeight=\"15\"/><cols>");
    const qsizetype columns = sheet.report ? Columns : sheet.records ? RecordColumns : 1;
    for (qsizetype c = 0; c < columns; ++c) {
        xml.raw("<col min=\"");
        xml.number(c + 1);
        xml.raw("\" max=\"");
        xml.number(c + 1);
        xml.raw("\" width=\"");
        xml.raw(widthText(sheet.report    ? plan.widths[size_t(c)]
                          : sheet.records ? plan.recordWidths[size_t(c)]
                                          : plan.noRecordWidth));
        const bool text = sheet.report    ? c == Entry || c == Explanation
                          : sheet.records ? c == RecordEntry || c == RecordWhy
                                          : true;
        if (text)
            xml.raw("\" style=\"2");
        xml.raw("\" customWidth=\"1\"/>");
    }
    xml.raw("</cols><sheetData>");
    if (sheet.headed()) {
        const QStringList &header = sheet.report ? plan.header : plan.recordHeader;
        xml.raw("<row r=\"1\">");
        for (qsizetype c = 0; c < header.size(); ++c)
            textCell(xml, char('A' + c), 1, Bold, header[c]);
        xml.raw("</row>");
    }
}

// The sheet's XML after its last row: the autofilter, the links, how it prints.
void sheetTail(const Sheet &sheet, QByteArray &out)
{
    XmlBuffer xml(out);
    xml.raw("</sheetData>");
    if (sheet.report) {
        xml.raw("<autoFilter ref=\"");
        xml.raw(dimension(sheet));
        xml.raw("\"/>");
    }
    if (sheet.headed()) {
        if (!sheet.linkRows.empty()) {
            xml.raw("<hyperlinks>");
            for (size_t k = 0; k < sheet.linkRows.size(); ++k) {
                xml.raw(sheet.report ? "<hyperlink ref=\"G" : "<hyperlink ref=\"E");
                xml.number(sheet.linkRows[k]);
                xml.raw("\" r:id=\"rId");
                xml.number(qint64(k) + 1);
                xml.raw("\"/>");
            }
            xml.raw("</hyperlinks>");
        }
    }
    if (sheet.report) {
        // Printed as it is seen: the grid, one page wide, landscape (the header on every page
        // is the workbook's Print_Titles).
        xml.raw("<printOptions gridLines=\"1\"/>");
    }
    xml.raw("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
            "footer=\"0.3\"/>");
    if (sheet.report)
        xml.raw("<pageSetup fitToHeight=\"0\" orientation=\"landscape\"/>");
    xml.raw("</worksheet>");
}

// Links [from, to) of the sheet's relationships, with the part's start and end around them.
void linkRelations(const Sheet &sheet, qsizetype from, qsizetype to, QByteArray &out)
{
    XmlBuffer xml(out);
    if (from == 0) {
        xml.raw(Prolog);
        xml.raw("<Relationships xmlns=\"");
        xml.raw(RelationsNamespace);
        xml.raw("\">");
    }
    for (qsizetype k = from; k < to; ++k) {
        xml.raw("<Relationship Id=\"rId");
        xml.number(k + 1);
        xml.raw("\" Type=\"");
        xml.raw(DocumentRelations);
        xml.raw("/hyperlink\" Target=\"");
        xml.text(QString::fromLatin1(sheet.links[size_t(k)]));
        xml.raw("\" TargetMode=\"External\"/>");
    }
    if (to == qsizetype(sheet.links.size()))
        xml.raw("</Relationships>");
}

PackagePart whole(const char *name, QByteArray bytes)
{
    return {name, 1, [bytes](qsizetype, QByteArray &out) { out = bytes; }};
}

// The widest cell of each column over some rows, the header's not included.
struct Widths
{
    std::array<qsizetype, Columns> report{};
    qsizetype noRecord = 0;

    void widen(const Widths &other)
    {
        for (size_t c = 0; c < report.size(); ++c)
            report[c] = std::max(report[c], other.report[c]);
        noRecord = std::max(noRecord, other.noRecord);
    }
};

Widths widthsOf(const Plan &plan, const std::array<qsizetype, 5> &resultWidths, qsizetype from,
                qsizetype to)
{
    Widths widths;
    const auto widen = [&](int column, qsizetype width) {
        widths.report[size_t(column)] = std::max(widths.report[size_t(column)], width);
    };
    for (qsizetype i = from; i < to; ++i) {
        const EntryOutcome &row = plan.rows[i];
        const qsizetype entry = displayWidth(row.entry);
        widen(LineNumber, digits(row.lineNumber));
        widen(Entry, entry);
        widen(Result, resultWidths[size_t(row.result)]);
        if (row.result != EntryOutcome::Result::Written &&
            row.result != EntryOutcome::Result::NoRecord)
            widen(Explanation, displayWidth(explanationText(row)));
        if (isAccount(row.result))
            widen(Lines, digits(row.lines));
        if (row.keptLine >= 0)
            widen(KeptLine, digits(row.keptLine));
        widen(Picture, displayWidth(row.path));
        if (row.result == EntryOutcome::Result::NoRecord)
            widths.noRecord = std::max(widths.noRecord, entry);
    }
    return widths;
}

// The sheets, the widths and the links, worked out on threads threads.
void makePlan(Plan &plan, const QString &folder, int threads)
{
    const QList<EntryOutcome> &rows = plan.rows;
    plan.header = text(query_texts::ReportHeader).split(u',');
    constexpr EntryOutcome::Result Results[] = {
        EntryOutcome::Result::Written, EntryOutcome::Result::NoRecord,
        EntryOutcome::Result::NotNumber, EntryOutcome::Result::NoMarker,
        EntryOutcome::Result::NotWritten};
    std::array<qsizetype, std::size(Results)> resultWidths{};
    for (const EntryOutcome::Result result : Results) {
        plan.results[size_t(result)] = resultText(result);
        resultWidths[size_t(result)] = displayWidth(plan.results[size_t(result)]);
    }

    // The report's sheets: each holds its header and MaxSheetRows - 1 rows below it; the rows with
    // no record, in order.
    const QString reportName = text(query_texts::ReportSheet);
    for (qsizetype from = 0, number = 1; from < rows.size() || number == 1;
         from += MaxSheetRows - 1, ++number) {
        Sheet sheet;
        sheet.name = number == 1 ? reportName : u"%1 (%2)"_qs.arg(reportName).arg(number);
        sheet.from = from;
        sheet.to = std::min(rows.size(), from + MaxSheetRows - 1);
        plan.sheets.push_back(std::move(sheet));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].result == EntryOutcome::Result::NoRecord)
            plan.noRecord.push_back(i);
    }

    // Each column as wide as its widest cell, the header's included; slice by slice.
    const qsizetype slices = (rows.size() + SliceRows - 1) / SliceRows;
    std::vector<Widths> sliceWidths(static_cast<size_t>(slices));
    std::atomic<bool> outOfMemory{false};
    inParallel(slices, threads, [&](qsizetype k, int) {
        try {
            sliceWidths[size_t(k)] = widthsOf(plan, resultWidths, k * SliceRows,
                                              std::min(rows.size(), (k + 1) * SliceRows));
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    if (outOfMemory)
        throw std::bad_alloc();
    Widths widths;
    for (int c = 0; c < Columns; ++c)
        widths.report[size_t(c)] = displayWidth(plan.header[c]);
    for (const Widths &slice : sliceWidths)
        widths.widen(slice);
    for (int c = 0; c < Columns; ++c)
        plan.widths[size_t(c)] = columnWidth(widths.report[size_t(c)]);
    plan.noRecordWidth = columnWidth(widths.noRecord);

    // A link for each written picture, as many as a sheet takes; one too long stays text, and
    // the next picture takes its place. The links due are found on all threads, and any more
    // that a link too long calls for one by one after them.
    // pathOf(i) is the path of the sheet's item i to link, or nullptr; linkOf takes each item's
    // link.
    const PictureLinks pictureLinks(folder);
    const auto linkSheet = [&](Sheet &sheet, const auto &pathOf, std::vector<qint32> &linkOf) {
        std::vector<qsizetype> due;
        qsizetype next = sheet.from;
        const auto gather = [&](qsizetype wanted) {
            due.clear();
            for (; next < sheet.to && qsizetype(due.size()) < wanted; ++next) {
                if (pathOf(next))
                    due.push_back(next);
            }
        };
        for (gather(MaxSheetLinks); !due.empty();
             gather(MaxSheetLinks - qsizetype(sheet.links.size()))) {
            std::vector<QByteArray> found(due.size());
            inParallel((qsizetype(due.size()) + 255) / 256, threads, [&](qsizetype k, int) {
                try {
                    for (size_t i = size_t(k) * 256; i < std::min(due.size(), size_t(k + 1) * 256);
                         ++i)
                        found[i] = linkTarget(pictureLinks.link(*pathOf(due[i])));
                } catch (const std::bad_alloc &) {
                    outOfMemory = true;
                }
            });
            if (outOfMemory)
                throw std::bad_alloc();
            for (size_t i = 0; i < due.size(); ++i) {
                if (found[i].size() > MaxLinkLength)
                    continue;
                linkOf[size_t(due[i])] = qint32(sheet.links.size());
                sheet.links.push_back(std::move(found[i]));
                sheet.linkRows.push_back(due[i] - sheet.from + 2);
            }
            if (qsizetype(sheet.links.size()) == MaxSheetLinks)
                break;
        }
    };
    plan.linkOf.assign(size_t(rows.size()), -1);
    for (Sheet &sheet : plan.sheets) {
        linkSheet(
            sheet,
            [&rows](qsizetype i) {
                const EntryOutcome &row = rows[i];
                const bool linked =
                    row.result == EntryOutcome::Result::Written && !row.path.isEmpty();
                return linked ? &row.path : nullptr;
            },
            plan.linkOf);
    }

    // The entries with no record, with no header: a column ready to paste back.
    const QString noRecordName = text(query_texts::NoRecordSheet);
    const qsizetype count = qsizetype(plan.noRecord.size());
    for (qsizetype from = 0, number = 1; from < count || number == 1;
         from += MaxSheetRows, ++number) {
        Sheet sheet;
        sheet.report = false;
        sheet.name = number == 1 ? noRecordName : u"%1 (%2)"_qs.arg(noRecordName).arg(number);
        sheet.from = from;
        sheet.to = std::min(count, from + MaxSheetRows);
        plan.sheets.push_back(std::move(sheet));
    }

    // The numbered pictures, when there are any, in list order: a table as the report's.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (qsizetype k = 0; k < rows[i].pictures.size(); ++k)
            plan.pictures.emplace_back(i, k);
    }
    if (plan.pictures.empty())
        return;
    plan.recordHeader = text(query_texts::EveryRecordHeader).split(u',');
    std::array<qsizetype, RecordColumns> recordWidths{};
    for (int c = 0; c < RecordColumns; ++c)
        recordWidths[size_t(c)] = displayWidth(plan.recordHeader[c]);
    const auto widen = [&](int column, qsizetype width) {
        recordWidths[size_t(column)] = std::max(recordWidths[size_t(column)], width);
    };
    for (const auto &[i, k] : plan.pictures) {
        const RecordPicture &picture = rows[i].pictures[k];
        widen(RecordListLine, digits(rows[i].lineNumber));
        widen(RecordEntry, displayWidth(rows[i].entry));
        widen(RecordNumber, digits(picture.number));
        widen(RecordLine, digits(picture.line));
        widen(RecordPath, displayWidth(picture.path));
        if (!picture.written)
            widen(RecordWhy, displayWidth(picture.reason));
    }
    for (int c = 0; c < RecordColumns; ++c)
        plan.recordWidths[size_t(c)] = columnWidth(recordWidths[size_t(c)]);
    plan.pictureLinkOf.assign(plan.pictures.size(), -1);
    const QString recordsName = text(query_texts::EveryRecordSheet);
    const qsizetype pictures = qsizetype(plan.pictures.size());
    for (qsizetype from = 0, number = 1; from < pictures; from += MaxSheetRows - 1, ++number) {
        Sheet sheet;
        sheet.report = false;
        sheet.records = true;
        sheet.name = number == 1 ? recordsName : u"%1 (%2)"_qs.arg(recordsName).arg(number);
        sheet.from = from;
        sheet.to = std::min(pictures, from + MaxSheetRows - 1);
        linkSheet(
            sheet,
            [&plan](qsizetype i) {
                const auto [row, k] = plan.pictures[size_t(i)];
                const RecordPicture &picture = plan.rows[row].pictures[k];
                return picture.written ? &picture.path : nullptr;
            },
            plan.pictureLinkOf);
        plan.sheets.push_back(std::move(sheet));
    }
}

} // namespace

WorkbookBytes reportWorkbook(const QList<EntryOutcome> &rows, const QString &folder,
                             const QDateTime &created)
{
    try {
        Plan workbook{rows, {}, {}, {}, 0, {}, {}, {}, {}, {}, {}, {}};
        // Threads for the work there is: a report of a few rows is made faster on one.
        const int threads = int(std::clamp<qsizetype>(rows.size() / SliceRows + 1, 1,
                                                      std::max(QThread::idealThreadCount(), 1)));
        makePlan(workbook, folder, threads);
        const Plan &p = workbook;

        std::vector<PackagePart> parts;
        WorkbookOutline outline{{}, text(query_texts::WorkbookTitle), created};
        for (const Sheet &sheet : p.sheets)
            outline.sheets.push_back({sheet.name, sheet.report, sheet.rowCount()});
        parts.push_back(whole("[Content_Types].xml", contentTypesPart(outline)));
        parts.push_back(whole("_rels/.rels", packageRelationsPart()));
        parts.push_back(whole("docProps/app.xml", appPropertiesPart(outline)));
        parts.push_back(whole("docProps/core.xml", corePropertiesPart(outline)));
        parts.push_back(whole("xl/workbook.xml", workbookPart(outline)));
        parts.push_back(whole("xl/_rels/workbook.xml.rels", workbookRelationsPart(outline)));
        parts.push_back(whole("xl/styles.xml", stylesPart()));
        for (size_t s = 0; s < p.sheets.size(); ++s) {
            const Sheet &sheet = p.sheets[s];
            const qsizetype slices = sheet.slices();
            const QByteArray number = QByteArray::number(qint64(s) + 1);
            // Its head, its rows slice by slice, its tail.
            parts.push_back({"xl/worksheets/sheet" + number + ".xml", slices + 2,
                             [&p, &sheet, s, slices](qsizetype i, QByteArray &out) {
                                 if (i == 0)
                                     return sheetHead(p, sheet, s == 0, out);
                                 if (i == slices + 1)
                                     return sheetTail(sheet, out);
                                 const qsizetype from = sheet.from + (i - 1) * SliceRows;
                                 const qsizetype to = std::min(sheet.to, from + SliceRows);
                                 if (sheet.report)
                                     reportRowsXml(p, from, to, 2 + (from - sheet.from), out);
                                 else if (sheet.records)
                                     recordRowsXml(p, from, to, 2 + (from - sheet.from), out);
                                 else
                                     noRecordRowsXml(p, from, to, 1 + (from - sheet.from), out);
                             }});
            if (!sheet.links.empty()) {
                const qsizetype links = qsizetype(sheet.links.size());
                parts.push_back({"xl/worksheets/_rels/sheet" + number + ".xml.rels",
                                 (links + SliceRows - 1) / SliceRows,
                                 [&sheet, links](qsizetype i, QByteArray &out) {
                                     linkRelations(sheet, i * SliceRows,
                                                   std::min(links, (i + 1) * SliceRows), out);
                                 }});
            }
        }
        const PackageBytes package = zipPackage(parts, created, threads);
        return {package.bytes, package.error};
    } catch (const std::bad_alloc &) {
        return {{}, text(query_texts::WorkbookFailed).arg(text(query_texts::WorkbookNoMemory))};
    }
}

} // namespace velmora
