// A list file read as an .xlsx workbook: the zip, the XML parts, the cells, the bounds. Run with
// a memory limit (scripts/fuzz: -rss_limit_mb=512) and a time limit per input.
#include "fuzz/fuzz_input.h"
#include "lists/list_file.h"
#include "lists/xlsx.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (const std::unique_ptr<velmora::XlsxSheet> sheet =
            velmora::XlsxSheet::open(bytes, {}, error)) {
        qsizetype lastRow = -1;
        qsizetype lastColumn = -1;
        QString scanError;
        sheet->scan(
            [&](qsizetype row, qsizetype column, QStringView cell) {
                // In order, each place once: anything else is damage, refused.
                VELMORA_FUZZ_CHECK(row > lastRow || (row == lastRow && column > lastColumn));
                VELMORA_FUZZ_CHECK(row < 1048576 && column >= 0 && column < 16384);
                VELMORA_FUZZ_CHECK(!cell.isEmpty() && cell.size() <= velmora::MaxCellChars);
                lastRow = row;
                lastColumn = column;
                return true;
            },
            scanError);
    } else {
        VELMORA_FUZZ_CHECK(!error.isEmpty());
    }
    const velmora::ListRead read = velmora::readAccountList(bytes, u"a.xlsx"_qs, {});
    VELMORA_FUZZ_CHECK(read.ok != !read.error.isEmpty());
    VELMORA_FUZZ_CHECK(read.text.size() <= velmora::MaxColumnChars);
    if (read.ok)
        VELMORA_FUZZ_CHECK(!read.text.contains(u'\n') ||
                           read.text.count(u'\n') == read.text.count(u"\r\n"_qs));
    return 0;
}
