#include "queries/batch_report.h"

#include "queries/texts.h"
#include "storage/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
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

bool isAccount(EntryOutcome::Result result)
{
    return result != EntryOutcome::Result::NotNumber && result != EntryOutcome::Result::NoMarker;
}

} // namespace

BatchCounts countEntries(const QList<EntryOutcome> &rows)
{
    using Result = EntryOutcome::Result;
    BatchCounts counts;
    counts.entries = rows.size();
    for (const EntryOutcome &row : rows) {
        switch (row.result) {
        case Result::Written:
            ++counts.written;
            break;
        case Result::NoRecord:
            ++counts.noRecord;
            break;
        case Result::NotNumber:
        case Result::NoMarker:
            ++counts.notAccount;
            break;
        case Result::NotWritten:
            ++counts.notWritten;
            break;
        }
    }
    return counts;
}

QString resultText(EntryOutcome::Result result)
{
    using Result = EntryOutcome::Result;
    switch (result) {
    case Result::Written:
        return text(query_texts::ResultWritten);
    case Result::NoRecord:
        return text(query_texts::ResultNoRecord);
    case Result::NotNumber:
    case Result::NoMarker:
        return text(query_texts::ResultNotAccount);
    case Result::NotWritten:
        break;
    }
    return text(query_texts::ResultNotWritten);
}

QString explanationText(const EntryOutcome &row)
{
    switch (row.result) {
    case EntryOutcome::Result::NotNumber:
        return text(query_texts::WhyNotNumber);
    case EntryOutcome::Result::NoMarker:
        return text(query_texts::WhyNoMarker);
    case EntryOutcome::Result::NotWritten:
        return row.reason;
    default:
        return {};
    }
}

QString countsText(const BatchCounts &counts)
{
    QStringList parts;
    const auto add = [&](qsizetype count, const char16_t *words) {
        if (count > 0)
            parts.append(text(query_texts::CountOf).arg(text(words), QString::number(count)));
    };
    add(counts.written, query_texts::ResultWritten);
    add(counts.noRecord, query_texts::ResultNoRecord);
    add(counts.notAccount, query_texts::ResultNotAccount);
    add(counts.notWritten, query_texts::ResultNotWritten);
    return text(query_texts::CountsHead).arg(counts.entries) +
           parts.join(text(query_texts::CountsSeparator));
}

QString detailsText(const QList<EntryOutcome> &rows)
{
    QStringList lines;
    for (const EntryOutcome::Result result :
         {EntryOutcome::Result::NoRecord, EntryOutcome::Result::NotWritten}) {
        bool headed = false;
        for (const EntryOutcome &row : rows) {
            if (row.result != result)
                continue;
            if (!headed) {
                lines.append(text(query_texts::DetailsHeading).arg(resultText(result)));
                headed = true;
            }
            const QString number = QString::number(row.lineNumber);
            lines.append(row.reason.isEmpty()
                             ? text(query_texts::DetailsEntry).arg(number, row.entry)
                             : text(query_texts::DetailsEntryWhy)
                                   .arg(number, row.entry,
                                        text(query_texts::SaveFailed).arg(row.path, row.reason)));
        }
    }
    return lines.join(u'\n');
}

QString noRecordEntriesText(const QList<EntryOutcome> &rows)
{
    QString column;
    for (const EntryOutcome &row : rows) {
        if (row.result == EntryOutcome::Result::NoRecord)
            column += row.entry + u"\r\n"_qs;
    }
    return column;
}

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

QString reportFileName(const QDateTime &time)
{
    return text(query_texts::ReportName)
        .arg(time.toString(u"yyyyMMdd"_qs), time.toString(u"HHmmss"_qs));
}

QString saveReport(const QString &path, const QList<EntryOutcome> &rows)
{
    // Through the store, as the pictures are: atomic, durable, a replaced report's permissions
    // and a link at its path kept.
    if (const SaveResult saved = saveFile(path, reportCsv(rows)); !saved)
        return text(query_texts::ReportNotSaved).arg(QDir::toNativeSeparators(path), saved.error);
    return {};
}

QString reportPathProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir())
        return text(query_texts::ReportFolderMissing).arg(QDir::toNativeSeparators(path));
    // A trial save that is never committed: it meets what the real one would (a folder in the
    // way, a read-only file, a folder that takes no new file) and leaves nothing behind.
    QSaveFile trial(path);
    if (!trial.open(QIODevice::WriteOnly))
        return text(query_texts::ReportNotSaved)
            .arg(QDir::toNativeSeparators(path), trial.errorString());
    trial.cancelWriting();
    return {};
}

} // namespace velmora
