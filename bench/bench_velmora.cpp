// What the batch spends its time on, each beside the bare operation it is measured against.
#include "assets/assets.h"
#include "bench/bench_data.h"
#include "queries/account_list.h"
#include "queries/batch_matcher.h"
#include "queries/batch_report.h"
#include "queries/every_record.h"
#include "queries/picture_save.h"
#include "queries/queries.h"
#include "queries/report_workbook.h"
#include "workbook/zip_package.h"
#include "records/cp936.h"
#include "records/record_fields.h"
#include "records/record_text.h"
#include "snapshot/jpeg_writer.h"
#include "snapshot/renderer.h"
#include "storage/group_saver.h"
#include "tests/support/files.h"
#include "tests/support/naive_matcher.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <zip.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/inotify.h>
#endif

namespace {

using namespace velmora;

// A record file of the benchmark's size, written once into a temporary folder.
QString recordFile(qsizetype lines, qsizetype linesPerAccount = 1)
{
    static QTemporaryDir dir;
    const QString path =
        dir.filePath(QStringLiteral("records-%1-%2.txt").arg(lines).arg(linesPerAccount));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bench::recordFileBytes(lines, linesPerAccount));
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

// The benchmark's records of lineCount lines saved again in encoding, as Notepad saves them.
QString recordFileIn(qsizetype lineCount, RecordEncoding encoding)
{
    static QTemporaryDir dir;
    const QString path =
        dir.filePath(QStringLiteral("records-%1-%2.txt").arg(lineCount).arg(int(encoding)));
    if (!QFile::exists(path)) {
        QByteArray bytes = bench::recordFileBytes(lineCount);
        if (encoding != RecordEncoding::Cp936)
            bytes = test::recordBytesIn(decodeCp936(bytes), encoding);
        test::writeBytes(path, bytes);
    }
    return path;
}

template <class Work> double secondsTaken(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Decodes bytes in the loader's chunks into one buffer, with decode(chunk, out) -> end.
template <class Decode> qsizetype decodeInChunks(QByteArrayView bytes, Decode &&decode)
{
    std::u16string out(size_t(RecordDecoder::requiredSpace(RecordReadChunk)), u'\0');
    qsizetype units = 0;
    for (qsizetype at = 0; at < bytes.size(); at += RecordReadChunk) {
        const QByteArrayView chunk = bytes.sliced(at, qMin(RecordReadChunk, bytes.size() - at));
        units += decode(chunk, out.data()) - out.data();
    }
    return units;
}

// What choosing the encoding adds to a load: the record decoder, which decides the encoding from
// the bytes as it decodes them, against the one decoder of the file's own encoding, told it, over
// the same chunks of the same bytes in memory; the difference as a share of the whole load of the
// file (read, decode, line rules, line views), in per cent. The check of the account label on the
// text finds it in the first line, so it is left out.
void DetectionShare(benchmark::State &state)
{
    const auto encoding = RecordEncoding(state.range(1));
    const QString path = recordFileIn(state.range(0), encoding);
    const QByteArray bytes = test::fileBytes(path);
    std::vector<double> loads, detecting, told;
    for (auto _ : state) {
        loads.push_back(secondsTaken([&] {
            const LoadResult result = loadRecordFileAt(path);
            if (result.encoding != encoding)
                state.SkipWithError("the load took another encoding");
            benchmark::DoNotOptimize(result.text.lines().size());
        }));
        detecting.push_back(secondsTaken([&] {
            RecordDecoder decoder;
            benchmark::DoNotOptimize(
                decodeInChunks(bytes, [&](QByteArrayView chunk, char16_t *out) {
                    return decoder.decode(chunk, out);
                }));
        }));
        told.push_back(secondsTaken([&] {
            if (encoding == RecordEncoding::Cp936) {
                Cp936Decoder decoder;
                benchmark::DoNotOptimize(
                    decodeInChunks(bytes, [&](QByteArrayView chunk, char16_t *out) {
                        return decoder.decode(chunk, out);
                    }));
                return;
            }
            const bool utf8 = encoding == RecordEncoding::Utf8;
            QStringDecoder decoder(utf8                                  ? QStringDecoder::Utf8
                                   : encoding == RecordEncoding::Utf16Le ? QStringDecoder::Utf16LE
                                                                         : QStringDecoder::Utf16BE,
                                   QStringDecoder::Flag::ConvertInitialBom);
            benchmark::DoNotOptimize(
                decodeInChunks(QByteArrayView(bytes).sliced(utf8 ? 0 : 2),
                               [&](QByteArrayView chunk, char16_t *out) {
                                   return reinterpret_cast<char16_t *>(decoder.appendToBuffer(
                                       reinterpret_cast<QChar *>(out), chunk));
                               }));
        }));
    }
    state.counters["percent"] = 100.0 * (median(detecting) - median(told)) / median(loads);
    state.counters["load_s"] = median(loads);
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
            saver.announce(i, dir.filePath(QStringLiteral("%1.jpg").arg(i))).stage(bytes);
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
    QString listText() const override { return m_clipboard; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_dir.path(); }

private:
    QString m_clipboard;
    QTemporaryDir m_dir;
};

// The pictures a batch left: one for each name written.
qsizetype picturesLeft(const QueryOutcome &outcome)
{
    QSet<QString> paths;
    for (const EntryOutcome &row : outcome.entries) {
        if (row.result == EntryOutcome::Result::Written)
            paths.insert(row.path);
    }
    return paths.size();
}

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
        pictures += picturesLeft(Command1_Click(host, input.records, templatePicture(), options));
    state.counters["pictures"] = double(pictures) / double(state.iterations());
    state.counters["s_per_picture"] = secondsOf(Clock::now() - start) / double(pictures);
}

// When each step of one batch happened, in seconds from the start of the run.
struct Timeline
{
    double loaded = 0;      // the record file read
    double firstTitle = 0;  // threads started and pairs matched: the scan begins
    double scanEnd = 0;     // the last line scanned: every remaining picture is queued
    double firstPlaced = 0; // the first picture renamed into place (its group is durable)
    double lastPlaced = 0;  // the last picture renamed into place
    double batchDone = 0;   // the batch returned
    double done = 0;        // and its report saved, when asked for
};

// A host that notes when the scan begins and ends, writing into a folder of the caller's.
class TimelineHost final : public QueryHost
{
public:
    TimelineHost(QString clipboard, QString dir, Clock::time_point start)
        : m_clipboard(std::move(clipboard)), m_dir(std::move(dir)), m_start(start)
    {
    }
    void setTitle(const QString &) override {}
    void setOuterHeightTwips(int) override {}
    void setButtonEnabled(Button, bool) override {}
    QString fieldText() const override { return QStringLiteral("0308"); }
    QString listText() const override { return m_clipboard; }
    void showCanvas(const QImage &) override {}
    QString outputDirectory() const override { return m_dir; }
    void showProgress(const ScanProgress &progress) override
    {
        if (firstTitle == 0)
            firstTitle = secondsOf(Clock::now() - m_start);
        if (progress.last)
            scanEnd = secondsOf(Clock::now() - m_start);
    }

