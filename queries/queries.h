#pragma once

#include "queries/query_host.h"

#include <QImage>
#include <QString>

namespace velmora {

class RecordText;

// What a command did, for velmora-cli's exit status and the tests.
struct QueryOutcome
{
    enum class Status {
        Refused,    // an opening test ended the command: nothing changed
        NotFound,   // the scan ran to the end without a match
        Written,    // every picture meant to be written was written
        NotWritten, // at least one picture was not written (reported through the host)
    };

    Status status = Status::Refused;
    qsizetype found = 0;      // batch: pairs exported; query: 1 after a match
    qsizetype notWritten = 0; // pictures not written
    QString lastPath;         // query: the picture's path (native separators)
    QString reason;           // Refused: which opening test ended the command, for the user
};

struct BatchOptions
{
    int jobs = 0; // worker threads for render + encode + save; 0 means all cores
};

// The single-account query of the button "查询并输出JPG截图至软件相同目录并以户号命名".
// Searches records for the first non-empty line holding host.fieldText(), draws it on templ
// (873 x 343, any format) and saves it in host.outputDirectory() as that line's account number
// + ".jpg". Each failure to save (no account number, refused name, failed write) is told through
// host.showMessage and gives NotWritten. An opening test that fails changes nothing on the host.
// A stop request ends the scan as NotFound.
QueryOutcome Command4_Click(QueryHost &host, const RecordText &records, const QImage &templ);

// The batch export of the button "从剪贴板批量查询输出截图并以户号命名".
// Exports every pair of a record line and a list entry (from host.clipboardText(), through
// mapLineEnds) that the line contains, each picture named after its entry. Every pair is counted;
// a picture that is not saved makes NotWritten, and the closing message adds how many and the
// first one's path and reason. A stop request ends the command with the buttons enabled again
// and no summary.
QueryOutcome Command1_Click(QueryHost &host, const RecordText &records, const QImage &templ,
                            const BatchOptions &options = {});

} // namespace velmora
