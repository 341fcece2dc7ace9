// Runs the benchmarks, then prints each measured ratio beside its target.
#include <QGuiApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cstdio>
#include <map>
#include <string>

namespace {

bool stdoutIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDOUT_FILENO) != 0;
#else
    return false;
#endif
}

// "Save/repeats:5" is known as "Save".
std::string withoutRepeats(std::string name)
{
    const auto at = name.find("/repeats:");
    if (at != std::string::npos) {
        const auto end = name.find('/', at + 1);
        name.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return name;
}

// Keeps every benchmark's time per iteration in seconds, and its counters: the median of its
// repetitions where it has them.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Colours only for a person at a terminal, not in a log.
    RatioReporter() : ConsoleReporter(stdoutIsTerminal() ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const double value =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // A repeated benchmark is known by its median, a single run by its one time.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[withoutRepeats(run.run_name.str())] = value;
                keepCounters(withoutRepeats(run.run_name.str()), run, true);
            } else if (run.run_type == Run::RT_Iteration) {
                seconds.try_emplace(withoutRepeats(run.benchmark_name()), value);
                keepCounters(withoutRepeats(run.benchmark_name()), run, false);
            }
        }
    }

    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;

private:
    void keepCounters(const std::string &name, const Run &run, bool median)
    {
        for (const auto &[key, counter] : run.counters) {
            if (median)
                counters[name][key] = counter.value;
            else
                counters[name].try_emplace(key, counter.value);
        }
    }
};

// A measured value: a benchmark's time per iteration in seconds, or one of its counters, divided
// by divisor.
struct Quantity
{
    std::string run;
    std::string counter; // empty: the time
    double divisor = 1.0;
};

struct Ratio
{
    std::string what;
    Quantity numerator, denominator; // no denominator run: the numerator alone is the ratio
    double target;                   // 0: none
    bool atMost;     // true: the ratio must stay at or below target; false: at or above
    char unit = 'x'; // 's': seconds, not a ratio
};

