#pragma once

#include "queries/batch_words.h"
#include "queries/queries.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The batch's report as a file: its formats, its name, and its saving through the store.
namespace velmora {

// The two formats a report is written in, chosen by the file name's suffix.
enum class ReportFormat {
    Xlsx, // a workbook, for a spreadsheet (report_workbook.h)
    Csv,  // a CSV, for a program
};

// The format the name at path asks for: ".xlsx" or ".csv", in any case; nullopt for any other.
std::optional<ReportFormat> reportFormatOf(const QString &path);

// The report as a spreadsheet opens it: CSV in UTF-8 with a byte-order mark, CR LF after every
// row, cells quoted where RFC 4180 asks; a cell that a spreadsheet would take for a formula (it
// begins with = + - @, a tab or a CR) gets a leading apostrophe. The header row comes first.
// When rows hold numbered pictures (exportEveryRecord()), a blank line follows the report's rows,
// then a second section under its own header: 行号, 户号 (the entry's), 第几条, 记录行 (the line
// the picture shows), 截图 (its path) and 说明 (why it was not written), a row per picture.
QByteArray reportCsv(const QList<EntryOutcome> &rows);

// The report's default file name, a workbook, for a batch that ended at time.
QString reportFileName(const QDateTime &time);

// Writes the report to path, in the format its suffix names (a name of neither suffix is
// written as a CSV), atomically and durably through the store: the file is the whole report or
// stays as it was. created is the workbook's creation time. Returns the reason it failed, for
// the user (with the path), or the empty text.
QString saveReport(const QString &path, const QList<EntryOutcome> &rows,
                   const QDateTime &created = QDateTime::currentDateTime());

// Whether the report could be written to path, asked of the store before the batch starts: the
// reason it cannot (with the path), or the empty text. Writes nothing.
QString reportPathProblem(const QString &path);

} // namespace velmora