    double firstTitle = 0;
    double scanEnd = 0;

private:
    QString m_clipboard;
    QString m_dir;
    Clock::time_point m_start;
};

// Notes when files are renamed into a folder (Linux's inotify), from a thread of its own: the
// first and the last such moment, in seconds from start. Elsewhere it notes nothing.
class PlacementWatch
{
public:
    PlacementWatch(const QString &dir, Clock::time_point start)
    {
#ifdef Q_OS_LINUX
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0 ||
            inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_MOVED_TO) < 0)
            return;
        m_thread = std::thread([this, start] {
            alignas(inotify_event) char buffer[64 * 1024];
            while (!m_stop.load()) {
                pollfd fd{m_fd, POLLIN, 0};
                if (poll(&fd, 1, 5) <= 0)
                    continue;
                const double now = secondsOf(Clock::now() - start);
                if (read(m_fd, buffer, sizeof buffer) <= 0)
                    continue;
                if (first == 0)
                    first = now;
                last = now;
            }
        });
#else
        Q_UNUSED(dir);
        Q_UNUSED(start);
#endif
    }
    ~PlacementWatch()
    {
        stop();
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
#ifdef Q_OS_LINUX
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
#endif
    }

    double first = 0;
    double last = 0;

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// One batch on all cores as velmora-cli runs it: the record file loaded, the batch, with
// everyRecord its numbered pictures (--every-record), and, when a report's name is given, the
// report saved under it (a workbook or a CSV, by its suffix). dir is a fresh folder.
Timeline timedBatch(const QString &records, const QString &list, const QString &dir,
                    const QString &report = {}, bool everyRecord = false)
{
    const auto start = Clock::now();
    PlacementWatch watch(dir, start);
    Timeline timeline;
    const LoadResult loaded = loadRecordFileAt(records);
    timeline.loaded = secondsOf(Clock::now() - start);
    TimelineHost host(list, dir, start);
    QueryOutcome outcome = Command1_Click(host, loaded.text, templatePicture());
    if (everyRecord)
        exportEveryRecord(host, loaded.text, templatePicture(), outcome.entries);
    timeline.batchDone = secondsOf(Clock::now() - start);
    if (!report.isEmpty())
        benchmark::DoNotOptimize(saveReport(QDir(dir).filePath(report), outcome.entries));
    timeline.done = secondsOf(Clock::now() - start);
    watch.stop();
    timeline.firstTitle = host.firstTitle;
    timeline.scanEnd = host.scanEnd;
    timeline.firstPlaced = watch.first;
    timeline.lastPlaced = watch.last;
    return timeline;
}

