// The pasted account list: the line-end mapping, the cleaning into entries, the entry test.
#include "fuzz/fuzz_input.h"
#include "queries/account_list.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every second input byte joins the one before it into a code unit, so the text can hold lone
    // CRs, lone LFs and digits in any mix.
    const QString clipboard = velmora::fuzz::utf16Of(data, size);

    const QString mapped = velmora::mapLineEnds(clipboard);
    // Folding CR LF to LF on both sides makes them equal only if the mapping changed nothing but
    // line ends: "a\nb" and "a\r\nb" both compare as "a\nb".
    QString unmapped = mapped;
    unmapped.replace(u"\r\n"_qs, u"\n"_qs);
    QString expected = clipboard;
    expected.replace(u"\r\n"_qs, u"\n"_qs);
    VELMORA_FUZZ_CHECK(unmapped == expected);
    for (qsizetype i = 0; i < mapped.size(); ++i) {
        if (mapped[i] == u'\n')
            VELMORA_FUZZ_CHECK(i > 0 && mapped[i - 1] == u'\r');
    }

    const QStringList entries = velmora::NormalizeAccountList(mapped);
    VELMORA_FUZZ_CHECK(!entries.isEmpty() && entries.last().isEmpty());
    // The entries must keep a final empty one: "'12" is expected to give "12" and "", which join
    // to "12\r\n".
    QString cleaned = mapped + QStringLiteral("\r\n");
    cleaned.remove(u'\'').remove(u' ').remove(u'\t');
    VELMORA_FUZZ_CHECK(entries.join(u"\r\n"_qs) == cleaned);

    // A second statement of the number syntax: "1." and ".5" match, "." does not. Unlike $, \z
    // does not allow a trailing newline.
    static const QRegularExpression number(
        QStringLiteral("\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    for (const QString &entry : entries) {
        VELMORA_FUZZ_CHECK(!entry.contains(u"\r\n"_qs));
        VELMORA_FUZZ_CHECK(velmora::isNumberText(entry) == number.match(entry).hasMatch());
        VELMORA_FUZZ_CHECK(velmora::passesEntryTest(entry) ==
                           (velmora::isNumberText(entry) && entry.contains(u"0308"_qs)));
    }
    return 0;
}
