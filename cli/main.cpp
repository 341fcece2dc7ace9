// velmora-cli: the single-account query and the batch export from the console.
#include "assets/assets.h"
#include "cli/arguments.h"
#include "cli/console_host.h"
#include "cli/terminal.h"
#include "queries/queries.h"
#include "queries/texts.h"
#include "records/record_fields.h"
#include "records/record_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringDecoder>

namespace {

using namespace velmora;

// The exit statuses scripts rely on.
enum Exit {
    AllWritten = 0,
    RefusedOrNotFound = 1,
    BadInput = 2, // usage, or a record file or list that is missing or cannot be read
    NotAllWritten = 3,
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

// One message, one line.
void printError(const QString &message)
{
    cli::writeStderr((visibleControls(message) + u'\n').toUtf8());
}

void printOut(const QString &text)
{
    cli::writeStdout((text + u'\n').toUtf8());
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct ListRead
{
    bool ok = false;
    QString text;
};

// The account list as UTF-8, a leading BOM skipped; from standard input for "-" or no name.
ListRead readList(const QString &name)
{
    QByteArray bytes;
    if (name.isEmpty() || name == u"-") {
        QString error;
        std::optional<QByteArray> read = cli::readStdin(error);
        if (!read) {
            printError(u"用户编号列表无法读取：%1：%2"_qs.arg(u"标准输入"_qs, error));
            return {};
        }
        bytes = std::move(*read);
    } else {
        QFile file(name);
        if (!QFileInfo(name).isFile()) {
            printError(u"找不到用户编号列表文件：%1"_qs.arg(native(name)));
            return {};
        }
        if (!file.open(QIODevice::ReadOnly)) {
            printError(u"用户编号列表无法读取：%1：%2"_qs.arg(native(name), file.errorString()));
            return {};
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            printError(u"用户编号列表无法读取：%1：%2"_qs.arg(native(name), file.errorString()));
            return {};
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return {true, text};
}

bool isRecordsReason(const QString &reason)
{
    return reason == QStringView(texts::RecordsEmpty) ||
           reason == QStringView(texts::RecordsOneLine) ||
           reason == QStringView(texts::RecordsNoMarker);
}

int run(const cli::Arguments &args)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString recordsPath = args.records.isEmpty()
                                    ? QDir(appDir).filePath(QString::fromUtf16(RecordFileName))
                                    : args.records;
    const QString outDir = args.out.isEmpty() ? appDir : args.out;

    // The records come first: a missing record file is told before a list is waited for, and
    // once loaded they are all the command uses, whatever happens to the file meanwhile.
    // The file beside the program follows the window's rule (hidden or system: missing); a file
    // named with --records is read whatever its marks, since the user named it.
    const LoadResult loaded =
        args.records.isEmpty() ? LoadRecordFile(appDir) : loadRecordFileAt(recordsPath);
    if (loaded.status == LoadResult::Status::Missing) {
        printError(args.records.isEmpty()
                       ? u"找不到记录文件：%1（可用 --records 指定）"_qs.arg(native(recordsPath))
                       : u"找不到记录文件：%1"_qs.arg(native(recordsPath)));
        return BadInput;
    }
    if (loaded.status == LoadResult::Status::Unreadable) {
        printError(u"记录文件无法读取：%1：%2"_qs.arg(native(recordsPath), loaded.error));
        return BadInput;
    }
    const QImage &templ = templatePicture();
    if (templ.isNull()) {
        printError(u"程序内的模板图片无法读取。"_qs);
        return BadInput;
    }

    QString listText;
    if (args.command == cli::Arguments::Command::Batch) {
        ListRead list = readList(args.list);
        if (!list.ok)
            return BadInput;
        listText = std::move(list.text);
    }

    const bool query = args.command == cli::Arguments::Command::Query;
    // The batch makes no use of the field beyond its opening test, which the account marker
    // itself passes.
    cli::ConsoleHost host(query ? args.text : AccountMarker.toString(), listText, outDir,
                          loaded.text.lines().size(), cli::stderrIsTerminal());
    QueryOutcome outcome;
    if (query) {
        outcome = Command4_Click(host, loaded.text, templ);
    } else {
        BatchOptions options;
        options.jobs = args.jobs;
        outcome = Command1_Click(host, loaded.text, templ, options);
    }
    host.endProgress();

    switch (outcome.status) {
    case QueryOutcome::Status::Refused:
        printError(isRecordsReason(outcome.reason)
                       ? u"未执行：%1（记录文件：%2）。"_qs.arg(outcome.reason, native(recordsPath))
                       : u"未执行：%1。"_qs.arg(outcome.reason));
        return RefusedOrNotFound;
    case QueryOutcome::Status::NotFound:
        printError(
            u"没有找到包含“%1”的记录（记录文件：%2）。"_qs.arg(args.text, native(recordsPath)));
        return RefusedOrNotFound;
    case QueryOutcome::Status::Written:
    case QueryOutcome::Status::NotWritten:
        break;
    }

    if (query) {
        for (const QString &message : host.messages())
            printError(message);
        if (outcome.status == QueryOutcome::Status::Written)
            printOut(outcome.lastPath);
    } else {
        // The closing message is the summary, then what was not saved: the summary goes to
        // standard output, the rest is an error.
        const QString &summary = host.title();
        printOut(summary);
        for (const QString &message : host.messages()) {
            QString rest = message.startsWith(summary) ? message.sliced(summary.size()) : message;
            if (rest.startsWith(u'\n'))
                rest.remove(0, 1);
            if (!rest.isEmpty())
                printError(rest);
        }
    }
    return outcome.status == QueryOutcome::Status::Written ? AllWritten : NotAllWritten;
}

} // namespace

int main(int argc, char *argv[])
{
    cli::keepRunningPastFileSizeLimit();
    cli::readStdinAsBinary();
    cli::writeOutputAsBinary();
    // Restores the console's code page on every return below.
    const cli::Utf8Console utf8Console;
    // Fonts need a QGuiApplication, and a console tool needs no window system. On Windows the
    // system's own platform opens no window either, and it alone draws with the system's fonts
    // as the window does: there, the offscreen platform finds only fonts in Qt's own folder.
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"Velmora"_qs);

    const cli::Arguments args = cli::parseArguments(QCoreApplication::arguments().mid(1));
    if (args.command == cli::Arguments::Command::Help) {
        cli::writeStdout(cli::helpText().toUtf8());
        return AllWritten;
    }
    if (!args.error.isEmpty()) {
        printError(u"velmora-cli：%1"_qs.arg(args.error));
        printError(u"用 velmora-cli --help 查看用法。"_qs);
        return BadInput;
    }
    return run(args);
}