// The pictures the batch leaves: for each name, its last pair's fields, and their bytes.
struct Remaining
{
    std::vector<RecordFields> fields;
    std::vector<QByteArray> pictures;
};

const Remaining &remaining()
{
    static const Remaining all = [] {
        const MatchInput &input = matchInput(32000, 2000);
        const QList<MatchPair> pairs = matchPairs(input.records.lines(), input.entries);
        QHash<QString, qsizetype> last;
        for (qsizetype p = 0; p < pairs.size(); ++p)
            last.insert(input.entries[pairs[p].entry], p);
        const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
        JpegEncoder encoder;
        Remaining made;
        for (const qsizetype p : std::as_const(last)) {
            const QStringView line = input.records.lines()[pairs[p].line];
            made.fields.push_back(shownFields(recordFieldsOf(line)));
            made.pictures.push_back(
                encoder.encode(RenderSnapshot(made.fields.back(), templ), SnapshotQuality));
        }
        return made;
    }();
    return all;
}

const std::vector<QByteArray> &remainingPictures()
{
    return remaining().pictures;
}

// What the cores allow at the moment: render + encode of the remaining pictures on all cores,
// nothing saved. Not part of the floor; it shows where a busy machine's cores, not the disk,
// bound the batch.
double drawingOf(const std::vector<RecordFields> &fields)
{
    const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
    const int threads = QThread::idealThreadCount();
    std::atomic<size_t> next{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            JpegEncoder encoder;
            for (size_t i; (i = next.fetch_add(1)) < fields.size();)
                benchmark::DoNotOptimize(
                    encoder.encode(RenderSnapshot(fields[i], templ), SnapshotQuality).size());
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    return secondsOf(Clock::now() - start);
}

double drawingOfRemaining()
{
    return drawingOf(remaining().fields);
}

// The disk's part of the floor: the pictures' bytes written as temporaries from all cores, then
// synced in parallel, renamed into place, and the folder synced once.
double durableSave(const std::vector<QByteArray> &pictures, const QString &dir)
{
    const int threads = std::max(QThread::idealThreadCount(), 16);
    const auto temporary = [&](size_t i) {
        return QDir(dir).filePath(QStringLiteral(".%1.tmp").arg(i));
    };
    const auto onAllCores = [&](const auto &work) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (size_t i; (i = next.fetch_add(1)) < pictures.size();)
                    work(i);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
    };
    const auto start = Clock::now();
    onAllCores([&](size_t i) {
        QFile file(temporary(i));
        file.open(QIODevice::WriteOnly);
        file.write(pictures[i]);
    });
    onAllCores([&](size_t i) {
        QFile file(temporary(i));
        file.open(QIODevice::ReadWrite);
#ifdef Q_OS_UNIX
        fdatasync(file.handle());
#endif
    });
    for (size_t i = 0; i < pictures.size(); ++i)
        QFile::rename(temporary(i), QDir(dir).filePath(QStringLiteral("%1.jpg").arg(i)));
#ifdef Q_OS_UNIX
    const int folder = open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    fsync(folder);
    close(folder);
#endif
    return secondsOf(Clock::now() - start);
}