Quantity time(std::string run)
{
    return {std::move(run), {}, 1.0};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int cores = QThread::idealThreadCount();
    const std::string one = "Batch/1/iterations:1/real_time";
    const std::string all = "Batch/" + std::to_string(cores) + "/iterations:1/real_time";
    std::vector<Ratio> ratios = {
        {"load, 32,000 lines / read + decode", time("Load/32000"), time("ReadDecode/32000"), 2.0,
         true},
        {"load, 100,000 lines / read + decode", time("Load/100000"), time("ReadDecode/100000"), 2.0,
         true},
        // What choosing the encoding adds to the load, in per cent of it.
        {"load, 1,000,000 lines, GBK: the encoding's choice",
         {"DetectionShare/1000000/0/iterations:5", "percent"},
         {},
         5.0,
         true,
         '%'},
        {"  the same, UTF-8",
         {"DetectionShare/1000000/1/iterations:5", "percent"},
         {},
         5.0,
         true,
         '%'},
        {"  the same, UTF-16 LE",
         {"DetectionShare/1000000/3/iterations:5", "percent"},
         {},
         5.0,
         true,
         '%'},
        {"render + encode / TurboJPEG compress",
         {"RenderEncodeVsCompress", "ratio"},
         {},
         1.5,
         true},
        {"save / write + sync + rename", {"SaveVsBareSave", "ratio"}, {}, 1.2, true},
    };
    for (const char *lines : {"1000", "10000", "32000", "100000"}) {
        for (const char *entries : {"100", "2000"}) {
            const std::string args = std::string(lines) + "/" + entries;
            const bool targeted = args == "32000/2000";
            ratios.push_back({"match " + std::string(lines) + " lines x " + entries +
                                  " entries: loop / automaton",
                              time("MatchNaive/" + args + "/iterations:1"),
                              time("MatchFast/" + args), targeted ? 50.0 : 0.0, false});
        }
    }
    // The disk, not the cores, bounds the batch: one core against all is shown, not targeted.
    ratios.push_back(
        {"batch of 2,000 entries: 1 core / all cores", time(one), time(all), 0.0, false});
    const std::string floor = "BatchFloor/7/iterations:1/real_time";
    ratios.push_back(
        {"batch, all cores, with its report / without", {floor, "report_ratio"}, {}, 1.02, true});
    ratios.push_back({"  the same, its report a CSV", {floor, "report_csv_ratio"}, {}, 1.02, true});
    ratios.push_back(
        {"  the same, as two separate runs", {floor, "report_s"}, {floor, "batch_s"}, 0.0, true});
    // Where the workbook's share goes: its own bytes deflated and packed alone, against the batch
    // (the share the report may take is 0.02) and against the report.
    ratios.push_back({"  the workbook's bytes deflated alone / the batch (its share: 0.02)",
                      time("WorkbookFloor/2000/iterations:20/real_time"),
                      {floor, "batch_s"},
                      0.0,
                      true});
    ratios.push_back({"report of 2,000 entries, .xlsx / its bytes deflated alone",
                      time("ReportSave/0/2000/iterations:20/real_time"),
                      time("WorkbookFloor/2000/iterations:20/real_time"), 0.0, true});
    ratios.push_back({"report of 2,000 entries, .csv / .xlsx",
                      time("ReportSave/1/2000/iterations:20/real_time"),
                      time("ReportSave/0/2000/iterations:20/real_time"), 0.0, true});
    // Seconds, not a ratio: the report of the longest list a sheet takes.
    const std::string longestWorkbook = "ReportSave/0/1048576/iterations:3/real_time";
    const std::string longestFloor = "WorkbookFloor/1048576/iterations:3/real_time";
    ratios.push_back(
        {"report of 1,048,576 entries, .xlsx", time(longestWorkbook), {}, 1.0, true, 's'});
    ratios.push_back({"  its bytes deflated alone", time(longestFloor), {}, 0.0, true, 's'});
    ratios.push_back({"  .xlsx / its bytes deflated alone", time(longestWorkbook),
                      time(longestFloor), 0.0, true});
    ratios.push_back({"report of 1,048,576 entries, .csv",
                      time("ReportSave/1/1048576/iterations:3/real_time"),
                      {},
                      1.0,
                      true,
                      's'});
    ratios.push_back({"batch, all cores / its floor (matching + durable save)",
                      {floor, "batch_s"},
                      {floor, "floor_s"},
                      1.25,
                      true});
    for (const char *perAccount : {"1", "3"}) {
        const std::string every =
            "EveryRecordFloor/" + std::string(perAccount) + "/iterations:1/real_time";
        ratios.push_back({"batch --every-record, " + std::string(perAccount) +
                              " lines an account / its floor (matching + durable save)",
                          {every, "ratio"},
                          {},
                          1.25,
                          true});
        // Shown, not targeted: above 1, the machine's cores, not the disk, bound the run.
        ratios.push_back({"  its pictures' render + encode on all cores / its floor",
                          {every, "drawing_s"},
                          {every, "floor_s"},
                          0.0,
                          true});
    }
    ratios.push_back({"batch, 1 core, a picture / (render + encode + bare write)",
                      {one, "s_per_picture"},
                      {"PictureFloors", "render_encode_write_s"},
                      1.3,
                      true});
    // Shown, not targeted: every picture counts only once it is durable, so on all cores the
    // disk bounds a picture, not the cores; the floor above is the batch's target.
    ratios.push_back({"batch, all cores, a picture / ((render + encode) / cores)",
                      {all, "s_per_picture"},
                      {"PictureFloors", "render_encode_s", double(cores)},
                      0.0,
                      true});
    // What the cores allow: render + encode alone on 1 and on all cores.
    ratios.push_back(
        {"  ceiling, render + encode: 1 core / all cores",
         time("ParallelRenderEncode/1/iterations:1/real_time"),
         time("ParallelRenderEncode/" + std::to_string(cores) + "/iterations:1/real_time"), 0.0,
         false});
    // What the disk allows: bare encode + write + sync + rename on 1 and on all cores.
    ratios.push_back({"  ceiling, bare saves: 1 core / all cores",
                      time("ParallelBareSave/1/iterations:1/real_time"),
                      time("ParallelBareSave/" + std::to_string(cores) + "/iterations:1/real_time"),
                      0.0, false});
    ratios.push_back({"  batch, all cores, a picture / the disk's group save of one",
                      {all, "s_per_picture"},
                      {"GroupSync/0/iterations:3/real_time", "s_per_picture"},
                      0.0,
                      true});
    ratios.push_back({"  group sync: syncfs / parallel fdatasync",
                      time("GroupSync/1/iterations:3/real_time"),
                      time("GroupSync/0/iterations:3/real_time"), 0.0, true});

    const auto valueOf = [&reporter](const Quantity &quantity) {
        double value = 0.0;
        if (quantity.counter.empty()) {
            if (const auto t = reporter.seconds.find(quantity.run); t != reporter.seconds.end())
                value = t->second;
        } else if (const auto c = reporter.counters.find(quantity.run);
                   c != reporter.counters.end()) {
            if (const auto v = c->second.find(quantity.counter); v != c->second.end())
                value = v->second;
        }
        return value / quantity.divisor;
    };

    std::printf("\n%-56s %10s   %s\n", "ratio", "measured", "target");
    bool met = true;
    for (const Ratio &ratio : ratios) {
        const std::string &what = ratio.what;
        double value = valueOf(ratio.numerator);
        if (!ratio.denominator.run.empty()) {
            const double denominator = valueOf(ratio.denominator);
            value = denominator > 0.0 ? value / denominator : 0.0;
        }
        if (value == 0.0) {
            std::printf("%-56s %10s\n", what.c_str(), "not run");
            continue;
        }
        if (ratio.target == 0.0) {
            std::printf("%-56s %9.2f%c   (no target)\n", what.c_str(), value, ratio.unit);
            continue;
        }
        const bool ok = ratio.atMost ? value <= ratio.target : value >= ratio.target;
        met = met && ok;
        std::printf("%-56s %9.2f%c   %s %.2f%c  %s\n", what.c_str(), value, ratio.unit,
                    ratio.atMost ? "<=" : ">=", ratio.target, ratio.unit, ok ? "met" : "NOT MET");
    }
    std::printf("(%d cores)\n", cores);

    // Where the batch on all cores spends its time, medians in seconds from the start of a run.
    const std::pair<const char *, const char *> figures[] = {
        {"floor: start + load + matching (nothing matches)", "matching_s"},
        {"floor: durable save of the remaining pictures", "saving_s"},
        {"floor", "floor_s"},
        {"beside it: render + encode of those pictures, all cores", "drawing_s"},
        {"batch", "batch_s"},
        {"batch with its report (a separate run)", "report_s"},
        {"  record file loaded", "t_loaded_s"},
        {"  scan begins (threads started, pairs matched)", "t_scan_begins_s"},
        {"  first picture in place (first group durable)", "t_first_placed_s"},
        {"  scan ends (every picture queued)", "t_scan_ends_s"},
        {"  last picture in place", "t_last_placed_s"},
    };
    if (reporter.counters.count(floor)) {
        std::printf("\n%-56s %10s\n", "batch of 2,000 entries on all cores", "seconds");
        for (const auto &[what, counter] : figures)
            std::printf("%-56s %10.3f\n", what, valueOf({floor, counter, 1.0}));
        std::printf("%-56s %10.0f\n", "pictures left", valueOf({floor, "pictures", 1.0}));
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
