// The window against its engine: the same batch and query run through the real window (Form1, on
// the platform it is started on: xcb under Xvfb, or Windows) and through the commands with a host
// that shows nothing, and velmora-cli's full scan against the system's own decode of the same
// file. Prints each ratio beside its target; exits 1 when one is not met.
//   velmora_bench_window [--no-targets] [--runs N]
//     --no-targets  prints the ratios only, as under Wine
//     --runs N      runs each measurement N times (default 5, 3 for the large batch); medians
#include "assets/assets.h"
#include "bench/bench_data.h"
#include "queries/queries.h"
#include "records/record_text.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using namespace velmora;

constexpr int Entries = 2000;

// The median of runs of one measurement, in seconds.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A host that shows nothing: the engine alone.
class SilentHost final : public QueryHost
{
public:
    SilentHost(QString field, QString list, QString dir)
        : m_field(std::move(field)), m_list(std::move(list)), m_dir(std::move(dir))
    {
    }
    void setTitle(const QString &) override {}
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return m_field; }
    QString listText() const override { return m_list; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_dir; }

private:
    QString m_field, m_list, m_dir;
};

// A folder of its own for each run, with the record file linked in as Velmora.txt, so that every
// run writes new pictures as the first run does.
class RunFolder
{
public:
    explicit RunFolder(const QString &records)
    {
        const QString target = m_dir.filePath(QString::fromUtf16(RecordFileName));
        std::error_code failed;
        std::filesystem::create_hard_link(records.toStdU16String(), target.toStdU16String(),
                                          failed);
        if (failed && !QFile::copy(records, target))
            std::fprintf(stderr, "cannot place the record file in %s\n", qPrintable(m_dir.path()));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Clicks the window's button named name and returns the seconds until the command's work ended:
// the batch's summary title, or the click's return for the query. The message a batch ends with
// is closed as soon as it shows.
double clickAndTime(Form1 &form, const char *name, bool batch)
{
    auto *button = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    QElapsedTimer clock;
    double workEnded = 0;
    const QMetaObject::Connection titles =
        QObject::connect(&form, &QWidget::windowTitleChanged, [&](const QString &title) {
            if (title.startsWith(u"执行完成"))
                workEnded = double(clock.nsecsElapsed()) / 1e9;
        });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->done(QDialog::Accepted);
    });
    closer.start(1);
    clock.start();
    button->click();
    const double returned = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(titles);
    return batch ? workEnded : returned;
}

struct Pair
{
    double window = 0;
    double engine = 0;
};

// One command run runs times through the engine and through the window, alternating, each run in
// a folder of its own. engine runs the command on a host that shows nothing and writes into the
// folder; prepare readies the window (the field, the clipboard) before its button is clicked.
Pair commandTimes(const QString &records, int runs, bool batch,
                  const std::function<void(const QString &folder)> &engine,
                  const std::function<void(Form1 &)> &prepare)
{
    std::vector<double> windowRuns, engineRuns;
    for (int run = 0; run < runs; ++run) {
        {
            RunFolder folder(records);
            QElapsedTimer clock;
            clock.start();
            engine(folder.path());
            engineRuns.push_back(double(clock.nsecsElapsed()) / 1e9);
        }
        {
            RunFolder folder(records);
            Form1 form(folder.path());
            form.show();
            QCoreApplication::processEvents();
            prepare(form);
            windowRuns.push_back(clickAndTime(form, batch ? "Command1" : "Command4", batch));
        }
    }
    return {median(windowRuns), median(engineRuns)};
}

// The batch of Entries entries over a file of lines lines.
Pair batchTimes(const QString &records, qsizetype lines, int runs)
{
    const QString list = bench::accountList(Entries, lines);
    const LoadResult loaded = loadRecordFileAt(records);
    const QImage templ = templatePicture();
    return commandTimes(
        records, runs, true,
        [&](const QString &folder) {
            SilentHost host(QStringLiteral("0308"), list, folder);
            Command1_Click(host, loaded.text, templ);
        },
        [&](Form1 &) { QGuiApplication::clipboard()->setText(list); });
}