double durableSaveOfRemaining(const QString &dir)
{
    return durableSave(remainingPictures(), dir);
}

// The batch of 2,000 entries on all cores beside its floor and beside itself with its report,
// each run in turn, round after round, so that every side meets the same disk: the batch; the
// batch and its report; a list of as many entries that no line contains (start, load and
// matching); the durable save of the remaining pictures' bytes; and, beside the floor, their
// render + encode on all cores. Each run gets a fresh folder.
// Medians over the rounds, in seconds, and the batch's timeline. The report's cost is taken
// within its own run (the run to its end against the batch's part of it), where the disk's moods
// between two runs, far larger than the report, do not reach it; the separate run is shown too.
void BatchFloor(benchmark::State &state)
{
    const qsizetype lines = 32000;
    const QString records = recordFile(lines);
    const QString list = bench::accountList(2000, lines);
    QString nothing = QStringLiteral("用户编号\r\n");
    for (int i = 0; i < 2000; ++i) // 13 digits: longer than any run of digits in the records
        nothing += QStringLiteral("0308%1\r\n").arg(i, 9, 10, QLatin1Char('0'));
    remainingPictures();
    const int rounds = int(state.range(0));
    std::vector<double> batch, report, reportShare, csvShare, matching, saving, drawing;
    std::vector<Timeline> timelines;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            {
                QTemporaryDir dir;
                timelines.push_back(timedBatch(records, list, dir.path()));
                batch.push_back(timelines.back().done);
            }
            {
                QTemporaryDir dir;
                const Timeline withReport =
                    timedBatch(records, list, dir.path(), QStringLiteral("report.xlsx"));
                report.push_back(withReport.done);
                reportShare.push_back(withReport.done / withReport.batchDone);
            }
            {
                QTemporaryDir dir;
                const Timeline withCsv =
                    timedBatch(records, list, dir.path(), QStringLiteral("report.csv"));
                csvShare.push_back(withCsv.done / withCsv.batchDone);
            }
            {
                QTemporaryDir dir;
                matching.push_back(timedBatch(records, nothing, dir.path()).done);
            }
            {
                QTemporaryDir dir;
                saving.push_back(durableSaveOfRemaining(dir.path()));
            }
            drawing.push_back(drawingOfRemaining());
        }
    }
    state.counters["batch_s"] = median(batch);
    state.counters["report_s"] = median(report);
    state.counters["report_ratio"] = median(reportShare);
    state.counters["report_csv_ratio"] = median(csvShare);
    state.counters["matching_s"] = median(matching);
    state.counters["saving_s"] = median(saving);
    state.counters["floor_s"] = median(matching) + median(saving);
    state.counters["drawing_s"] = median(drawing);
    state.counters["pictures"] = double(remainingPictures().size());
    const auto step = [&](double Timeline::*at) {
        std::vector<double> values;
        for (const Timeline &t : timelines)
            values.push_back(t.*at);
        return median(values);
    };
    state.counters["t_loaded_s"] = step(&Timeline::loaded);
    state.counters["t_scan_begins_s"] = step(&Timeline::firstTitle);
    state.counters["t_first_placed_s"] = step(&Timeline::firstPlaced);
    state.counters["t_scan_ends_s"] = step(&Timeline::scanEnd);
    state.counters["t_last_placed_s"] = step(&Timeline::lastPlaced);
}

