// velmora-cli: the single-account query and the batch export from the console.
#include "assets/assets.h"
#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/terminal.h"
#include "cli/texts.h"
#include "lists/list_file.h"
#include "queries/batch_report.h"
#include "queries/every_record.h"
#include "queries/queries.h"
#include "queries/texts.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "storage/system_reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTranslator>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

using namespace velmora;

// The exit statuses scripts rely on.
enum Exit {
    AllWritten = 0,
    RefusedOrNotFound = 1,
    BadInput = 2,      // found before anything is made: usage, the input files, the output paths
    NotAllWritten = 3, // a picture or the report not written; no threads for the batch
};

// Names in messages come from the record file, and a control character there (an escape
// sequence, a line break) would steer the terminal or forge a line; each is shown as \xNN.
QString visibleControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            shown += u"\\x"_qs + QString::number(u, 16).rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

using cli::text;

// One message, one line.
void printError(const QString &message)
{
    cli::writeStderr(visibleControls(message) + u'\n');
}

void printOut(const QString &text)
{
    cli::writeStdout(text + u'\n');
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct ListText
{
    bool ok = false;
    QString text;
};

// The account list from its file, or from standard input for "-" or no name, read by the list
// rules (Unicode or code page 936; a table's account column); a table's column taken by the
// default rule is named on standard error.
ListText readList(const cli::Arguments &args)
{
    const QString &name = args.list;
    const bool fromStdin = name.isEmpty() || name == u"-";
    const QString shownName = fromStdin ? text(cli_texts::StandardInput) : native(name);
    QByteArray bytes;
    if (fromStdin) {
        QString error;
        std::optional<QByteArray> read = cli::readStdin(error);
        if (!read) {
            printError(text(cli_texts::ListUnreadable).arg(shownName, error));
            return {};
        }
        bytes = std::move(*read);
    } else {
        QFile file(name);
        // A pipe given by name (a shell's <(…)) is read as a file is.
        if (const QFileInfo info(name); !info.exists() || info.isDir()) {
            printError(text(info.isDir() ? cli_texts::ListIsFolder : cli_texts::ListMissing)
                           .arg(native(name)));
            return {};
        }
        if (!file.open(QIODevice::ReadOnly)) {
            printError(text(cli_texts::ListUnreadable).arg(native(name), file.errorString()));
            return {};
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            printError(text(cli_texts::ListUnreadable).arg(native(name), file.errorString()));
            return {};
        }
    }
    ListRead list = readAccountList(bytes, fromStdin ? QString() : name, {args.column, args.sheet});
    if (!list.ok) {
        printError(text(cli_texts::ListUnreadable).arg(shownName, list.error));
        return {};
    }
    if (list.table && list.columnByRule)
        printError(text(cli_texts::ListColumnTaken).arg(list.columnDescription));
    return {true, std::move(list.text)};
}

// Makes the output folder when it is missing, as exporters do, and says so; false (with the
// reason told) when it is missing and cannot be made.
bool ensureOutputFolder(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), error);
    if (error || !QFileInfo(dir).isDir()) {
        const QString reason = error ? systemReason(error) : text(cli_texts::OutputPathNotFolder);
        printError(text(cli_texts::OutputFolderNotMade).arg(native(dir), reason));
        return false;
    }
    printError(text(cli_texts::OutputFolderMade).arg(native(dir)));
    return true;
}

// Which opening test refused the command, and whether it was one on the record file.
struct RefusalWords
{
    const char16_t *words;
    bool aboutRecords;
};

RefusalWords refusalWords(QueryOutcome::Refusal refusal)
{
    using Refusal = QueryOutcome::Refusal;
    switch (refusal) {
    case Refusal::RecordsEmpty:
        return {cli_texts::RecordsEmpty, true};
    case Refusal::RecordsOneLine:
        return {cli_texts::RecordsOneLine, true};
    case Refusal::RecordsNoMarker:
        return {cli_texts::RecordsNoMarker, true};
    case Refusal::SearchNoMarker:
        return {cli_texts::SearchNoMarker, false};
    case Refusal::ListEmpty:
        return {cli_texts::ListEmpty, false};
    case Refusal::ListNoMarker:
        return {cli_texts::ListNoMarker, false};
    case Refusal::FieldNoMarker:
    case Refusal::None:
        break;
    }
    return {cli_texts::FieldNoMarker, false};
}

void printRefusal(QueryOutcome::Refusal refusal, const QString &recordsPath)
{
    const RefusalWords words = refusalWords(refusal);
    printError(words.aboutRecords
                   ? text(cli_texts::RefusedWithRecords).arg(text(words.words), native(recordsPath))
                   : text(cli_texts::Refused).arg(text(words.words)));
}

