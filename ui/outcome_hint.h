#pragma once

#include "queries/queries.h"
#include "records/record_text.h"

#include <QString>

namespace velmora {

// What the window knows when a command has ended, for the words of its hint.
struct HintContext
{
    const LoadResult &records; // the load of the record file (its text may be moved out)
    QString searchText;        // the field's text
    QString droppedFile;       // the list file the batch ran on (native separators); empty: the
                               // clipboard
};

// The hint a command that did nothing shows at its button: why, in the window's words (no
// options), or the empty text when the outcome shows its own message or nothing needs saying.
// Refused by the record text: no file, an empty one, one that could not be read (whatever the
// load's reason), one line only, no "0308"; refused by the field or the list: no "0308", no text,
// with how Excel loses an account's leading 0; a query that found nothing; and a query whose
// picture shows the first of several records: how many, and how to get each.
QString outcomeHint(const QueryOutcome &outcome, const HintContext &context);

// The count label's tooltip: where the record file was looked for and, when it was not loaded,
// why (missing, empty, the load's reason).
QString recordFileTip(const LoadResult &loaded);

// The batch's counts line ("列表共 6 项：已导出 2，未找到记录 2") with each label joined to its
// number: a line may break after "：" or "，" only.
QString countsKeptTogether(const QString &counts);

} // namespace velmora