// The pictures a batch with every record writes on the records and list: each name's last
// pair's, and for each name that several lines contain one for each of them.
Remaining everyRecordPictures(const QString &records, const QString &list)
{
    const RecordText text = loadRecordFileAt(records).text;
    const QStringList entries = NormalizeAccountList(mapLineEnds(list));
    const QList<MatchPair> pairs = matchPairs(text.lines(), entries);
    QHash<QString, QList<qsizetype>> linesOf; // by name: its first entry's lines
    QHash<QString, qsizetype> firstEntry;
    for (const MatchPair &pair : pairs) {
        const QString &name = entries[pair.entry];
        if (!firstEntry.contains(name))
            firstEntry.insert(name, pair.entry);
        if (firstEntry.value(name) == pair.entry)
            linesOf[name].append(pair.line);
    }
    const QImage templ = templatePicture().convertToFormat(QImage::Format_RGB888);
    JpegEncoder encoder;
    Remaining pictures;
    const auto add = [&](qsizetype line) {
        pictures.fields.push_back(shownFields(recordFieldsOf(text.lines()[line])));
        pictures.pictures.push_back(
            encoder.encode(RenderSnapshot(pictures.fields.back(), templ), SnapshotQuality));
    };
    for (const QList<qsizetype> &lines : std::as_const(linesOf)) {
        add(lines.last());
        if (lines.size() > 1) {
            for (const qsizetype line : lines)
                add(line);
        }
    }
    return pictures;
}

// The batch with every record (velmora-cli batch --every-record) of 2,000 entries on 32,000
// lines, each account on range(0) lines, beside its floor: start, load and matching (a list that
// no line contains) plus the durable save of every picture it writes; beside the batch without
// it; and, beside the floor, the render + encode of its pictures on all cores (where they take
// longer than the disk, a busy machine's cores bound the run). Each run in turn, round after
// round, in a fresh folder; medians, in seconds.
void EveryRecordFloor(benchmark::State &state)
{
    const qsizetype lines = 32000;
    const qsizetype perAccount = state.range(0);
    const QString records = recordFile(lines, perAccount);
    const QString list = bench::accountList(2000, lines, perAccount);
    QString nothing = QStringLiteral("用户编号\r\n");
    for (int i = 0; i < 2000; ++i)
        nothing += QStringLiteral("0308%1\r\n").arg(i, 9, 10, QLatin1Char('0'));
    const Remaining pictures = everyRecordPictures(records, list);
    std::vector<double> every, batch, matching, saving, drawing;
    for (auto _ : state) {
        for (int r = 0; r < 5; ++r) {
            {
                QTemporaryDir dir;
                every.push_back(timedBatch(records, list, dir.path(), {}, true).done);
            }
            {
                QTemporaryDir dir;
                batch.push_back(timedBatch(records, list, dir.path()).done);
            }
            {
                QTemporaryDir dir;
                matching.push_back(timedBatch(records, nothing, dir.path()).done);
            }
            {
                QTemporaryDir dir;
                saving.push_back(durableSave(pictures.pictures, dir.path()));
            }
            drawing.push_back(drawingOf(pictures.fields));
        }
    }
    const double floor = median(matching) + median(saving);
    state.counters["every_s"] = median(every);
    state.counters["batch_s"] = median(batch);
    state.counters["matching_s"] = median(matching);
    state.counters["saving_s"] = median(saving);
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = median(every) / floor;
    state.counters["drawing_s"] = median(drawing);
    state.counters["pictures"] = double(pictures.pictures.size());
}

