// The batch's multi-pattern matcher against the straightforward test of every entry on every line.
// The input is an account list and a record text, parted by the first U+0000.
#include "fuzz/fuzz_input.h"
#include "queries/account_list.h"
#include "queries/entry_matcher.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = velmora::fuzz::utf16Of(data, size);
    const qsizetype cut = input.indexOf(QChar(0));
    if (cut < 0)
        return 0;
    // Digits and the few other characters of number texts make matches likely.
    QString list = input.first(cut);
    for (QChar &c : list) {
        if (c.unicode() > 0x7F)
            c = QChar(u'0' + c.unicode() % 10);
    }
    const QStringList entries = velmora::NormalizeAccountList(list);
    const QString text = input.sliced(cut + 1);

    velmora::EntryMatcher matcher(entries);
    QList<qsizetype> found;
    for (const QStringView line : QStringView(text).split(u"\r\n")) {
        matcher.match(line, found);
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (velmora::passesEntryTest(entries[i]) && line.contains(entries[i]))
                expected.append(i);
        }
        // Not QList's ==: Qt 6.4 hands memcmp a null pointer for an empty list, which UBSan flags.
        VELMORA_FUZZ_CHECK(
            std::equal(found.begin(), found.end(), expected.begin(), expected.end()));
    }
    return 0;
}
