#include "queries/report_workbook.h"

#include "queries/batch_words.h"
#include "queries/texts.h"
#include "storage/save_run.h"
#include "storage/system_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <array>
#include <memory>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

constexpr int Columns = 7;
enum Column { LineNumber, Entry, Result, Explanation, Lines, KeptLine, Picture };

// A cell holds at most this many characters; a longer text is cut to it.
constexpr qsizetype MaxCellText = 32767;
// Excel's widest column, in characters.
constexpr qsizetype MaxColumnWidth = 255;

// The cell's text as the library takes it, UTF-8 with a closing NUL, in buffer (reused from row
// to row, so that a cell costs no allocation).
const char *cellText(QStringView value, QByteArray &buffer)
{
    QString cutText;
    if (value.size() > MaxCellText) {
        // The library counts characters as code points; a cut never splits a surrogate pair.
        qsizetype cut = MaxCellText - 1;
        if (value.at(cut - 1).isHighSurrogate())
            --cut;
        cutText = value.left(cut).toString() + QChar(0x2026);
        value = cutText;
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    buffer.resize(utf8.requiredSpace(value.size()) + 1);
    *utf8.appendToBuffer(buffer.data(), value) = '\0';
    return buffer.constData();
}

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

// Frees what libzip hands out, on every way out.
struct ZipDiscarder
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct SourceFreer
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

QString libraryError(lxw_error error)
{
    return text(query_texts::WorkbookFailed).arg(QString::fromUtf8(lxw_strerror(error)));
}

// The library names its writer in the workbook's application property and offers no way to
// change it; the part is rewritten in the finished archive, in memory.
constexpr char AppPart[] = "docProps/app.xml";
constexpr char TheirApplication[] = "<Application>Microsoft Excel</Application>";
constexpr char OurApplication[] = "<Application>Velmora</Application>";

WorkbookBytes namedVelmora(const QByteArray &bytes)
{
    const auto failed = [](zip_error_t *error) {
        return WorkbookBytes{
            {},
            text(query_texts::WorkbookFailed).arg(QString::fromUtf8(zip_error_strerror(error)))};
    };
    zip_error_t error;
    zip_error_init(&error);
    // The source owns a copy of its own: one made on the caller's buffer was freed twice at its
    // end, once written back into (libzip 1.7.3, as Debian 12 has it).
    void *copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    if (!copy)
        return {{},
                text(query_texts::WorkbookFailed).arg(QString::fromUtf8(std::strerror(ENOMEM)))};
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    std::unique_ptr<zip_source_t, SourceFreer> source(
        zip_source_buffer_create(copy, zip_uint64_t(bytes.size()), 1, &error));
    if (!source) {
        std::free(copy);
        return failed(&error);
    }
    zip_source_keep(source.get()); // the archive's close would free it otherwise
    std::unique_ptr<zip_t, ZipDiscarder> archive(zip_open_from_source(source.get(), 0, &error));
    if (!archive)
        return failed(&error);

    const zip_int64_t index = zip_name_locate(archive.get(), AppPart, 0);
    zip_stat_t stat;
    if (index < 0 || zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return failed(zip_get_error(archive.get()));
    QByteArray part(qsizetype(stat.size), Qt::Uninitialized);
    zip_file_t *file = zip_fopen_index(archive.get(), zip_uint64_t(index), 0);
    if (!file)
        return failed(zip_get_error(archive.get()));
    const zip_int64_t read = zip_fread(file, part.data(), stat.size);
    zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        return failed(zip_get_error(archive.get()));
    part.replace(TheirApplication, OurApplication);

    zip_source_t *replacement =
        zip_source_buffer(archive.get(), part.constData(), zip_uint64_t(part.size()), 0);
    if (!replacement)
        return failed(zip_get_error(archive.get()));
    if (zip_file_replace(archive.get(), zip_uint64_t(index), replacement, 0) != 0) {
        zip_source_free(replacement);
        return failed(zip_get_error(archive.get()));
    }
    // The rest of the archive is copied as it stands; the part is compressed as the others are.
    zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    if (zip_close(archive.get()) != 0)
        return failed(zip_get_error(archive.get()));
    archive.release(); // closed

    QByteArray result;
    if (zip_source_open(source.get()) != 0 || zip_source_seek(source.get(), 0, SEEK_END) != 0)
        return failed(zip_source_error(source.get()));
    const zip_int64_t size = zip_source_tell(source.get());
    if (size < 0 || zip_source_seek(source.get(), 0, SEEK_SET) != 0)
        return failed(zip_source_error(source.get()));
    result.resize(qsizetype(size));
    const zip_int64_t got = zip_source_read(source.get(), result.data(), zip_uint64_t(size));
    zip_source_close(source.get());
    if (got != size)
        return failed(zip_source_error(source.get()));
    return {result, {}};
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

WorkbookBytes reportWorkbook(const QList<EntryOutcome> &rows, const QString &folder,
                             const QDateTime &created)
{
    // Where the library's files go: its parts' temporaries, which it names in the C library's
    // narrow encoding, and the workbook itself, named as one of the store's temporaries.
    const QByteArray partsFolder = SystemCalls::real().narrowPath(folder);
    if (partsFolder.isEmpty())
        return {{}, text(query_texts::WorkbookFolderName)};
    SaveRun run(SaveRun::Lock::None);
    const QString scratch = run.temporaryPath(folder);

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as written: memory stays small
    options.tmpdir = const_cast<char *>(partsFolder.constData());
    // The library opens the workbook with the C library's narrow calls too (its MinGW build
    // takes no UTF-8 name): the folder's narrow name, and the temporary's own name, which is
    // ASCII.
    const QByteArray scratchName = partsFolder + '/' + QFileInfo(scratch).fileName().toLatin1();
    lxw_error closed = LXW_NO_ERROR;
    {
        lxw_workbook *workbook = workbook_new_opt(scratchName.constData(), &options);
        if (!workbook) {
            QFile::remove(scratch);
            return {{}, text(query_texts::WorkbookFailed).arg(text(query_texts::WorkbookNotMade))};
        }
        const QString failure = [&]() -> QString {
            const QByteArray title = text(query_texts::WorkbookTitle).toUtf8();
            const QByteArray application = QByteArrayLiteral("Velmora");
            lxw_doc_properties properties{};
            properties.title = const_cast<char *>(title.constData());
            properties.author = const_cast<char *>(application.constData());
            properties.created = time_t(created.toSecsSinceEpoch());
            if (const lxw_error error = workbook_set_properties(workbook, &properties))
                return libraryError(error);

            lxw_format *bold = workbook_add_format(workbook);
            format_set_bold(bold);
            lxw_format *textCell = workbook_add_format(workbook);
            format_set_num_format(textCell, "@");
            lxw_format *link = workbook_get_default_url_format(workbook);

            // Each column as wide as its widest cell, the header's included.
            const QStringList header = text(query_texts::ReportHeader).split(u',');
            std::array<qsizetype, Columns> widths{};
            for (int c = 0; c < Columns; ++c)
                widths[c] = displayWidth(header[c]);
            const auto widen = [&](int column, qsizetype width) {
                widths[column] = std::max(widths[column], width);
            };
            // Each result's words, once: as the cells take them, and their width.
            constexpr EntryOutcome::Result Results[] = {
                EntryOutcome::Result::Written, EntryOutcome::Result::NoRecord,
                EntryOutcome::Result::NotNumber, EntryOutcome::Result::NoMarker,
                EntryOutcome::Result::NotWritten};
            std::array<QByteArray, std::size(Results)> resultWords;
            std::array<qsizetype, std::size(Results)> resultWidths;
            for (const EntryOutcome::Result result : Results) {
                resultWords[size_t(result)] = resultText(result).toUtf8();
                resultWidths[size_t(result)] = displayWidth(resultText(result));
            }
            qsizetype noRecordWidth = 0;
            for (const EntryOutcome &row : rows) {
                widen(LineNumber, digits(row.lineNumber));
                widen(Entry, displayWidth(row.entry));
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
                    noRecordWidth = std::max(noRecordWidth, displayWidth(row.entry));
            }
            const auto width = [](qsizetype characters) {
                return double(std::min(characters + 2, MaxColumnWidth));
            };

            QByteArray buffer; // each cell's text in turn
            const PictureLinks pictureLinks(folder);
            lxw_error error = LXW_NO_ERROR;
            const auto keep = [&](lxw_error result) {
                if (error == LXW_NO_ERROR)
                    error = result;
            };
            // Ends a sheet of the report: the autofilter over what it holds.
            lxw_worksheet *sheet = nullptr;
            lxw_row_t sheetRows = 0;
            const auto endSheet = [&] {
                if (sheet)
                    keep(worksheet_autofilter(sheet, 0, 0, sheetRows - 1, Columns - 1));
            };
            int sheetCount = 0;
            qsizetype links = 0;
            const auto startSheet = [&](const QString &name) {
                ++sheetCount;
                const QString sheetName =
                    sheetCount == 1 ? name : u"%1 (%2)"_qs.arg(name).arg(sheetCount);
                sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
                sheetRows = 0;
                links = 0;
                return sheet != nullptr;
            };

            const QString reportName = text(query_texts::ReportSheet);
            for (qsizetype i = 0; i <= rows.size() && error == LXW_NO_ERROR; ++i) {
                if (!sheet || sheetRows == lxw_row_t(MaxSheetRows)) {
                    if (i == rows.size() && sheet)
                        break;
                    endSheet();
                    if (!startSheet(reportName))
                        return text(query_texts::WorkbookFailed)
                            .arg(text(query_texts::WorkbookNotMade));
                    for (int c = 0; c < Columns; ++c)
                        keep(worksheet_set_column(
                            sheet, lxw_col_t(c), lxw_col_t(c), width(widths[c]),
                            c == Entry || c == Explanation ? textCell : nullptr));
                    worksheet_freeze_panes(sheet, 1, 0);
                    // Printed as it is seen: one page wide, the header on every page, the grid.
                    worksheet_set_landscape(sheet);
                    worksheet_fit_to_pages(sheet, 1, 0);
                    keep(worksheet_repeat_rows(sheet, 0, 0));
                    worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);
                    for (int c = 0; c < Columns; ++c)
                        keep(worksheet_write_string(sheet, 0, lxw_col_t(c),
                                                    header[c].toUtf8().constData(), bold));
                    sheetRows = 1;
                }
                if (i == rows.size())
                    break;
                const EntryOutcome &row = rows[i];
                const lxw_row_t r = sheetRows++;
                keep(worksheet_write_number(sheet, r, LineNumber, double(row.lineNumber), nullptr));
                keep(
                    worksheet_write_string(sheet, r, Entry, cellText(row.entry, buffer), textCell));
                keep(worksheet_write_string(sheet, r, Result,
                                            resultWords[size_t(row.result)].constData(), nullptr));
                if (row.result != EntryOutcome::Result::Written &&
                    row.result != EntryOutcome::Result::NoRecord) {
                    if (const QString why = explanationText(row); !why.isEmpty())
                        keep(worksheet_write_string(sheet, r, Explanation, cellText(why, buffer),
                                                    textCell));
                }
                if (isAccount(row.result))
                    keep(worksheet_write_number(sheet, r, Lines, double(row.lines), nullptr));
                if (row.keptLine >= 0)
                    keep(worksheet_write_number(sheet, r, KeptLine, double(row.keptLine), nullptr));
                if (!row.path.isEmpty()) {
                    const char *shown = cellText(row.path, buffer);
                    bool linked = false;
                    if (row.result == EntryOutcome::Result::Written && links < MaxSheetLinks) {
                        const QByteArray url = pictureLinks.link(row.path);
                        linked = worksheet_write_url_opt(sheet, r, Picture, url.constData(), link,
                                                         shown, nullptr) == LXW_NO_ERROR;
                        links += linked ? 1 : 0;
                    }
                    // No link (none is due, or it is too long or one too many for the sheet):
                    // the path as text.
                    if (!linked)
                        keep(worksheet_write_string(sheet, r, Picture, shown, nullptr));
                }
            }
            endSheet();
            if (error != LXW_NO_ERROR)
                return libraryError(error);

            // The entries with no record, with no header: a column ready to paste back.
            sheet = nullptr;
            sheetCount = 0;
            const QString noRecordName = text(query_texts::NoRecordSheet);
            const auto startNoRecord = [&] {
                if (!startSheet(noRecordName))
                    return false;
                keep(worksheet_set_column(sheet, 0, 0, width(noRecordWidth), textCell));
                return true;
            };
            if (!startNoRecord())
                return text(query_texts::WorkbookFailed).arg(text(query_texts::WorkbookNotMade));
            for (const EntryOutcome &row : rows) {
                if (row.result != EntryOutcome::Result::NoRecord)
                    continue;
                if (sheetRows == lxw_row_t(MaxSheetRows) && !startNoRecord())
                    return text(query_texts::WorkbookFailed)
                        .arg(text(query_texts::WorkbookNotMade));
                keep(worksheet_write_string(sheet, sheetRows++, 0, cellText(row.entry, buffer),
                                            textCell));
            }
            if (error != LXW_NO_ERROR)
                return libraryError(error);
            return {};
        }();
        closed = workbook_close(workbook);
        if (!failure.isEmpty()) {
            QFile::remove(scratch);
            return {{}, failure};
        }
    }
    if (closed != LXW_NO_ERROR) {
        QFile::remove(scratch);
        return {{}, libraryError(closed)};
    }
    QFile file(scratch);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = file.errorString();
        QFile::remove(scratch);
        return {{}, text(query_texts::WorkbookFailed).arg(reason)};
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(scratch);
    return namedVelmora(bytes);
}

} // namespace velmora