int run(const cli::Arguments &args)
{
    const bool query = args.command == cli::Arguments::Command::Query;
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString recordsPath = args.records.isEmpty()
                                    ? QDir(appDir).filePath(QString::fromUtf16(RecordFileName))
                                    : args.records;
    // Absolute, so the report's picture paths are whatever --out is.
    const QString outDir =
        QDir::cleanPath(QDir(args.out.isEmpty() ? appDir : args.out).absolutePath());

    // The records come first: a missing record file is told before a list is waited for, and
    // once loaded they are all the command uses, whatever happens to the file meanwhile.
    // The file beside the program follows the window's rule (hidden or system: missing); a file
    // named with --records is read whatever its marks, since the user named it.
    const LoadResult loaded =
        args.records.isEmpty() ? LoadRecordFile(appDir) : loadRecordFileAt(recordsPath);
    if (loaded.status == LoadResult::Status::Missing) {
        printError(args.records.isEmpty()
                       ? text(cli_texts::RecordsMissingDefault).arg(native(recordsPath))
                       : text(cli_texts::RecordsMissing).arg(native(recordsPath)));
        return BadInput;
    }
    if (loaded.status == LoadResult::Status::Unreadable) {
        printError(text(cli_texts::RecordsUnreadable).arg(native(recordsPath), loaded.error));
        return BadInput;
    }
    // Read in another encoding than the export's own: the user learns which.
    if (const QString notice = recordEncodingNotice(loaded.encoding); !notice.isEmpty())
        printError(notice);
    const QImage &templ = templatePicture();
    if (templ.isNull()) {
        printError(text(cli_texts::TemplateUnreadable));
        return BadInput;
    }

    QString listText;
    if (args.command == cli::Arguments::Command::Batch) {
        ListText list = readList(args);
        if (!list.ok)
            return BadInput;
        listText = std::move(list.text);
    }

    // From here on an interruption stops the command, which finishes or rolls back what it
    // began; until here it ended a process that had made nothing.
    cli::stopOnInterruption();

    // The batch makes no use of the field beyond its opening test, which the account marker
    // itself passes.
    const QString field = query ? args.text : AccountMarker.toString();
    // The command's opening tests, before anything is made for it.
    if (const QueryOutcome::Refusal refusal =
            query ? queryRefusal(loaded.text, field) : batchRefusal(loaded.text, listText, field);
        refusal != QueryOutcome::Refusal::None) {
        printRefusal(refusal, recordsPath);
        return RefusedOrNotFound;
    }

    // Before anything is made: a report that could not be written would be the batch's work
    // lost, and a folder that cannot be made would fail every picture. A report in the output
    // folder still to be made is looked at once the folder is there.
    const QString reportFolder = QDir::cleanPath(QFileInfo(args.report).absolutePath());
    const bool reportWaitsForOut = !args.report.isEmpty() && !QFileInfo(outDir).isDir() &&
                                   (reportFolder.compare(outDir, Qt::CaseInsensitive) == 0 ||
                                    reportFolder.startsWith(outDir + u'/', Qt::CaseInsensitive));
    const auto reportRefused = [&args] {
        const QString problem = args.report.isEmpty() ? QString() : reportPathProblem(args.report);
        if (!problem.isEmpty())
            printError(problem);
        return !problem.isEmpty();
    };
    if (!reportWaitsForOut && reportRefused())
        return BadInput;
    if (!args.out.isEmpty() && !ensureOutputFolder(outDir))
        return BadInput;
    if (reportWaitsForOut && reportRefused())
        return BadInput;

    cli::ConsoleHost host(field, listText, outDir, cli::stderrIsTerminal());
    QueryOutcome outcome;
    if (query) {
        outcome = Command4_Click(host, loaded.text, templ);
    } else {
        BatchOptions options;
        options.jobs = args.jobs;
        outcome = Command1_Click(host, loaded.text, templ, options);
        const bool ranThrough = outcome.status == QueryOutcome::Status::Written ||
                                outcome.status == QueryOutcome::Status::NotWritten;
        if (args.everyRecord && ranThrough) {
            host.endProgress();
            const QueryOutcome numbered =
                exportEveryRecord(host, loaded.text, templ, outcome.entries, options);
            if (numbered.status == QueryOutcome::Status::ThreadsFailed) {
                outcome.status = numbered.status;
                outcome.error = numbered.error;
            } else if (numbered.notWritten > 0) {
                // Its pictures come after the batch's: a failure of the batch stays the first.
                if (outcome.notWritten == 0)
                    outcome.firstFailure = numbered.firstFailure;
                outcome.notWritten += numbered.notWritten;
                outcome.status = QueryOutcome::Status::NotWritten;
            }
        }
    }
    host.endProgress();

    // A stopped query's scan ends as one that found nothing.
    if (const int interrupted = cli::interruptionStatus();
        interrupted != 0 && (outcome.status == QueryOutcome::Status::Stopped ||
                             outcome.status == QueryOutcome::Status::NotFound)) {
        printOut(query
                     ? text(cli_texts::QueryInterrupted)
                     : text(cli_texts::BatchInterrupted)
                           .arg(QString::number(outcome.found), QString::number(outcome.written)));
        if (outcome.notWritten > 0)
            printError(batchNotWrittenText(outcome));
        return interrupted;
    }

    switch (outcome.status) {
    case QueryOutcome::Status::Refused:
        printRefusal(outcome.refusal, recordsPath);
        return RefusedOrNotFound;
    case QueryOutcome::Status::NotFound:
        printError(text(cli_texts::NotFound).arg(args.text, native(recordsPath)));
        return RefusedOrNotFound;
    case QueryOutcome::Status::ThreadsFailed:
        printError(text(query_texts::ThreadsFailed).arg(outcome.error));
        return NotAllWritten;
    case QueryOutcome::Status::Written:
    case QueryOutcome::Status::NotWritten:
    case QueryOutcome::Status::Stopped:
        break;
    }

    const bool allWritten = outcome.status == QueryOutcome::Status::Written;
    if (query) {
        if (allWritten) {
            printOut(outcome.lastPath);
            if (outcome.records > 1)
                printError(text(cli_texts::QueryMoreRecords).arg(outcome.records));
        } else {
            printError(pictureFailureText(outcome.firstFailure));
        }
    } else {
        // The summary goes to standard output; the counts of the list's entries and what was not
        // saved to standard error.
        printOut(outcome.summary);
        printError(countsText(countEntries(outcome.entries)));
        if (const QString numbered = everyRecordCountsText(outcome.entries); !numbered.isEmpty())
            printError(numbered);
        if (outcome.notWritten > 0)
            printError(batchNotWrittenText(outcome));
        if (const int interrupted = cli::interruptionStatus(); interrupted != 0)
            return interrupted; // the batch ran to its end; the report is not begun
        if (!args.report.isEmpty()) {
            if (const QString failed = saveReport(args.report, outcome.entries);
                !failed.isEmpty()) {
                // Not written, as a picture that is not: the batch's work is done.
                printError(failed);
                return NotAllWritten;
            }
        }
    }
    if (!allWritten)
        return NotAllWritten;
    // A batch that ran through its list and found no record has written nothing: as --help
    // says, that is 1, its summary printed all the same.
    return !query && outcome.found == 0 ? RefusedOrNotFound : AllWritten;
}