// The rows of a report of entries entries: three in four written, with their pictures below the
// report's folder (in 截图 below dir), the others with no record.
QList<EntryOutcome> reportRows(qsizetype entries, const QString &dir)
{
    const QString pictures = QDir(dir).filePath(QStringLiteral("截图"));
    QList<EntryOutcome> rows;
    rows.reserve(entries);
    for (qsizetype i = 0; i < entries; ++i) {
        EntryOutcome row;
        row.lineNumber = i + 1;
        row.entry = QStringLiteral("0308%1").arg(i, 7, 10, QLatin1Char('0'));
        if (i % 4 == 3) {
            row.result = EntryOutcome::Result::NoRecord;
        } else {
            row.result = EntryOutcome::Result::Written;
            row.lines = 2;
            row.keptLine = 31000 - i % 1000;
            row.path =
                QDir::toNativeSeparators(pictures + u'/' + row.entry + QStringLiteral(".jpg"));
        }
        rows.append(row);
    }
    return rows;
}

// The report of a list of range(1) entries saved, as a workbook (range(0) is 0) or a CSV (1).
void ReportSave(benchmark::State &state)
{
    const bool workbook = state.range(0) == 0;
    QTemporaryDir dir;
    const QList<EntryOutcome> rows = reportRows(state.range(1), dir.path());
    const QString path =
        QDir(dir.path()).filePath(workbook ? QStringLiteral("r.xlsx") : QStringLiteral("r.csv"));
    for (auto _ : state) {
        const QString failed = saveReport(path, rows);
        if (!failed.isEmpty())
            state.SkipWithError(failed.toUtf8().constData());
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}

// The workbook's floor for the rows of ReportSave's workbook of range(0) entries: its own parts,
// unpacked beforehand, deflated in equal pieces on all cores and packed, in memory, as the
// workbook's are; no formatting, no store, no sync.
void WorkbookFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    const QList<EntryOutcome> rows = reportRows(state.range(0), dir.path());
    const QByteArray workbook =
        reportWorkbook(rows, dir.path(), QDateTime::currentDateTime()).bytes;
    std::vector<std::pair<QByteArray, QByteArray>> unpacked; // name, bytes
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(workbook.constData(), zip_uint64_t(workbook.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        unpacked.emplace_back(QByteArray(stat.name), bytes);
    }
    if (archive)
        zip_discard(archive);
    else
        zip_source_free(source);
    if (unpacked.empty()) {
        state.SkipWithError("the workbook could not be unpacked");
        return;
    }
    constexpr qsizetype Piece = 1 << 20;
    std::vector<PackagePart> parts;
    for (const auto &[name, bytes] : unpacked) {
        const QByteArray *data = &bytes;
        parts.push_back(
            {name, (bytes.size() + Piece - 1) / Piece,
             [data](qsizetype i, QByteArray &out) { out = data->mid(i * Piece, Piece); }});
    }
    // As many threads as the workbook's own choice would take for its rows.
    const int threads = int(std::clamp<qsizetype>(state.range(0) / 256 + 1, 1,
                                                  std::max(QThread::idealThreadCount(), 1)));
    qsizetype size = 0;
    for (auto _ : state)
        size = zipPackage(parts, QDateTime::currentDateTime(), threads).bytes.size();
    state.counters["bytes"] = double(size);
}

} // namespace

BENCHMARK(ReportSave)
    ->Args({0, 1048576})
    ->Args({1, 1048576})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReportSave)
    ->Args({1, 2000})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ReportSave)
    ->Args({0, 2000})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(WorkbookFloor)->Arg(2000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WorkbookFloor)->Arg(1048576)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Load)->Repetitions(5)->ReportAggregatesOnly(true)->Arg(32000)->Arg(100000)->Unit(
    benchmark::kMillisecond);
BENCHMARK(DetectionShare)
    ->Args({1000000, int(RecordEncoding::Cp936)})
    ->Args({1000000, int(RecordEncoding::Utf8)})
    ->Args({1000000, int(RecordEncoding::Utf16Le)})
    ->Iterations(5)
    ->Unit(benchmark::kSecond);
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
BENCHMARK(BatchFloor)->Arg(7)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(EveryRecordFloor)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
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