// The query for the account on the last line of the file.
Pair queryTimes(const QString &records, int runs)
{
    const LoadResult loaded = loadRecordFileAt(records);
    const QList<QStringView> &lines = loaded.text.lines();
    qsizetype last = lines.size() - 1;
    while (last > 0 && lines[last].isEmpty())
        --last;
    const QString account = lines[last].mid(lines[last].indexOf(u"用户编号：") + 5, 10).toString();
    const QImage templ = templatePicture();
    return commandTimes(
        records, runs, false,
        [&](const QString &folder) {
            SilentHost host(account, {}, folder);
            Command4_Click(host, loaded.text, templ);
        },
        [&](Form1 &form) {
            form.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(account);
        });
}

// The system's decode of the whole file from code page 936 to UTF-16, reading included: iconv
// here, MultiByteToWideChar on Windows.
double systemDecode(const QString &records)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(records);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    std::vector<char16_t> out(size_t(bytes.size()) + 1);
#ifdef Q_OS_WIN
    MultiByteToWideChar(936, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(out.data()), int(out.size()));
#else
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *to = reinterpret_cast<char *>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
#endif
    return double(clock.nsecsElapsed()) / 1e9;
}

// velmora-cli beside this program (as in the Windows folder), else the one of this build.
QString cliProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral("velmora-cli" VELMORA_EXE_SUFFIX));
    return QFileInfo::exists(beside) ? beside : QStringLiteral(VELMORA_CLI_PATH);
}

// velmora-cli's query for an account no line holds: start, load, and a scan of every line.
double cliFullScan(const QString &records)
{
    QTemporaryDir out;
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    cli.start(cliProgram(), {QStringLiteral("query"), QStringLiteral("--records"), records,
                             QStringLiteral("--out"), out.path(), QStringLiteral("0308999999999")});
    cli.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e9;
}

struct Ratio
{
    const char *what;
    double value;
    double target;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool targets = !args.contains(QStringLiteral("--no-targets"));
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt > 0 ? std::max(1, args.value(runsAt + 1).toInt()) : 0;
    const auto runsOr = [runs](int fallback) { return runs > 0 ? runs : fallback; };

    QTemporaryDir files;
    const auto recordFile = [&files](qsizetype lines) {
        const QString path = files.filePath(QStringLiteral("records-%1.txt").arg(lines));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bench::recordFileBytes(lines));
        return path;
    };

    std::vector<Ratio> ratios;
    const QString small = recordFile(32000);
    const Pair smallBatch = batchTimes(small, 32000, runsOr(5));
    ratios.push_back({"window batch / engine, 32,000 lines x 2,000 entries",
                      smallBatch.window / smallBatch.engine, 1.15});
    const QString large = recordFile(1000000);
    const Pair largeBatch = batchTimes(large, 1000000, runsOr(3));
    ratios.push_back({"window batch / engine, 1,000,000 lines x 2,000 entries",
                      largeBatch.window / largeBatch.engine, 1.15});
    const Pair query = queryTimes(large, runsOr(5));
    ratios.push_back(
        {"window query / engine, last of 1,000,000 lines", query.window / query.engine, 1.15});
    std::vector<double> cli, decode;
    for (int run = 0; run < runsOr(5); ++run) {
        decode.push_back(systemDecode(large));
        cli.push_back(cliFullScan(large));
    }
    ratios.push_back({"velmora-cli full-scan query / system decode, 1,000,000 lines",
                      median(cli) / median(decode), 1.2});

    std::printf("\n%-62s %10s   %s\n", "ratio", "measured", "target");
    bool met = true;
    for (const Ratio &ratio : ratios) {
        if (!targets) {
            std::printf("%-62s %9.2fx   (no target)\n", ratio.what, ratio.value);
            continue;
        }
        const bool ok = ratio.value <= ratio.target;
        met = met && ok;
        std::printf("%-62s %9.2fx   <= %.2fx  %s\n", ratio.what, ratio.value, ratio.target,
                    ok ? "met" : "NOT MET");
    }
    std::printf("\n%-62s %10s %10s\n", "seconds (medians)", "window", "engine");
    std::printf("%-62s %10.3f %10.3f\n", "batch, 32,000 lines", smallBatch.window,
                smallBatch.engine);
    std::printf("%-62s %10.3f %10.3f\n", "batch, 1,000,000 lines", largeBatch.window,
                largeBatch.engine);
    std::printf("%-62s %10.3f %10.3f\n", "query, last of 1,000,000 lines", query.window,
                query.engine);
    std::printf("%-62s %10.3f %10.3f\n", "velmora-cli full scan / system decode", median(cli),
                median(decode));
    return met ? 0 : 1;
}
