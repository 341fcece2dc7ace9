// A list file read as an .xlsx workbook: the zip, the XML parts, the cells, the bounds.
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
        QString scanError;
        sheet->scan(
            [&](qsizetype row, qsizetype column, QStringView cell) {
                VELMORA_FUZZ_CHECK(row >= lastRow && row < 1048576);
                VELMORA_FUZZ_CHECK(column >= 0 && column < 16384 && !cell.isEmpty());
                lastRow = row;
                return true;
            },
            scanError);
    } else {
        VELMORA_FUZZ_CHECK(!error.isEmpty());
    }
    const velmora::ListRead read = velmora::readAccountList(bytes, u"a.xlsx"_qs, {});
    VELMORA_FUZZ_CHECK(read.ok != !read.error.isEmpty());
    if (read.ok)
        VELMORA_FUZZ_CHECK(!read.text.contains(u'\n') ||
                           read.text.count(u'\n') == read.text.count(u"\r\n"_qs));
    return 0;
}
