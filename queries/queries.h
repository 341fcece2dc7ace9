#pragma once

#include "queries/query_host.h"

#include <QImage>
#include <QList>
#include <QString>

namespace velmora {

class RecordText;

// A picture that was not written, and why.
struct PictureFailure
{
    enum class Kind {
        None,            // nothing failed
        NoAccountNumber, // the query's matched line has no account number: nothing to name it by
        RefusedName,     // the name is no file name here (refusedNameReason); nothing was written
        SaveFailed,      // the save itself failed; any earlier file of that path is intact
    };

    Kind kind = Kind::None;
    qsizetype line = -1; // the record line drawn (its index)
    QString name;        // the picture's name, without ".jpg"; empty for NoAccountNumber
    QString path;        // the picture's path (native separators); empty for NoAccountNumber
    QString reason;      // why, for the user, without the path; empty for NoAccountNumber
};

// One of the numbered pictures of an account with several records: <entry>-<number>.jpg shows the
// number-th record line that contains the entry (exportEveryRecord(), every_record.h).
struct RecordPicture
{
    qsizetype number = 0; // from 1, in line order
    qsizetype line = -1;  // the record line it shows (its index)
    QString path;         // native separators
    bool written = false;
    QString reason; // not written: why, for the user, without the path
};

// What became of one entry of the batch's list (an empty entry has none).
struct EntryOutcome
{
    enum class Result {
        Written,    // a record line contains it, and its picture is written
        NoRecord,   // it passes the entry test, but no line contains it
        NotNumber,  // not an account: it is no number text
        NoMarker,   // not an account: a number text without "0308"
        NotWritten, // lines contain it, but its picture was not written; see reason
    };

    qsizetype lineNumber = 0; // its line in the pasted list, counting from 1
    QString entry;            // as the batch used it: blanks, tabs and apostrophes removed
    Result result = Result::NoRecord;
    qsizetype lines = 0;     // how many record lines contain it; 0 for one that is no account
    qsizetype keptLine = -1; // the index of the line its picture shows (the last); -1 for none
    QString path;            // its picture's path (native separators); empty for no record
    QString reason;          // NotWritten: why, for the user, without the path
    // With more than one record: the index of every line that contains it, in line order (its
    // lines); empty otherwise.
    QList<qsizetype> recordLines;
    // Its numbered pictures, once they were asked for (exportEveryRecord()): one per record line,
    // on the first row of each name; empty before, and for an entry that stands twice in the list
    // on its later rows.
    QList<RecordPicture> pictures;
};

// What a command did, as data: each host words it its own way (the window in message boxes,
// velmora-cli in its output and exit status).
struct QueryOutcome
{
    enum class Status {
        Refused,       // an opening test ended the command: nothing changed
        NotFound,      // the query's scan ran to the end without a match
        Written,       // every picture meant to be written was written
        NotWritten,    // at least one picture was not written; see notWritten and firstFailure
        Stopped,       // the host asked to stop: the batch ended with no summary
        ThreadsFailed, // the batch's worker threads could not be started: nothing was done
    };
    // Which opening test ended the command, with Refused.
    enum class Refusal {
        None,
        RecordsEmpty,    // no record text loaded
        RecordsOneLine,  // the record text holds no CR LF
        RecordsNoMarker, // the record text holds no "0308"
        SearchNoMarker,  // query: the field's text holds no "0308"
        ListEmpty,       // batch: the clipboard holds no text
        ListNoMarker,    // batch: the clipboard text holds no "0308"
        FieldNoMarker,   // batch: the field's text holds no "0308"
    };

    Status status = Status::Refused;
    Refusal refusal = Refusal::None;
    qsizetype found = 0; // batch: pairs exported; query: 1 after a match
    // Query after a match: how many non-empty lines hold the search text, the one drawn (the
    // first) included; the batch's numbered pictures would show each of them.
    qsizetype records = 0;
    qsizetype notWritten = 0;    // pictures not written; a batch tries one per name, its last pair
    qsizetype written = 0;       // pictures written (a stopped batch's too)
    PictureFailure firstFailure; // the first picture not written, in pair order
    QString lastPath;            // query: the picture's path (native separators)
    QString summary;             // batch run to its end: the summary it set as the title
    QString error;               // ThreadsFailed: the system's reason
    // A batch run to its end: one row for each non-empty entry of its list, in list order.
    QList<EntryOutcome> entries;
};

// The words for a picture the query did not write (queries/texts.h), for the hosts that show it.
QString pictureFailureText(const PictureFailure &failure);

// The words for the pictures a batch did not write: how many, and the first with its reason;
// empty when every picture was written.
QString batchNotWrittenText(const QueryOutcome &outcome);

// The opening tests of Command4_Click and Command1_Click alone, on what the host would give them
// (its field's text, its list's text): the refusal the command would end with, or None. Changes
// nothing, so a host may ask before it makes anything for the command.
QueryOutcome::Refusal queryRefusal(const RecordText &records, const QString &fieldText);
QueryOutcome::Refusal batchRefusal(const RecordText &records, const QString &listText,
                                   const QString &fieldText);

struct BatchOptions
{
    int jobs = 0; // worker threads for render + encode + save; 0 means all cores
};

// The single-account query of the button "查询并输出JPG截图至软件相同目录并以户号命名".
// Searches records for the first non-empty line holding host.fieldText(), draws it on templ
// (873 x 343, any format) and saves it in host.outputDirectory() as that line's account number
// + ".jpg". A failure to save (no account number, refused name, failed write) gives NotWritten
// with firstFailure. An opening test that fails changes nothing on the host. A stop request ends
// the scan as NotFound.
QueryOutcome Command4_Click(QueryHost &host, const RecordText &records, const QImage &templ);

// The batch export of the button "从剪贴板批量查询输出截图并以户号命名".
// Exports every pair of a record line and a list entry (from host.listText(), through
// mapLineEnds) that the line contains, each picture named after its entry. Every pair is counted,
// but only each name's last pair is drawn and saved, since the file it leaves is the same as
// when every earlier pair had been saved before it. A picture that is not saved makes NotWritten
// (how many, and the first one). A batch run to its end sets the summary as the title and gives
// one EntryOutcome per non-empty entry. A stop request ends the command as Stopped, with the
// buttons enabled again and no summary. Worker threads that cannot be started give ThreadsFailed
// before anything on the host changes.
QueryOutcome Command1_Click(QueryHost &host, const RecordText &records, const QImage &templ,
                            const BatchOptions &options = {});

} // namespace velmora
