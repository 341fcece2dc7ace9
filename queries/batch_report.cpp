#include "queries/batch_report.h"

#include "queries/report_workbook.h"
#include "queries/texts.h"
#include "storage/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>

#include <iterator>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

bool looksLikeFormula(QStringView cell)
{
    if (cell.isEmpty())
        return false;
    switch (cell.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

// Appends cell to csv as a CSV cell: an apostrophe before what would read as a formula, quoted
// (its quotes doubled) when it holds a quote, a comma or a line end.
void appendCell(QString &csv, QStringView cell)
{
    bool quoted = false;
    for (const QChar c : cell) {
        if (c == u'"' || c == u',' || c == u'\r' || c == u'\n') {
            quoted = true;
            break;
        }
    }
    if (quoted)
        csv += u'"';
    if (looksLikeFormula(cell))
        csv += u'\'';
    if (!quoted) {
        csv += cell;
        return;
    }
    for (qsizetype from = 0;;) {
        const qsizetype quote = cell.indexOf(u'"', from);
        csv += cell.mid(from, quote < 0 ? -1 : quote + 1 - from);
        if (quote < 0)
            break;
        csv += u'"';
        from = quote + 1;
    }
    csv += u'"';
}

// Appends the decimal digits of count (never negative).
void appendCount(QString &csv, qsizetype count)
{
    char16_t digits[24];
    qsizetype at = std::size(digits);
    do {
        digits[--at] = char16_t(u'0' + count % 10);
        count /= 10;
    } while (count > 0);
    csv += QStringView(digits + at, qsizetype(std::size(digits)) - at);
}

} // namespace

QByteArray reportCsv(const QList<EntryOutcome> &rows)
{
    // The rows are gathered as text in chunks of about this many characters, each added to the
    // bytes as UTF-8 at once: no allocation per cell, and the text never held whole beside them.
    constexpr qsizetype Chunk = 1 << 16;
    QString chunk;
    chunk.reserve(Chunk + 1024);
    QByteArray csv;
    csv.reserve(rows.size() * 80 + 256);
    const auto flush = [&] {
        csv += chunk.toUtf8();
        chunk.resize(0);
    };
    chunk += QChar(0xFEFF);
    chunk += text(query_texts::ReportHeader) + u"\r\n"_qs;
    const ResultTexts results = resultTexts();
    for (const EntryOutcome &row : rows) {
        appendCount(chunk, row.lineNumber);
        chunk += u',';
        appendCell(chunk, row.entry);
        chunk += u',';
        appendCell(chunk, results[size_t(row.result)]);
        chunk += u',';
        appendCell(chunk, explanationText(row));
        chunk += u',';
        if (isAccount(row.result))
            appendCount(chunk, row.lines);
        chunk += u',';
        if (row.keptLine >= 0)
            appendCount(chunk, row.keptLine);
        chunk += u',';
        appendCell(chunk, row.path);
        chunk += u"\r\n"_qs;
        // A chunk ends between rows, so that no surrogate pair is cut.
        if (chunk.size() >= Chunk)
            flush();
    }
    // The numbered pictures, when there are any, after a blank line under a header of their own.
    bool headed = false;
    for (const EntryOutcome &row : rows) {
        for (const RecordPicture &picture : row.pictures) {
            if (!headed) {
                chunk += u"\r\n"_qs + text(query_texts::EveryRecordHeader) + u"\r\n"_qs;
                headed = true;
            }
            appendCount(chunk, row.lineNumber);
            chunk += u',';
            appendCell(chunk, row.entry);
            chunk += u',';
            appendCount(chunk, picture.number);
            chunk += u',';
            appendCount(chunk, picture.line);
            chunk += u',';
            appendCell(chunk, picture.path);
            chunk += u',';
            if (!picture.written)
                appendCell(chunk, picture.reason);
            chunk += u"\r\n"_qs;
            if (chunk.size() >= Chunk)
                flush();
        }
    }
    flush();
    return csv;
}

std::optional<ReportFormat> reportFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"xlsx", Qt::CaseInsensitive) == 0)
        return ReportFormat::Xlsx;
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0)
        return ReportFormat::Csv;
    return std::nullopt;
}

QString reportFileName(const QDateTime &time)
{
    return text(query_texts::ReportName)
        .arg(time.toString(u"yyyyMMdd"_qs), time.toString(u"HHmmss"_qs));
}

QString saveReport(const QString &path, const QList<EntryOutcome> &rows, const QDateTime &created)
{
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray bytes;
    if (reportFormatOf(path) == ReportFormat::Xlsx) {
        // The workbook is made in memory, then saved as every file is; a folder that could not
        // take the report is told first, as the check before a batch tells it.
        if (const QString problem = savePathProblem(path); !problem.isEmpty())
            return text(query_texts::ReportNotSaved).arg(shown, problem);
        const WorkbookBytes workbook =
            reportWorkbook(rows, QFileInfo(path).absolutePath(), created);
        if (!workbook.error.isEmpty())
            return text(query_texts::ReportNotSaved).arg(shown, workbook.error);
        bytes = workbook.bytes;
    } else {
        bytes = reportCsv(rows);
    }
    // Through the store, as the pictures are: atomic, durable, a replaced report's permissions
    // and a link at its path kept.
    if (const SaveResult saved = saveFile(path, bytes); !saved)
        return text(query_texts::ReportNotSaved).arg(shown, saved.error);
    return {};
}

QString reportPathProblem(const QString &path)
{
    if (const QString problem = savePathProblem(path); !problem.isEmpty())
        return text(query_texts::ReportNotSaved).arg(QDir::toNativeSeparators(path), problem);
    return {};
}

} // namespace velmora
