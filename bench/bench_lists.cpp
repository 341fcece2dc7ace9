// The list reader: memory per character of the text it gives, and time, for a large .txt list, a
// sheet at Excel's last row as LibreOffice saves it, a table of 40 million empty shared strings,
// and each hostile and odd workbook of the tests.
#include "lists/list_file.h"
#include "tests/support/peak_memory.h"
#include "tests/support/workbooks.h"

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

// Reads bytes as a list once per iteration; counters: the text's characters, the peak memory the
// reading took above what was resident before it, and that per character.
void readMeasured(benchmark::State &state, const QByteArray &bytes, const QString &fileName,
                  const XlsxLimits &limits = {})
{
    qint64 grown = -1;
    qsizetype chars = 0;
    for (auto _ : state) {
        const bool measured = test::PeakMemoryMeasurable && test::resetPeakMemory();
        const qint64 before = test::residentMemory();
        const ListRead read = readAccountList(bytes, fileName, {}, limits);
        if (measured)
            grown = std::max(grown, test::peakMemory() - before);
        chars = read.text.size();
        benchmark::DoNotOptimize(read.text.constData());
    }
    state.counters["chars"] = double(chars);
    state.counters["peak_MB"] = double(grown) / (1024 * 1024);
    state.counters["bytes_per_char"] = chars > 0 ? double(grown) / double(chars) : 0.0;
}

void ListText10MB(benchmark::State &state)
{
    QByteArray list;
    list.reserve(10 * 1000 * 1000 + 16);
    for (int i = 0; list.size() < 10 * 1000 * 1000; ++i)
        list += "0308" + QByteArray::number(100000 + i % 900000) + "\r\n";
    readMeasured(state, list, u"list.txt"_qs);
}

// 1,048,576 rows of one shared string each, rows written as LibreOffice writes them.
QByteArray millionRowWorkbook()
{
    constexpr int Rows = 1048576;
    QByteArray sheet;
    sheet.reserve(qsizetype(Rows) * 200);
    QByteArray strings = "<si><t>户号</t></si>";
    strings.reserve(qsizetype(Rows) * 24);
    for (int r = 1; r <= Rows; ++r) {
        sheet +=
            test::libreOfficeRow(r, "<c r=\"A" + QByteArray::number(r) + "\" s=\"0\" t=\"s\"><v>" +
                                        QByteArray::number(r - 1) + "</v></c>");
        if (r > 1)
            strings += "<si><t>0308" + QByteArray::number(1000000 + r) + "</t></si>";
    }
    return test::zipOf(test::workbookParts(sheet, strings));
}

void ListMillionRows(benchmark::State &state)
{
    static const QByteArray workbook = millionRowWorkbook();
    state.counters["file_MB"] = double(workbook.size()) / (1024 * 1024);
    readMeasured(state, workbook, u"big.xlsx"_qs);
}

void ListEmptySharedStrings(benchmark::State &state)
{
    static const QByteArray workbook = [] {
        return test::zipOf(
            test::workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                QByteArray("<si/>").repeated(40 * 1000 * 1000)));
    }();
    state.counters["file_MB"] = double(workbook.size()) / (1024 * 1024);
    // libzip packs them far tighter than the 2.4 MB file they stand for, which the bound on the
    // packing ratio would refuse at once: here only the bound on unpacked bytes holds.
    XlsxLimits limits;
    limits.maxRatio = qint64(1) << 20;
    readMeasured(state, workbook, u"a.xlsx"_qs, limits);
}

void ListOdd(benchmark::State &state)
{
    static const QList<test::OddList> lists = test::oddLists();
    const test::OddList &list = lists[state.range(0)];
    state.SetLabel(list.name);
    readMeasured(state, list.bytes, list.fileName);
}

} // namespace

BENCHMARK(ListText10MB)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ListMillionRows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ListEmptySharedStrings)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ListOdd)
    ->Apply([](benchmark::internal::Benchmark *b) {
        b->DenseRange(0, int(velmora::test::oddLists().size()) - 1);
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
