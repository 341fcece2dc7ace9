#pragma once

#include "queries/queries.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

// How many entries of a batch's list had each result.
struct BatchCounts
{
    qsizetype entries = 0;
    qsizetype written = 0;
    qsizetype noRecord = 0;
    qsizetype notAccount = 0; // NotNumber and NoMarker
    qsizetype notWritten = 0;
};

BatchCounts countEntries(const QList<EntryOutcome> &rows);

// The result's words ("已导出", ...) and the row's explanation: why it is not an account, or why
// its picture was not written; empty for the others.
QString resultText(EntryOutcome::Result result);
QString explanationText(const EntryOutcome &row);

// One line: how many entries the list held, then each count that is not zero.
QString countsText(const BatchCounts &counts);

// The entries with no record, then those not written, each with its line number, under a
// heading for each; empty when there are none.
QString detailsText(const QList<EntryOutcome> &rows);

// The entries with no record, in list order, each followed by CR LF, as a spreadsheet takes a
// pasted column; empty when there are none.
QString noRecordEntriesText(const QList<EntryOutcome> &rows);

// The report as a spreadsheet opens it: CSV in UTF-8 with a byte-order mark, CR LF after every
// row, cells quoted where RFC 4180 asks; a cell that a spreadsheet would take for a formula (it
// begins with = + - @, a tab or a CR) gets a leading apostrophe. The header row comes first.
QByteArray reportCsv(const QList<EntryOutcome> &rows);

// The report's default file name for a batch that ended at time.
QString reportFileName(const QDateTime &time);

// Writes the report to path atomically: the file is the whole report or stays as it was.
// Returns the reason it failed, for the user (with the path), or the empty text.
QString saveReport(const QString &path, const QList<EntryOutcome> &rows);

// Whether the report could be written to path, tried before the batch starts: the reason it
// cannot (with the path), or the empty text. Leaves nothing behind.
QString reportPathProblem(const QString &path);

} // namespace velmora
