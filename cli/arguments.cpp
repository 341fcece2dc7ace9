#include "cli/arguments.h"

#include "cli/texts.h"
#include "queries/batch_report.h"

#include <QThread>

#include <algorithm>

namespace velmora::cli {

namespace {

Arguments failed(QString message)
{
    Arguments parsed;
    parsed.error = std::move(message);
    return parsed;
}

} // namespace

Arguments parseArguments(const QStringList &args)
{
    const auto isHelp = [](const QString &arg) { return arg == u"--help" || arg == u"-h"; };
    const auto only = [](Arguments::Command command) {
        Arguments parsed;
        parsed.command = command;
        return parsed;
    };
    const auto help = [&] { return only(Arguments::Command::Help); };
    if (!args.isEmpty() && isHelp(args[0]))
        return help();
    if (!args.isEmpty() && args[0] == u"--version")
        return only(Arguments::Command::Version);
    if (args.isEmpty())
        return failed(text(cli_texts::NoCommand));

    Arguments parsed;
    if (args[0] == u"query")
        parsed.command = Arguments::Command::Query;
    else if (args[0] == u"batch")
        parsed.command = Arguments::Command::Batch;
    else
        return failed(text(cli_texts::UnknownCommand).arg(args[0]));

    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!optionsEnded && isHelp(arg))
            return help();
        if (optionsEnded || !arg.startsWith(u"--")) {
            positional.append(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnded = true;
            continue;
        }
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq < 0 ? arg : arg.first(eq);
        if (name == u"--every-record" && parsed.command == Arguments::Command::Batch) {
            if (eq >= 0)
                return failed(text(cli_texts::OptionTakesNoValue).arg(name));
            parsed.everyRecord = true;
            continue;
        }
        const bool batchOption =
            name == u"--jobs" || name == u"--report" || name == u"--column" || name == u"--sheet";
        if (name != u"--records" && name != u"--out" &&
            !(batchOption && parsed.command == Arguments::Command::Batch))
            return failed(text(cli_texts::UnknownOption).arg(name));
        QString value;
        if (eq >= 0) {
            value = arg.sliced(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return failed(text(cli_texts::OptionWithoutValue).arg(name));
        }
        if (name == u"--jobs") {
            bool ok = false;
            const int jobs = value.toInt(&ok);
            if (!ok || jobs < 1 || jobs > maxJobs()) {
                return failed(
                    text(cli_texts::JobsNotANumber).arg(value, QString::number(maxJobs())));
            }
            parsed.jobs = jobs;
        } else if (value.isEmpty()) {
            return failed(text(cli_texts::OptionValueEmpty).arg(name));
        } else if (name == u"--column") {
            parsed.column = value;
        } else if (name == u"--sheet") {
            parsed.sheet = value;
        } else if (name == u"--records") {
            parsed.records = value;
        } else if (name == u"--report") {
            if (!reportFormatOf(value))
                return failed(text(cli_texts::ReportSuffix).arg(value));
            parsed.report = value;
        } else {
            parsed.out = value;
        }
    }

    if (parsed.command == Arguments::Command::Query) {
        if (positional.isEmpty())
            return failed(text(cli_texts::QueryWithoutText));
        if (positional.size() > 1)
            return failed(text(cli_texts::QueryTextsExtra).arg(positional[1]));
        parsed.text = positional[0];
    } else {
        if (positional.size() > 1)
            return failed(text(cli_texts::BatchListsExtra).arg(positional[1]));
        if (!positional.isEmpty())
            parsed.list = positional[0];
    }
    return parsed;
}

int maxJobs()
{
    // At least one core is counted, so the limit is never below 4; 8 cores give 32.
    return 4 * std::max(1, QThread::idealThreadCount());
}

QString helpText()
{
    return text(cli_texts::Help).arg(maxJobs());
}

} // namespace velmora::cli
