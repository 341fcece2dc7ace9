#pragma once

#include "queries/queries.h"

#include <QImage>
#include <QList>

// Every record of an account, on request: beside <entry>.jpg, which shows the last record line
// that contains the entry, <entry>-1.jpg ... <entry>-n.jpg show all n of them.
namespace velmora {

class RecordText;

// Whether any row of a batch has more than one record, that is, numbered pictures to write.
bool hasSeveralRecords(const QList<EntryOutcome> &rows);

// The numbered pictures of a batch run to its end on records (rows as Command1_Click() gave
// them): for every name of rows with n > 1 record lines, <entry>-1.jpg ... <entry>-n.jpg in
// host.outputDirectory(), the k-th drawn from the k-th line that contains it. So -1 is the
// picture the query of the entry draws, and -n the same picture as <entry>.jpg. Each is drawn and
// saved as the batch's pictures are (ExportPool: on every core, durable, a held file retried), a
// second run replacing what the first wrote; the scan reports the batch's progress, its count
// being the numbered pictures of the lines before, and the buttons are disabled meanwhile.
// Sets pictures on the first row of each such name.
//
// Returns Written when every one was written, NotWritten with notWritten and firstFailure
// otherwise, Stopped when the host asked to stop (only the pictures begun are in pictures), or
// ThreadsFailed with nothing changed; found is the number of numbered pictures. No summary, no
// title: the host keeps the batch's.
QueryOutcome exportEveryRecord(QueryHost &host, const RecordText &records, const QImage &templ,
                               QList<EntryOutcome> &rows, const BatchOptions &options = {});

} // namespace velmora
