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
    qsizetype found = 0;       // batch: pairs exported; query: 1 after a match
    qsizetype notWritten = 0;  // pictures not written
    QString lastPath;          // query: the picture's path
};

struct BatchOptions
{
    int jobs = 0; // worker threads for render + encode + save; 0 means all cores
};

// The single-account query of the button "查询并输出JPG截图至软件相同目录并以户号命名".
QueryOutcome Command4_Click(QueryHost &host, const RecordText &records, const QImage &templ);

// The batch export of the button "从剪贴板批量查询输出截图并以户号命名".
QueryOutcome Command1_Click(QueryHost &host, const RecordText &records, const QImage &templ,
                            const BatchOptions &options = {});

} // namespace velmora
