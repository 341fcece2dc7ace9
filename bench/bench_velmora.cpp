// What the batch spends its time on, each beside the bare operation it is measured against.
#include "assets/assets.h"
#include "bench/bench_data.h"
#include "queries/account_list.h"
#include "queries/batch_matcher.h"
#include "queries/queries.h"
#include "records/cp936.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/group_saver.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "tests/support/naive_matcher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using namespace velmora;

// A record file of the benchmark's size, written once into a temporary folder.
QString recordFile(qsizetype lines)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records-%1.txt").arg(lines));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bench::recordFileBytes(lines));
    }
    return path;
}

void Load(benchmark::State &state)
{
    const QString path = recordFile(state.range(0));
    for (auto _ : state) {
        LoadResult result = loadRecordFileAt(path);
        benchmark::DoNotOptimize(result.text.lines().size());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// The floor for loading: read the whole file at once and decode it with the same table decoder,
// nothing else (no chunks, no line rules, no line views). The decoder is the platform-independent
// one the loader uses, so the ratio measures what the loader adds to reading and decoding.
void ReadDecode(benchmark::State &state)
{
    const QString path = recordFile(state.range(0));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QString text = decodeCp936(file.readAll());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

struct MatchInput
{
    RecordText records;
    QStringList entries;
};

const MatchInput &matchInput(qsizetype lines, qsizetype entries)
{
    static std::map<std::pair<qsizetype, qsizetype>, MatchInput> cache;
    auto [at, fresh] = cache.try_emplace({lines, entries});
    if (fresh) {
        at->second.records = recordTextFromBytes(bench::recordFileBytes(lines));
        at->second.entries = NormalizeAccountList(mapLineEnds(bench::accountList(entries, lines)));
    }
    return at->second;
}

void MatchNaive(benchmark::State &state)
{
    const MatchInput &input = matchInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            test::matchPairsNaive(input.records.lines(), input.entries).size());
}

void MatchFast(benchmark::State &state)
{
    const MatchInput &input = matchInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(matchPairs(input.records.lines(), input.entries).size());
}

RecordFields sampleFields()
{
    const RecordText records = recordTextFromBytes(bench::recordFileBytes(2));
    return recordFieldsOf(records.lines().first());
}

QImage sampleCanvas()
{
    return RenderSnapshot(sampleFields(), templatePicture());
}

// The floor for a save: encode, write a temporary file, sync it, rename it over the old one.
void bareSave(JpegEncoder &encoder, const QImage &canvas, const QString &path)
{
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray bytes = encoder.encode(canvas, SnapshotQuality);
    QFile file(temporary);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.flush();
#ifdef Q_OS_UNIX
    fdatasync(file.handle());
#endif
    file.close();
    std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
}

// The two comparisons that decide a target, each timed in pairs, turn about, so that both sides
// meet the same machine: the ratio is not swayed by what the machine did between two benchmarks.
template <class Ours, class Floor> void timePairs(benchmark::State &state, Ours ours, Floor floor)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, floorTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        ours();
        const auto middle = Clock::now();
        floor();
        floorTime += Clock::now() - middle;
        oursTime += middle - start;
    }
    using Micro = std::chrono::duration<double, std::micro>;
    const auto perPicture = [&](Clock::duration total) {
        return Micro(total).count() / double(state.iterations());
    };
    state.counters["ours_us"] = perPicture(oursTime);
    state.counters["floor_us"] = perPicture(floorTime);
    state.counters["ratio"] = double(oursTime.count()) / double(floorTime.count());
}

void RenderEncodeVsCompress(benchmark::State &state)
{
    const RecordFields fields = sampleFields();
    const QImage canvas = sampleCanvas();
    JpegEncoder encoder;
    tjhandle handle = tjInitCompress();
    const unsigned long capacity = tjBufSize(canvas.width(), canvas.height(), TJSAMP_444);
    unsigned char *buffer = tjAlloc(int(capacity));
    timePairs(
        state,
        [&] {
            const QImage drawn = RenderSnapshot(fields, templatePicture());
            benchmark::DoNotOptimize(encoder.encode(drawn, SnapshotQuality).size());
        },
        [&] {
            unsigned long size = capacity;
            tjCompress2(handle, canvas.constBits(), canvas.width(), int(canvas.bytesPerLine()),
                        canvas.height(), TJPF_RGB, &buffer, &size, TJSAMP_444, SnapshotQuality,
                        TJFLAG_NOREALLOC);
            benchmark::DoNotOptimize(size);
        });
    tjFree(buffer);
    tjDestroy(handle);
}

void SaveVsBareSave(benchmark::State &state)
{
    const QImage canvas = sampleCanvas();
    JpegEncoder encoder;
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("03080012.jpg"));
    const QString bare = dir.filePath(QStringLiteral("03080013.jpg"));
    timePairs(
        state,
        [&] { benchmark::DoNotOptimize(PictureBoxSaveJPG(canvas, ours, SnapshotQuality).ok); },
        [&] { bareSave(encoder, canvas, bare); });
}

