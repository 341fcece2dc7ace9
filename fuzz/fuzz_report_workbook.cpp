// The report's workbook of any text: a zip that libzip reads with every CRC right, every part
// well-formed XML, and the text read back from its cell (through the shared strings) as it was
// given once the format's _xHHHH_ escapes are undone (a lone surrogate as U+FFFD, a text too long
// for a cell cut).
#include "fuzz/fuzz_input.h"
#include "lists/zip_archive.h"
#include "queries/report_workbook.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QByteArray unpacked(velmora::ZipArchive &archive, qsizetype index)
{
    const std::unique_ptr<velmora::ZipEntryReader> reader = archive.openEntry(index);
    VELMORA_FUZZ_CHECK(reader);
    QByteArray bytes;
    char chunk[65536];
    for (qint64 got; (got = reader->read(chunk, sizeof chunk)) != 0;) {
        VELMORA_FUZZ_CHECK(got > 0);
        bytes.append(chunk, got);
    }
    return bytes;
}

// The text of the cell at reference in a sheet's XML, from the shared strings' part, its escapes
// undone; empty when there is no such cell.
QString cellText(const QByteArray &sheet, const QByteArray &sharedStrings, QStringView reference)
{
    qsizetype index = -1;
    {
        QXmlStreamReader xml(sheet);
        bool inCell = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"c") {
                inCell = xml.attributes().value(QStringLiteral("r")) == reference;
                if (inCell)
                    VELMORA_FUZZ_CHECK(xml.attributes().value(QStringLiteral("t")) == u"s");
            } else if (inCell && xml.isStartElement() && xml.name() == u"v") {
                index = xml.readElementText().toLongLong();
            }
        }
        VELMORA_FUZZ_CHECK(!xml.hasError());
    }
    if (index < 0)
        return {}; // no cell: an empty text
    QXmlStreamReader xml(sharedStrings);
    QString text;
    for (qsizetype item = -1; !xml.atEnd();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si")
            ++item;
        else if (item == index && xml.isStartElement() && xml.name() == u"t")
            text = xml.readElementText();
    }
    VELMORA_FUZZ_CHECK(!xml.hasError());
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).mid(from, match.capturedStart() - from);
        decoded += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using velmora::EntryOutcome;
    // Long texts too: the first byte says how many times the rest is repeated (1 to 256 times),
    // so that a short input makes a cell of thousands of characters: a long run of escapes, a
    // text past a cell's 32,767 characters.
    const int repeats = size > 0 ? data[0] + 1 : 1;
    const QString unit = size > 0 ? velmora::fuzz::utf16Of(data + 1, size - 1) : QString();
    const QString text = unit.repeated(repeats);
    // The text as an entry whose picture was written (a link is made of its path) and as the
    // reason of one that was not; the same for two numbered pictures.
    const QList<velmora::RecordPicture> numbered{{1, 0, u"/r/"_qs + text + u"-1.jpg"_qs, true, {}},
                                                 {2, 4, u"/s/x-2.jpg"_qs, false, text}};
    const QList<EntryOutcome> rows{
        {1,
         text,
         EntryOutcome::Result::Written,
         2,
         4,
         u"/r/"_qs + text + u".jpg"_qs,
         {},
         {0, 4},
         numbered},
        {2, text, EntryOutcome::Result::NotWritten, 1, 0, u"/s/x.jpg"_qs, text, {}, {}},
        {3, text, EntryOutcome::Result::NoRecord, 0, -1, {}, {}, {}, {}}};
    const velmora::WorkbookBytes workbook =
        velmora::reportWorkbook(rows, u"/r"_qs, QDateTime::fromSecsSinceEpoch(0));
    VELMORA_FUZZ_CHECK(workbook.error.isEmpty());

    const std::unique_ptr<velmora::ZipArchive> archive = velmora::ZipArchive::open(workbook.bytes);
    VELMORA_FUZZ_CHECK(archive);
    QByteArray sheet, sharedStrings;
    for (qsizetype i = 0; i < archive->entryNames().size(); ++i) {
        const QByteArray part = unpacked(*archive, i);
        QXmlStreamReader xml(part);
        while (!xml.atEnd())
            xml.readNext();
        VELMORA_FUZZ_CHECK(!xml.hasError());
        if (archive->entryNames()[i] == u"xl/worksheets/sheet1.xml")
            sheet = part;
        else if (archive->entryNames()[i] == u"xl/sharedStrings.xml")
            sharedStrings = part;
    }

    // What a cell holds: the text cut to a cell's length (32,766 characters and an ellipsis, one
    // fewer where the cut would split a pair), then each lone surrogate as U+FFFD.
    QString expected = text;
    if (expected.size() > 32767) {
        qsizetype at = 32766;
        if (expected[at - 1].isHighSurrogate())
            --at;
        expected = expected.left(at) + QChar(0x2026);
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i].isHighSurrogate() && i + 1 < expected.size() &&
            expected[i + 1].isLowSurrogate())
            ++i;
        else if (expected[i].isSurrogate())
            expected[i] = QChar(0xFFFD);
    }
    VELMORA_FUZZ_CHECK(cellText(sheet, sharedStrings, u"B2") == expected);
    VELMORA_FUZZ_CHECK(cellText(sheet, sharedStrings, u"D3") == expected);
    return 0;
}
