#pragma once

#include "queries/queries.h"

#include <QList>
#include <QString>

// The words the hosts give a batch's outcome: its counts, its details, the entries with no
// record, and each row's result and explanation as the report shows them. No file access.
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

// Whether the entry was taken for an account: all results but NotNumber and NoMarker.
bool isAccount(EntryOutcome::Result result);

// The result's words ("已导出", ...) and the row's explanation: why it is not an account, or why
// its picture was not written; empty for the others.
QString resultText(EntryOutcome::Result result);
QString explanationText(const EntryOutcome &row);

// One line: how many entries the list held, then each count that is not zero.
QString countsText(const BatchCounts &counts);

// The entries with no record, then those not written, each with its line number, under a
// heading for each; empty when there are none.
QString detailsText(const QList<EntryOutcome> &rows);

// One line for the numbered pictures of rows (exportEveryRecord()): how many accounts have them,
// how many were written and how many not; empty when there are none.
QString everyRecordCountsText(const QList<EntryOutcome> &rows);

// The numbered pictures under a heading: for each account its first and last picture's names and
// how many, then each picture not written with its path and reason; empty when there are none.
QString everyRecordDetailsText(const QList<EntryOutcome> &rows);

// The entries with no record, in list order, each followed by CR LF, as a spreadsheet takes a
// pasted column; empty when there are none.
QString noRecordEntriesText(const QList<EntryOutcome> &rows);

} // namespace velmora