// The ceiling for the batch on many cores: the bare saves of 1,200 pictures spread over threads,
// with nothing of the program's own. Each save syncs a file, so the disk bounds how far this
// scales.
void ParallelBareSave(benchmark::State &state)
{
    const QImage canvas = sampleCanvas();
    const int threads = int(state.range(0));
    constexpr int Pictures = 1200;
    for (auto _ : state) {
        QTemporaryDir dir;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                JpegEncoder encoder;
                for (int i = t; i < Pictures; i += threads)
                    bareSave(encoder, canvas, dir.filePath(QStringLiteral("%1.jpg").arg(i)));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
    }
}

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The batch's own pictures: the fields of its first pairs.
const std::vector<RecordFields> &batchFields()
{
    static const std::vector<RecordFields> fields = [] {
        const MatchInput &input = matchInput(32000, 2000);
        std::vector<RecordFields> all;
        for (const MatchPair &pair : matchPairs(input.records.lines(), input.entries)) {
            all.push_back(shownFields(recordFieldsOf(input.records.lines()[pair.line])));
            if (all.size() == 400)
                break;
        }
        return all;
    }();
    return fields;
}

// The floors of the batch's cost per picture, on one core, over the batch's own pictures:
// render + encode, and the bare write of the bytes into a new file, with no sync.
void PictureFloors(benchmark::State &state)
{
    const std::vector<RecordFields> &fields = batchFields();
    const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
    JpegEncoder encoder;
    QTemporaryDir dir;
    Clock::duration drawing{}, writing{};
    size_t next = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray bytes =
            encoder.encode(RenderSnapshot(fields[next % fields.size()], templ), SnapshotQuality);
        const auto middle = Clock::now();
        QFile file(dir.filePath(QStringLiteral("%1.jpg").arg(next++)));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        writing += Clock::now() - middle;
        drawing += middle - start;
    }
    const double n = double(state.iterations());
    state.counters["render_encode_s"] = secondsOf(drawing) / n;
    state.counters["render_encode_write_s"] = secondsOf(drawing + writing) / n;
}

// The ceiling for the batch on many cores with nothing saved: render + encode of the batch's own
// pictures spread over threads. It shows what the cores (and what else runs on them) allow.
void ParallelRenderEncode(benchmark::State &state)
{
    const std::vector<RecordFields> &fields = batchFields();
    const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
    const int threads = int(state.range(0));
    constexpr int Pictures = 1200;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                JpegEncoder encoder;
                for (int i = t; i < Pictures; i += threads)
                    benchmark::DoNotOptimize(
                        encoder
                            .encode(RenderSnapshot(fields[size_t(i) % fields.size()], templ),
                                    SnapshotQuality)
                            .size());
            });
        }
        for (std::thread &worker : workers)
            worker.join();
    }
}

// What drawing the text costs: a picture rendered from the batch's own fields against the bare
// copy of the template that every picture starts from.
void RenderVsCopy(benchmark::State &state)
{
    const std::vector<RecordFields> &fields = batchFields();
    const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
    size_t next = 0;
    timePairs(
        state,
        [&] {
            benchmark::DoNotOptimize(RenderSnapshot(fields[next++ % fields.size()], templ).bits());
        },
        [&] { benchmark::DoNotOptimize(templ.copy().bits()); });
}

// The disk's floor for the batch's saves: 1,024 pictures saved through the group saver, nothing
// rendered. Groups made durable by parallel fdatasync of each file (0) or by one syncfs (1).
void GroupSync(benchmark::State &state)
{
    const QByteArray bytes = encodeJpeg(sampleCanvas(), SnapshotQuality);
    const auto sync =
        state.range(0) == 0 ? GroupSaver::Sync::FileData : GroupSaver::Sync::FileSystem;
    constexpr int Pictures = 1024;
    for (auto _ : state) {
        QTemporaryDir dir;
        GroupSaver saver([](const GroupSaver::Result &) {}, sync);
        for (int i = 0; i < Pictures; ++i)
            saver.stage(saver.announce(i, dir.filePath(QStringLiteral("%1.jpg").arg(i))), bytes);
        saver.flush();
    }
    state.counters["s_per_picture"] =
        benchmark::Counter(double(Pictures) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A host that shows nothing and writes into a temporary folder.
class BenchHost final : public QueryHost
{
public:
    explicit BenchHost(QString clipboard) : m_clipboard(std::move(clipboard)) {}
    void setTitle(const QString &) override {}
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return QStringLiteral("0308"); }
    QString clipboardText() const override { return m_clipboard; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_dir.path(); }

private:
    QString m_clipboard;
    QTemporaryDir m_dir;
};

void Batch(benchmark::State &state)
{
    const qsizetype lines = 32000;
    const MatchInput &input = matchInput(lines, 2000);
    BenchHost host(bench::accountList(2000, lines));
    BatchOptions options;
    options.jobs = int(state.range(0));
    qsizetype pictures = 0;
    const auto start = Clock::now();
    for (auto _ : state)
        pictures += Command1_Click(host, input.records, templatePicture(), options).found;
    state.counters["pictures"] = double(pictures) / double(state.iterations());
    state.counters["s_per_picture"] = secondsOf(Clock::now() - start) / double(pictures);
}

} // namespace

BENCHMARK(Load)->Repetitions(5)->ReportAggregatesOnly(true)->Arg(32000)->Arg(100000)->Unit(
    benchmark::kMillisecond);
BENCHMARK(ReadDecode)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Arg(32000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MatchNaive)
    ->ArgsProduct({{1000, 10000, 32000, 100000}, {100, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MatchFast)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ArgsProduct({{1000, 10000, 32000, 100000}, {100, 2000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RenderEncodeVsCompress)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderVsCopy)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveVsBareSave)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PictureFloors)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(GroupSync)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParallelRenderEncode)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ParallelBareSave)
    ->Arg(1)
    ->Arg(QThread::idealThreadCount())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(Batch)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(QThread::idealThreadCount())
    ->Arg(2 * QThread::idealThreadCount())
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
