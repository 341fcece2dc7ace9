#include "queries/batch_report.h"

#include "queries/report_workbook.h"
#include "queries/texts.h"
#include "storage/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

QString csvCell(QString cell)
{
    if (looksLikeFormula(cell))
        cell.prepend(u'\'');
    if (cell.contains(u'"') || cell.contains(u',') || cell.contains(u'\r') ||
        cell.contains(u'\n')) {
        cell.replace(u"\""_qs, u"\"\""_qs);
        cell = u'"' + cell + u'"';
    }
    return cell;
}

} // namespace

QByteArray reportCsv(const QList<EntryOutcome> &rows)
{
    QString csv;
    csv += QChar(0xFEFF);
    csv += text(query_texts::ReportHeader) + u"\r\n"_qs;
    for (const EntryOutcome &row : rows) {
        const bool account = isAccount(row.result);
        const QStringList cells{
            QString::number(row.lineNumber),
            row.entry,
            resultText(row.result),
            explanationText(row),
            account ? QString::number(row.lines) : QString(),
            row.keptLine >= 0 ? QString::number(row.keptLine) : QString(),
            row.path,
        };
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                csv += u',';
            csv += csvCell(cells[c]);
        }
        csv += u"\r\n"_qs;
    }
    return csv.toUtf8();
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
        // The workbook is made beside the report, then saved as every file is; a folder that
        // could not take the report is told as the check before a batch tells it.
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
