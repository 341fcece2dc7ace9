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

// Keeps every benchmark's time per iteration in seconds: the median of its repetitions where it
// has them.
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
                if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end())
                    paired[withoutRepeats(run.run_name.str())] = ratio->second.value;
            } else if (run.run_type == Run::RT_Iteration)
                seconds.try_emplace(withoutRepeats(run.benchmark_name()), value);
        }
    }

    std::map<std::string, double> seconds;
    std::map<std::string, double> paired; // ratios measured turn about within one benchmark
};

struct Ratio
{
    std::string what;
    std::string numerator, denominator; // no denominator: the numerator's own paired ratio
    double target;
    bool atMost; // true: the ratio must stay at or below target; false: at or above
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int cores = QThread::idealThreadCount();
    const std::string all = "Batch/" + std::to_string(cores) + "/iterations:1/real_time";
    std::vector<Ratio> ratios = {
        {"load, 32,000 lines / read + decode", "Load/32000", "ReadDecode/32000", 2.0, true},
        {"load, 100,000 lines / read + decode", "Load/100000", "ReadDecode/100000", 2.0, true},
        {"render + encode / TurboJPEG compress", "RenderEncodeVsCompress", "", 1.5, true},
        {"save / write + sync + rename", "SaveVsBareSave", "", 1.2, true},
    };
    for (const char *lines : {"1000", "10000", "32000", "100000"}) {
        for (const char *entries : {"100", "2000"}) {
            const std::string args = std::string(lines) + "/" + entries;
            const bool targeted = args == "32000/2000";
            ratios.push_back({"match " + std::string(lines) + " lines x " + entries +
                                  " entries: loop / automaton",
                              "MatchNaive/" + args + "/iterations:1", "MatchFast/" + args,
                              targeted ? 50.0 : 0.0, false});
        }
    }
    ratios.push_back({"batch of 2,000 entries: 1 core / all cores",
                      "Batch/1/iterations:1/real_time", all, 0.7 * cores, false});
    // What the disk allows: bare encode + write + sync + rename on 1 and on all cores.
    ratios.push_back(
        {"  ceiling, bare saves: 1 core / all cores", "ParallelBareSave/1/iterations:1/real_time",
         "ParallelBareSave/" + std::to_string(cores) + "/iterations:1/real_time", 0.0, false});

    std::printf("\n%-56s %10s   %s\n", "ratio", "measured", "target");
    bool met = true;
    for (const Ratio &ratio : ratios) {
        const std::string &what = ratio.what;
        double value = 0.0;
        if (ratio.denominator.empty()) {
            const auto p = reporter.paired.find(ratio.numerator);
            value = p == reporter.paired.end() ? 0.0 : p->second;
        } else {
            const auto n = reporter.seconds.find(ratio.numerator);
            const auto d = reporter.seconds.find(ratio.denominator);
            if (n != reporter.seconds.end() && d != reporter.seconds.end())
                value = n->second / d->second;
        }
        if (value == 0.0) {
            std::printf("%-56s %10s\n", what.c_str(), "not run");
            continue;
        }
        if (ratio.target == 0.0) {
            std::printf("%-56s %9.2fx   (no target)\n", what.c_str(), value);
            continue;
        }
        const bool ok = ratio.atMost ? value <= ratio.target : value >= ratio.target;
        met = met && ok;
        std::printf("%-56s %9.2fx   %s %.2fx  %s\n", what.c_str(), value,
                    ratio.atMost ? "<=" : ">=", ratio.target, ok ? "met" : "NOT MET");
    }
    std::printf("(%d cores)\n", cores);
    benchmark::Shutdown();
    return met ? 0 : 1;
}
