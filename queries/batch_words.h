#pragma once

#include "queries/queries.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <iterator>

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

// Every result an entry can have, in their order, and each one's words (resultText()) indexed by
// the result, made once for the many rows of a report.
inline constexpr EntryOutcome::Result EntryResults[] = {
    EntryOutcome::Result::Written, EntryOutcome::Result::NoRecord, EntryOutcome::Result::NotNumber,
    EntryOutcome::Result::NoMarker, EntryOutcome::Result::NotWritten};
using ResultTexts = std::array<QString, std::size(EntryResults)>;
ResultTexts resultTexts();

// Each result's words and the explanation it gives its rows, made once for the many rows of a
// report: explanation(row) is what explanationText(row) gives, a view of these words or of the
// row's reason (null for none).
struct ResultWords
{
    ResultWords();
    QStringView explanation(const EntryOutcome &row) const;

    ResultTexts results;
    ResultTexts explanations; // null for Written, NoRecord and NotWritten (whose rows give theirs)
};

// The result's words ("已导出", ...) and the row's explanation: why it is not an account, or why
// its picture was not written; empty for the others (Written, NoRecord), whose explanation
// column stays empty.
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
