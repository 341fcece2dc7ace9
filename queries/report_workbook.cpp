#include "queries/report_workbook.h"

#include "queries/batch_words.h"
#include "queries/texts.h"
#include "parallel/in_parallel.h"
#include "workbook/shared_strings.h"
#include "workbook/sheet_cells.h"
#include "workbook/texts.h"
#include "workbook/workbook_parts.h"
#include "workbook/xml_buffer.h"
#include "workbook/zip_package.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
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

// The relative link to a picture at relative (with "/") from the report's folder.
QString relativeLink(const QString &relative)
{
    // A first segment with a colon would read as a scheme.
    return linkPath(relative.section(u'/', 0, 0).contains(u':') ? u"./"_qs + relative : relative);
}

// The absolute file: link to a picture at picture (absolute, with "/"): a share's server as the
// URL's host, a drive after "file:///".
QString absoluteLink(const QString &picture)
{
    if (picture.startsWith(u"//"))
        return u"file:"_qs + linkPath(picture);
    return (picture.startsWith(u'/') ? u"file://"_qs : u"file:///"_qs) + linkPath(picture);
}

// The link found through the file system's view of both paths.
QString askedLink(const QString &folder, const QString &path)
{
    const QString picture = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    const QString relative = QDir(QFileInfo(folder).absoluteFilePath()).relativeFilePath(picture);
    if (QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        return absoluteLink(QDir::cleanPath(picture));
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

    QString link(const QString &path) const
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

QString pictureLink(const QString &folder, const QString &path)
{
    return PictureLinks(folder).link(path);
}

namespace {

// The rows a slice of a sheet holds: formatted and deflated as one piece, on one thread. Few, so
// that a report of a batch's few thousand rows spreads over the cores too; each piece starts the
// compressor afresh, which makes a report of a million rows 2% larger, not slower.
constexpr qsizetype SliceRows = 256;

// One sheet of the workbook: which rows it shows, and the links they hold.
struct Sheet
{
    QString name;
    bool report = true;         // else a sheet of the entries with no record
    bool records = false;       // with report false: a sheet of the numbered pictures
    qsizetype from = 0, to = 0; // rows [from, to) of the report, the no-record list or pictures
    std::vector<qsizetype> linkRows; // the sheet's row (from 1) of each link, in order
    std::vector<QString> links;      // their targets

    // A table: a header row, frozen, and links.
    bool headed() const { return report || records; }
    qsizetype rowCount() const { return (headed() ? 1 : 0) + to - from; }
    qsizetype slices() const { return (to - from + SliceRows - 1) / SliceRows; }
};

// Everything the workbook's parts are made of, worked out before any is written.
struct Plan
{
    explicit Plan(const QList<EntryOutcome> &rows)
        : rows(rows), header(text(query_texts::ReportHeader).split(u',')),
          recordHeader(text(query_texts::EveryRecordHeader).split(u','))
    {
    }

    const QList<EntryOutcome> &rows;
    QStringList header;
    ResultWords words;                      // each result's words and explanations
    std::array<QByteArray, Columns> widths; // of the report's columns
    QByteArray noRecordWidth;
    std::vector<qsizetype> noRecord; // the rows with no record, in order
    std::vector<qint32> linkOf;      // per row: its link's index in its sheet, or -1
    std::vector<Sheet> sheets;
    // The texts of the cells, each an index in strings: the header's, and per row its entry's,
    // its result's, its explanation's and its path's (-1: an empty cell).
    SharedStrings strings;
    std::array<qint32, Columns> headerText{};
    std::vector<std::array<qint32, 4>> rowTexts;
    // The numbered pictures, in list order: (row, index in its pictures); per picture its link's
    // index in its sheet, or -1; their sheet's header, widths, and per picture the texts of its
    // entry, its path and why it was not written, as indices in strings.
    std::vector<std::pair<qsizetype, qsizetype>> pictures;
    std::vector<qint32> pictureLinkOf;
    QStringList recordHeader;
    std::array<QByteArray, RecordColumns> recordWidths;
    std::array<qint32, RecordColumns> recordHeaderText{};
    std::vector<std::array<qint32, 3>> pictureTexts;

    const RecordPicture &picture(qsizetype i) const
    {
        const auto [row, k] = pictures[size_t(i)];
        return rows[row].pictures[k];
    }
    const EntryOutcome &pictureRow(qsizetype i) const { return rows[pictures[size_t(i)].first]; }
};

enum RowText { EntryText, ResultText, ExplanationText, PathText };
enum PictureText { PictureEntryText, PicturePathText, PictureWhyText };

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
        const std::array<qint32, 4> &texts = plan.rowTexts[size_t(i)];
        numberCell(xml, 'A', r, row.lineNumber);
        if (texts[EntryText] >= 0)
            sharedTextCell(xml, 'B', r, TextCell, texts[EntryText]);
        sharedTextCell(xml, 'C', r, Plain, texts[ResultText]);
        if (texts[ExplanationText] >= 0)
            sharedTextCell(xml, 'D', r, TextCell, texts[ExplanationText]);
        if (isAccount(row.result))
            numberCell(xml, 'E', r, row.lines);
        if (row.keptLine >= 0)
            numberCell(xml, 'F', r, row.keptLine);
        if (texts[PathText] >= 0)
            sharedTextCell(xml, 'G', r, plan.linkOf[size_t(i)] >= 0 ? Link : Plain,
                           texts[PathText]);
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
        sharedTextCell(xml, 'A', r, TextCell,
                       plan.rowTexts[size_t(plan.noRecord[size_t(i)])][EntryText]);
        xml.raw("</row>");
    }
}

// The numbered pictures [from, to), the first on the sheet's row first.
void recordRowsXml(const Plan &plan, qsizetype from, qsizetype to, qsizetype first, QByteArray &out)
{
    out.reserve((to - from) * 160);
    XmlBuffer xml(out);
    for (qsizetype i = from; i < to; ++i) {
        const RecordPicture &picture = plan.picture(i);
        const std::array<qint32, 3> &texts = plan.pictureTexts[size_t(i)];
        const qsizetype r = first + (i - from);
        xml.raw("<row r=\"");
        xml.number(r);
        xml.raw("\">");
        numberCell(xml, 'A', r, plan.pictureRow(i).lineNumber);
        sharedTextCell(xml, 'B', r, TextCell, texts[PictureEntryText]);
        numberCell(xml, 'C', r, picture.number);
        numberCell(xml, 'D', r, picture.line);
        if (texts[PicturePathText] >= 0)
            sharedTextCell(xml, 'E', r, plan.pictureLinkOf[size_t(i)] >= 0 ? Link : Plain,
                           texts[PicturePathText]);
        if (texts[PictureWhyText] >= 0)
            sharedTextCell(xml, 'F', r, TextCell, texts[PictureWhyText]);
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
        xml.raw(sheet.report    ? plan.widths[size_t(c)]
                : sheet.records ? plan.recordWidths[size_t(c)]
                                : plan.noRecordWidth);
        const bool text = sheet.report    ? c == Entry || c == Explanation
                          : sheet.records ? c == RecordEntry || c == RecordWhy
                                          : true;
        if (text)
            xml.raw("\" style=\"2");
        xml.raw("\" customWidth=\"1\"/>");
    }
    xml.raw("</cols><sheetData>");
    if (sheet.headed()) {
        xml.raw("<row r=\"1\">");
        for (qsizetype c = 0; c < columns; ++c)
            sharedTextCell(xml, char('A' + c), 1, Bold,
                           sheet.report ? plan.headerText[size_t(c)]
                                        : plan.recordHeaderText[size_t(c)]);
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

// Sheets named name, name (2), name (3), ... that show count rows, perSheet on each: like
// pattern, one at least.
void continuedSheets(std::vector<Sheet> &sheets, const QString &name, const Sheet &pattern,
                     qsizetype count, qsizetype perSheet)
{
    for (qsizetype from = 0, number = 1; from < count || number == 1; from += perSheet, ++number) {
        Sheet sheet = pattern;
        sheet.name = number == 1 ? name : u"%1 (%2)"_qs.arg(name).arg(number);
        sheet.from = from;
        sheet.to = std::min(count, from + perSheet);
        sheets.push_back(std::move(sheet));
    }
}

// The report's sheets, each with its header and MaxSheetRows - 1 rows below it, then those of the
// entries with no record (in order), with no header: a column ready to paste back; then, when
// there are numbered pictures, their table, headed as the report's.
void planSheets(Plan &plan)
{
    continuedSheets(plan.sheets, text(query_texts::ReportSheet), Sheet{}, plan.rows.size(),
                    MaxSheetRows - 1);
    for (qsizetype i = 0; i < plan.rows.size(); ++i) {
        if (plan.rows[i].result == EntryOutcome::Result::NoRecord)
            plan.noRecord.push_back(i);
        for (qsizetype k = 0; k < plan.rows[i].pictures.size(); ++k)
            plan.pictures.emplace_back(i, k);
    }
    Sheet noRecord;
    noRecord.report = false;
    continuedSheets(plan.sheets, text(query_texts::NoRecordSheet), noRecord,
                    qsizetype(plan.noRecord.size()), MaxSheetRows);
    if (plan.pictures.empty())
        return;
    Sheet records;
    records.report = false;
    records.records = true;
    continuedSheets(plan.sheets, text(query_texts::EveryRecordSheet), records,
                    qsizetype(plan.pictures.size()), MaxSheetRows - 1);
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

Widths widthsOf(const Plan &plan, const std::array<qsizetype, std::size(EntryResults)> &results,
                qsizetype from, qsizetype to)
{
    Widths widths;
    const auto widen = [&](int column, qsizetype width) {
        widths.report[size_t(column)] = std::max(widths.report[size_t(column)], width);
    };
    for (qsizetype i = from; i < to; ++i) {
        const EntryOutcome &row = plan.rows[i];
        const qsizetype entry = displayWidth(row.entry);
        widen(LineNumber, digitCount(row.lineNumber));
        widen(Entry, entry);
        widen(Result, results[size_t(row.result)]);
        widen(Explanation, displayWidth(plan.words.explanation(row)));
        if (isAccount(row.result))
            widen(Lines, digitCount(row.lines));
        if (row.keptLine >= 0)
            widen(KeptLine, digitCount(row.keptLine));
        widen(Picture, displayWidth(row.path));
        if (row.result == EntryOutcome::Result::NoRecord)
            widths.noRecord = std::max(widths.noRecord, entry);
    }
    return widths;
}

// Each column as wide as its widest cell, the header's included; slice by slice.
void planWidths(Plan &plan, int threads)
{
    std::array<qsizetype, std::size(EntryResults)> resultWidths{};
    for (const EntryOutcome::Result result : EntryResults)
        resultWidths[size_t(result)] = displayWidth(plan.words.results[size_t(result)]);
    const qsizetype rows = plan.rows.size();
    std::vector<Widths> sliceWidths(size_t((rows + SliceRows - 1) / SliceRows));
    inParallelOrThrow(qsizetype(sliceWidths.size()), threads, [&](qsizetype k) {
        sliceWidths[size_t(k)] =
            widthsOf(plan, resultWidths, k * SliceRows, std::min(rows, (k + 1) * SliceRows));
    });
    Widths widths;
    for (int c = 0; c < Columns; ++c)
        widths.report[size_t(c)] = displayWidth(plan.header[c]);
    for (const Widths &slice : sliceWidths)
        widths.widen(slice);
    for (int c = 0; c < Columns; ++c)
        plan.widths[size_t(c)] = columnWidth(widths.report[size_t(c)]);
    plan.noRecordWidth = columnWidth(widths.noRecord);

    // The numbered pictures' table: an entry's few records each, on one thread.
    std::array<qsizetype, RecordColumns> recordWidths{};
    const auto widen = [&](int column, qsizetype width) {
        recordWidths[size_t(column)] = std::max(recordWidths[size_t(column)], width);
    };
    for (int c = 0; c < RecordColumns; ++c)
        widen(c, displayWidth(plan.recordHeader[c]));
    for (qsizetype i = 0; i < qsizetype(plan.pictures.size()); ++i) {
        const RecordPicture &picture = plan.picture(i);
        widen(RecordListLine, digitCount(plan.pictureRow(i).lineNumber));
        widen(RecordEntry, displayWidth(plan.pictureRow(i).entry));
        widen(RecordNumber, digitCount(picture.number));
        widen(RecordLine, digitCount(picture.line));
        widen(RecordPath, displayWidth(picture.path));
        if (!picture.written)
            widen(RecordWhy, displayWidth(picture.reason));
    }
    for (int c = 0; c < RecordColumns; ++c)
        plan.recordWidths[size_t(c)] = columnWidth(recordWidths[size_t(c)]);
}

// A link for each written picture, as many as a sheet takes; one too long stays text, and the
// next picture takes its place. The links due are found on all threads, and any more that a link
// too long calls for one by one after them.
// pathOf(i) is the path to link of the sheet's item i, or nullptr; linkOf takes each item's link.
void linkSheet(Sheet &sheet, const PictureLinks &pictureLinks, int threads,
               const std::function<const QString *(qsizetype)> &pathOf, std::vector<qint32> &linkOf)
{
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
        std::vector<QString> found(due.size());
        inParallelOrThrow((qsizetype(due.size()) + SliceRows - 1) / SliceRows, threads,
                          [&](qsizetype k) {
                              const size_t end = std::min(due.size(), size_t((k + 1) * SliceRows));
                              for (size_t i = size_t(k * SliceRows); i < end; ++i)
                                  found[i] = pictureLinks.link(*pathOf(due[i]));
                          });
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
}

void planLinks(Plan &plan, const QString &folder, int threads)
{
    const QList<EntryOutcome> &rows = plan.rows;
    const PictureLinks pictureLinks(folder);
    plan.linkOf.assign(size_t(rows.size()), -1);
    plan.pictureLinkOf.assign(plan.pictures.size(), -1);
    const auto writtenRow = [&rows](qsizetype i) -> const QString * {
        const EntryOutcome &row = rows[i];
        const bool linked = row.result == EntryOutcome::Result::Written && !row.path.isEmpty();
        return linked ? &row.path : nullptr;
    };
    const auto writtenPicture = [&plan](qsizetype i) -> const QString * {
        const RecordPicture &picture = plan.picture(i);
        return picture.written && !picture.path.isEmpty() ? &picture.path : nullptr;
    };
    for (Sheet &sheet : plan.sheets) {
        if (sheet.report)
            linkSheet(sheet, pictureLinks, threads, writtenRow, plan.linkOf);
        else if (sheet.records)
            linkSheet(sheet, pictureLinks, threads, writtenPicture, plan.pictureLinkOf);
    }
}

// The texts of every cell in the shared strings, in the order the sheets show them: each report
// sheet's header and its rows' entry, result, explanation and path; then the entries with no
// record, whose texts the report's rows hold already; then the numbered pictures' header and their
// entry, path and explanation.
void planStrings(Plan &plan, int threads)
{
    constexpr qsizetype RowUses = std::tuple_size_v<std::array<qint32, 4>>;
    constexpr qsizetype PictureUses = std::tuple_size_v<std::array<qint32, 3>>;
    // Each report sheet's first use: its header's, then its rows'.
    std::vector<std::pair<qsizetype, const Sheet *>> starts;
    qsizetype uses = 0;
    for (const Sheet &sheet : plan.sheets) {
        if (sheet.report) {
            starts.emplace_back(uses, &sheet);
            uses += Columns + (sheet.to - sheet.from) * RowUses;
        }
    }
    // The numbered pictures' uses, after all the report's: one header for all their sheets.
    const qsizetype pictureStart = uses;
    if (!plan.pictures.empty())
        uses += RecordColumns + qsizetype(plan.pictures.size()) * PictureUses;
    // Called again while the part is made: starts is its own.
    const auto text = [&plan, starts, pictureStart](qsizetype use) -> QStringView {
        if (use >= pictureStart) {
            const qsizetype at = use - pictureStart;
            if (at < RecordColumns)
                return plan.recordHeader[at];
            const qsizetype i = (at - RecordColumns) / PictureUses;
            const RecordPicture &picture = plan.picture(i);
            switch ((at - RecordColumns) % PictureUses) {
            case PictureEntryText:
                return plan.pictureRow(i).entry;
            case PicturePathText:
                return picture.path.isEmpty() ? QStringView() : QStringView(picture.path);
            default:
                return picture.written || picture.reason.isEmpty() ? QStringView()
                                                                   : QStringView(picture.reason);
            }
        }
        const auto start = std::prev(
            std::upper_bound(starts.begin(), starts.end(), use,
                             [](qsizetype at, const auto &start) { return at < start.first; }));
        const qsizetype at = use - start->first;
        if (at < Columns)
            return plan.header[at];
        const EntryOutcome &row = plan.rows[start->second->from + (at - Columns) / RowUses];
        switch ((at - Columns) % RowUses) {
        case EntryText:
            return row.entry;
        case ResultText:
            return plan.words.results[size_t(row.result)];
        case ExplanationText:
            return plan.words.explanation(row);
        default:
            return row.path.isEmpty() ? QStringView() : QStringView(row.path);
        }
    };
    const std::vector<qint32> indices = plan.strings.make(uses, text, threads);

    plan.rowTexts.resize(size_t(plan.rows.size()));
    for (const auto &[first, sheet] : starts) {
        for (int c = 0; c < Columns; ++c)
            plan.headerText[size_t(c)] = indices[size_t(first + c)];
        for (qsizetype i = sheet->from; i < sheet->to; ++i) {
            const size_t at = size_t(first + Columns + (i - sheet->from) * RowUses);
            std::copy_n(indices.begin() + qsizetype(at), RowUses, plan.rowTexts[size_t(i)].begin());
        }
    }
    for (const Sheet &sheet : plan.sheets) {
        if (sheet.report || sheet.records)
            continue;
        for (qsizetype i = sheet.from; i < sheet.to; ++i)
            plan.strings.reuse(plan.rowTexts[size_t(plan.noRecord[size_t(i)])][EntryText]);
    }
    if (plan.pictures.empty())
        return;
    std::copy_n(indices.begin() + pictureStart, RecordColumns, plan.recordHeaderText.begin());
    // Each sheet of the numbered pictures shows the header once more.
    for (const Sheet &sheet : plan.sheets) {
        if (sheet.records && sheet.from > 0) {
            for (const qint32 index : plan.recordHeaderText)
                plan.strings.reuse(index);
        }
    }
    plan.pictureTexts.resize(plan.pictures.size());
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        const qsizetype at = pictureStart + RecordColumns + qsizetype(i) * PictureUses;
        std::copy_n(indices.begin() + at, PictureUses, plan.pictureTexts[i].begin());
    }
}

} // namespace

WorkbookBytes reportWorkbook(const QList<EntryOutcome> &rows, const QString &folder,
                             const QDateTime &created)
{
    try {
        // Threads for the work there is: a report of a few rows is made faster on one.
        const int threads = int(std::clamp<qsizetype>(rows.size() / SliceRows + 1, 1,
                                                      std::max(QThread::idealThreadCount(), 1)));
        Plan workbook(rows);
        planSheets(workbook);
        planStrings(workbook, threads);
        planWidths(workbook, threads);
        planLinks(workbook, folder, threads);
        const Plan &p = workbook;

        std::vector<PackagePart> parts;
        WorkbookOutline outline{{}, text(query_texts::WorkbookTitle), created};
        for (const Sheet &sheet : p.sheets)
            outline.sheets.push_back({sheet.name, sheet.report, sheet.rowCount()});
        // The shared strings before the sheets, for a reader that reads the archive as a stream;
        // the properties last, as a streaming reader may lose the last entry.
        parts.push_back(wholePart("[Content_Types].xml", contentTypesPart(outline)));
        parts.push_back(wholePart("_rels/.rels", packageRelationsPart()));
        parts.push_back(wholePart("xl/workbook.xml", workbookPart(outline)));
        parts.push_back(wholePart("xl/_rels/workbook.xml.rels", workbookRelationsPart(outline)));
        parts.push_back(wholePart("xl/styles.xml", stylesPart()));
        parts.push_back(p.strings.part());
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
                                     linkRelations(sheet.links, i * SliceRows,
                                                   std::min(links, (i + 1) * SliceRows), out);
                                 }});
            }
        }
        parts.push_back(wholePart("docProps/app.xml", appPropertiesPart(outline)));
        parts.push_back(wholePart("docProps/core.xml", corePropertiesPart(outline)));
        const PackageBytes package = zipPackage(parts, created, threads);
        return {package.bytes, package.error};
    } catch (const std::bad_alloc &) {
        return {{},
                text(workbook_texts::WorkbookFailed).arg(text(workbook_texts::WorkbookNoMemory))};
    }
}

} // namespace velmora
