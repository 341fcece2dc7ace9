// A list file read as a table: its encoding, the delimited cells, the account column.
#include "fuzz/fuzz_input.h"
#include "lists/list_file.h"
#include "lists/table.h"

#include <QByteArray>

namespace {

// Every line break of a table's list stands in a CR LF pair, so that line k is row k.
bool onlyPairedBreaks(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            return false;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const velmora::DecodedList decoded = velmora::decodeListText(bytes);
    qsizetype rows = 0;
    qsizetype lastRow = -1;
    velmora::scanDelimitedText(decoded.text, [&](qsizetype row, qsizetype column, QStringView) {
        VELMORA_FUZZ_CHECK(row >= lastRow && column >= 0);
        lastRow = row;
        rows = row + 1;
        return true;
    });
    for (const QString &column : {QString(), QStringLiteral("2"), QStringLiteral("户号")}) {
        const velmora::ListRead read =
            velmora::readAccountList(bytes, u"list.csv"_qs, {column, {}});
        VELMORA_FUZZ_CHECK(read.ok != !read.error.isEmpty());
        if (!read.ok)
            continue;
        VELMORA_FUZZ_CHECK(onlyPairedBreaks(read.text));
        VELMORA_FUZZ_CHECK(read.text.count(u"\r\n"_qs) < std::max<qsizetype>(rows, 1));
    }
    return 0;
}
