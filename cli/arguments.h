#pragma once

#include <QString>
#include <QStringList>

namespace velmora::cli {

// velmora-cli's command line, as parsed.
struct Arguments
{
    enum class Command { None, Help, Version, Query, Batch };

    Command command = Command::None;
    QString records; // --records; empty: Velmora.txt in the application directory
    QString out;     // --out; empty: the application directory
    int jobs = 0;    // --jobs (batch only), 1 to maxJobs(); 0: not given
    QString text;    // query: the search text
    QString list;    // batch: the list file; "-" or empty: standard input
    QString column;  // batch: --column, the account column by header or number; empty: none
    QString sheet;   // batch: --sheet, an .xlsx's sheet by name; empty: the first
    QString report;  // batch: --report, the file the report is written to; empty: none
    bool everyRecord = false; // batch: --every-record, the numbered pictures too
    QString error;            // set when the line is not a valid use; the message for the user
};

// Parses the arguments after the program's name. Options may stand before or after the
// positional argument, as "--name VALUE" or "--name=VALUE"; "--" ends the options.
// "--help" or "-h" before "--" asks for the help text; "--version" in the first place for the
// version.
Arguments parseArguments(const QStringList &args);

// The most worker threads --jobs may ask for: four for each core. More only cost memory (each
// thread has its stack and its encoder), and a number far beyond it is a mistake.
int maxJobs();

// The help text, ending in a line break.
QString helpText();

} // namespace velmora::cli