// Qt warns at every start when XDG_RUNTIME_DIR is not set (as for root in a container or a cron
// job), which has nothing to do with the job and would stand before its output. Such a run gets a
// private runtime folder of its own (mode 0700, as Qt asks), removed at exit.
std::optional<QTemporaryDir> privateRuntimeDir()
{
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        std::optional<QTemporaryDir> dir(std::in_place);
        if (dir->isValid()) {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
            return dir;
        }
    }
#endif
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    cli::writeQtMessagesToStderr();
    cli::keepRunningPastFileSizeLimit();
    cli::readStdinAsBinary();
    cli::writeOutputAsBinary();
    const std::optional<QTemporaryDir> runtimeDir = privateRuntimeDir();
    // Fonts need a QGuiApplication, and a console tool needs no window system. On Windows the
    // system's own platform opens no window either, and it alone draws with the system's fonts
    // as the window does: there, the offscreen platform finds only fonts in Qt's own folder.
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#else
    // What the windows platform says of windows and their DPI awareness (a system without the
    // newest call warns at every start) concerns a console tool that opens no window not at all.
    QLoggingCategory::setFilterRules(u"qt.qpa.windows=false"_qs);
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"Velmora"_qs);
    // Qt's own reasons (a file that cannot be opened) in the window's words.
    QTranslator qtTexts;
    if (qtTexts.load(QString::fromUtf16(QtTranslationResource)))
        QCoreApplication::installTranslator(&qtTexts);

    const cli::Arguments args = cli::parseArguments(QCoreApplication::arguments().mid(1));
    if (args.command == cli::Arguments::Command::Help) {
        cli::writeStdout(cli::helpText());
        return AllWritten;
    }
    if (args.command == cli::Arguments::Command::Version) {
        printOut(QString::fromLatin1("velmora-cli " VELMORA_VERSION));
        return AllWritten;
    }
    if (!args.error.isEmpty()) {
        printError(text(cli_texts::UsageError).arg(args.error));
        printError(text(cli_texts::SeeHelp));
        return BadInput;
    }
    return run(args);
}
