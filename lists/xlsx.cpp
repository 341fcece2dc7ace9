#include "lists/xlsx.h"

#include "lists/texts.h"
#include "lists/zip_archive.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

namespace velmora {

namespace {

// Excel's own bounds: a reference beyond them is damage, and would cost memory for nothing.
constexpr qsizetype MaxRows = 1048576;
constexpr qsizetype MaxColumns = 16384;
constexpr qint64 ChunkBytes = 64 * 1024;

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

QString notXlsx(const QString &reason)
{
    return text(list_texts::NotXlsx).arg(reason);
}

// The unpacked bytes the reading may still use.
struct Budget
{
    qint64 limit = 0;
    qint64 maxBytes = 0; // for the message: the bounds the limit came from
    qint64 ratio = 0;
    qint64 used = 0;
    bool exceeded = false;

    bool take(qint64 bytes)
    {
        used += bytes;
        exceeded = exceeded || used > limit;
        return !exceeded;
    }
};

// One XML part of the package, read a chunk at a time into a stream reader, every unpacked byte
// counted against the budget.
class PartReader
{
public:
    PartReader(ZipArchive &zip, QString path, Budget &budget)
        : m_zip(zip), m_path(std::move(path)), m_budget(budget)
    {
    }

    // False when the part is missing (present then says so) or cannot be opened.
    bool open(bool &present)
    {
        const qsizetype index = m_zip.find(m_path);
        present = index >= 0;
        if (!present)
            return false;
        // The header's size is only a first check: the reading counts what really comes out.
        if (m_zip.claimedSize(index) > m_budget.limit - m_budget.used) {
            m_budget.exceeded = true;
            return false;
        }
        m_file = m_zip.openEntry(index);
        return m_file != nullptr;
    }

    // The next token; false at the end of the part or on an error (see error()).
    bool next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_ended) {
                if (!feed())
                    return false;
                continue;
            }
            if (token == QXmlStreamReader::EndDocument)
                drain();
            return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
        }
    }

    QXmlStreamReader &xml() { return m_xml; }

    bool isStart(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::StartElement && m_xml.name() == name;
    }
    bool isEnd(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::EndElement && m_xml.name() == name;
    }

    // The text of the current element and all inside it, up to its end, leaving out the text of
    // elements named skip.
    QString elementText(QStringView skip = {})
    {
        QString collected;
        int depth = 1;
        int skipDepth = 0;
        while (depth > 0 && next()) {
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (skipDepth == 0 && !skip.isEmpty() && m_xml.name() == skip)
                    skipDepth = depth;
                break;
            case QXmlStreamReader::EndElement:
                if (depth == skipDepth)
                    skipDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (skipDepth == 0)
                    collected += m_xml.text();
                break;
            default:
                break;
            }
        }
        return collected;
    }

    // After the reading: the reason it ended early, or the empty text.
    QString error() const
    {
        if (m_budget.exceeded)
            return tooLarge();
        if (m_readFailed)
            return notXlsx(text(list_texts::XlsxPartUnreadable).arg(m_path));
        if (m_xml.hasError()) {
            return notXlsx(text(list_texts::XlsxXmlBroken)
                               .arg(m_path)
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.errorString()));
        }
        return {};
    }

    QString tooLarge() const
    {
        return text(list_texts::XlsxTooLarge)
            .arg(double(m_budget.maxBytes) / (1024 * 1024), 0, 'g', 4)
            .arg(m_budget.ratio);
    }

private:
    // Reads what follows the document's end, so the part is checked whole.
    void drain()
    {
        QByteArray rest(ChunkBytes, Qt::Uninitialized);
        while (!m_ended && !m_readFailed && !m_budget.exceeded) {
            const qint64 got = m_file->read(rest.data(), rest.size());
            if (got <= 0)
                finishReading(got);
            else
                m_budget.take(got);
        }
    }

    // The read came back with got <= 0: the end of the part, or its failure. A part whose bytes
    // are not the ones packed is damage, even when they parse: the reader says so at the end.
    void finishReading(qint64 got)
    {
        m_readFailed = got < 0;
        m_ended = true;
    }

    bool feed()
    {
        QByteArray chunk(ChunkBytes, Qt::Uninitialized);
        const qint64 got = m_file->read(chunk.data(), chunk.size());
        if (got <= 0) {
            finishReading(got);
            return !m_readFailed;
        }
        if (!m_budget.take(got))
            return false;
        chunk.truncate(got);
        m_xml.addData(chunk);
        return true;
    }

    ZipArchive &m_zip;
    QString m_path;
    Budget &m_budget;
    std::unique_ptr<ZipEntryReader> m_file;
    QXmlStreamReader m_xml;
    bool m_ended = false;
    bool m_readFailed = false;
};

// The path inside the package of a relation's target, relative to the folder of its source.
QString resolveTarget(const QString &folder, const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.sliced(1));
    return QDir::cleanPath(folder + u'/' + target);
}

// Column and row (from 0) of a reference such as "AB12"; column -1 when it has no letters.
qsizetype referenceColumn(QStringView ref)
{
    qsizetype column = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = QChar::toUpper(ref[i].unicode());
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        if (column > MaxColumns)
            return MaxColumns;
    }
    return i == 0 ? -1 : column - 1;
}

} // namespace

struct XlsxSheet::Data
{
    std::unique_ptr<ZipArchive> zip;
    Budget budget;
    qint64 fixedBytes = 0; // what the parts other than the sheet took
    QString name;
    QString sheetPath;
    QStringList sharedStrings;
    QList<NumberFormat> cellFormats; // by the cell's style index
    bool date1904 = false;
};

XlsxSheet::XlsxSheet(std::unique_ptr<Data> data) : d(std::move(data)) {}

XlsxSheet::~XlsxSheet() = default;

QString XlsxSheet::name() const
{
    return d->name;
}

namespace {

// The relations of a part: id -> (type, target resolved).
struct Relation
{
    QString type;
    QString target;
};

} // namespace

std::unique_ptr<XlsxSheet> XlsxSheet::open(const QByteArray &bytes, const QString &sheetName,
                                           QString &error, const XlsxLimits &limits)
{
    auto d = std::make_unique<Data>();
    d->budget.limit = std::min(limits.maxUnpackedBytes, limits.maxRatio * qint64(bytes.size()));
    d->budget.ratio = limits.maxRatio;
    d->budget.maxBytes = limits.maxUnpackedBytes;
    d->zip = ZipArchive::open(bytes);
    if (!d->zip) {
        error = notXlsx(text(list_texts::XlsxNotZip));
        return nullptr;
    }

    // Reads one part to its end, handing each token to visit; false with error set when it is
    // missing (and required) or broken.
    const auto readPart = [&](const QString &path, bool required, const auto &visit) {
        PartReader reader(*d->zip, path, d->budget);
        bool present = false;
        if (!reader.open(present)) {
            if (!present && !required)
                return true;
            error = d->budget.exceeded ? reader.tooLarge()
                    : present          ? notXlsx(text(list_texts::XlsxPartUnreadable).arg(path))
                                       : notXlsx(text(list_texts::XlsxPartMissing).arg(path));
            return false;
        }
        while (reader.next())
            visit(reader);
        error = reader.error();
        return error.isEmpty();
    };

    // The workbook: its sheets in order, and which calendar its dates count from.
    const QString workbookPath = u"xl/workbook.xml"_qs;
    QList<std::pair<QString, QString>> sheets; // name, relation id
    if (!readPart(workbookPath, true, [&](PartReader &r) {
            const QXmlStreamAttributes attributes = r.xml().attributes();
            if (r.isStart(u"workbookPr")) {
                const QStringView v = attributes.value(QLatin1String("date1904"));
                d->date1904 = v == u"1" || v == u"true";
            } else if (r.isStart(u"sheet")) {
                QString id;
                for (const QXmlStreamAttribute &a : attributes) {
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                        id = a.value().toString();
                }
                sheets.append(std::pair(attributes.value(QLatin1String("name")).toString(), id));
            }
        }))
        return nullptr;

    QHash<QString, Relation> relations;
    if (!readPart(u"xl/_rels/workbook.xml.rels"_qs, true, [&](PartReader &r) {
            if (r.isStart(u"Relationship")) {
                const QXmlStreamAttributes a = r.xml().attributes();
                relations.insert(
                    a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(),
                     resolveTarget(u"xl"_qs, a.value(QLatin1String("Target")).toString())});
            }
        }))
        return nullptr;

    if (sheets.isEmpty()) {
        error = text(list_texts::NoSheets);
        return nullptr;
    }
    qsizetype chosen = 0;
    if (!sheetName.isEmpty()) {
        chosen = -1;
        QStringList names;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            names.append(sheets[i].first);
            if (sheets[i].first == sheetName && chosen < 0)
                chosen = i;
        }
        if (chosen < 0) {
            error = text(list_texts::SheetMissing).arg(sheetName, names.join(u"、"_qs));
            return nullptr;
        }
    }
    d->name = sheets[chosen].first;
    const auto sheetRelation = relations.constFind(sheets[chosen].second);
    if (sheetRelation == relations.cend()) {
        error = notXlsx(text(list_texts::XlsxPartMissing).arg(sheets[chosen].second));
        return nullptr;
    }
    d->sheetPath = sheetRelation->target;

    QString sharedStringsPath = u"xl/sharedStrings.xml"_qs;
    QString stylesPath = u"xl/styles.xml"_qs;
    for (const Relation &relation : std::as_const(relations)) {
        if (relation.type.endsWith(u"/sharedStrings"))
            sharedStringsPath = relation.target;
        else if (relation.type.endsWith(u"/styles"))
            stylesPath = relation.target;
    }

    if (!readPart(sharedStringsPath, false, [&](PartReader &r) {
            if (r.isStart(u"si"))
                d->sharedStrings.append(r.elementText(u"rPh"));
        }))
        return nullptr;

    // Styles: the custom number formats, then each cell format's number format.
    QHash<int, NumberFormat> customFormats;
    bool inCellFormats = false;
    QList<int> cellFormatIds;
    if (!readPart(stylesPath, false, [&](PartReader &r) {
            if (r.isStart(u"numFmt")) {
                const QXmlStreamAttributes a = r.xml().attributes();
                customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     numberFormatOfCode(a.value(QLatin1String("formatCode"))));
            } else if (r.isStart(u"cellXfs")) {
                inCellFormats = true;
            } else if (r.isEnd(u"cellXfs")) {
                inCellFormats = false;
            } else if (inCellFormats && r.isStart(u"xf")) {
                cellFormatIds.append(r.xml().attributes().value(QLatin1String("numFmtId")).toInt());
            }
        }))
        return nullptr;
    for (const int id : std::as_const(cellFormatIds)) {
        const auto custom = customFormats.constFind(id);
        d->cellFormats.append(custom != customFormats.cend() ? *custom : builtinNumberFormat(id));
    }

    d->fixedBytes = d->budget.used;
    return std::unique_ptr<XlsxSheet>(new XlsxSheet(std::move(d)));
}

bool XlsxSheet::scan(const CellSink &sink, QString &error)
{
    d->budget.used = d->fixedBytes;
    d->budget.exceeded = false;
    PartReader reader(*d->zip, d->sheetPath, d->budget);
    bool present = false;
    if (!reader.open(present)) {
        error = d->budget.exceeded ? reader.tooLarge()
                : present          ? notXlsx(text(list_texts::XlsxPartUnreadable).arg(d->sheetPath))
                                   : notXlsx(text(list_texts::XlsxPartMissing).arg(d->sheetPath));
        return false;
    }

    qsizetype row = -1;
    qsizetype nextColumn = 0;
    while (reader.next()) {
        if (reader.isStart(u"row")) {
            bool ok = false;
            const qsizetype r = reader.xml().attributes().value(QLatin1String("r")).toLongLong(&ok);
            row = ok && r - 1 > row ? r - 1 : row + 1;
            nextColumn = 0;
            if (row >= MaxRows) {
                error = notXlsx(text(list_texts::XlsxRowBeyond).arg(d->sheetPath).arg(row + 1));
                return false;
            }
            continue;
        }
        if (!reader.isStart(u"c"))
            continue;
        const QXmlStreamAttributes a = reader.xml().attributes();
        const qsizetype referenced = referenceColumn(a.value(QLatin1String("r")));
        const qsizetype column = referenced >= 0 ? referenced : nextColumn;
        if (column >= MaxColumns) {
            error = notXlsx(text(list_texts::XlsxColumnBeyond)
                                .arg(d->sheetPath, a.value(QLatin1String("r")).toString()));
            return false;
        }
        nextColumn = column + 1;
        const QString type = a.value(QLatin1String("t")).toString();
        const qsizetype style = a.value(QLatin1String("s")).toLongLong();
        QString stored;
        QString inlineText;
        bool hasInline = false;
        while (reader.next() && !reader.isEnd(u"c")) {
            if (reader.isStart(u"v")) {
                stored = reader.elementText();
            } else if (reader.isStart(u"is")) {
                inlineText = reader.elementText(u"rPh");
                hasInline = true;
            } else if (reader.isStart(u"f")) {
                reader.elementText();
            }
        }
        QString cell;
        if (type == u"inlineStr") {
            cell = hasInline ? inlineText : stored;
        } else if (type == u"s") {
            bool ok = false;
            const qsizetype index = stored.toLongLong(&ok);
            if (ok && index >= 0 && index < d->sharedStrings.size())
                cell = d->sharedStrings[index];
        } else if (type == u"b") {
            cell = stored.trimmed() == u"1" ? u"TRUE"_qs : u"FALSE"_qs;
        } else if (type == u"str" || type == u"e" || type == u"d") {
            cell = stored;
        } else if (!stored.isEmpty()) {
            const NumberFormat format = style >= 0 && style < d->cellFormats.size()
                                            ? d->cellFormats[style]
                                            : NumberFormat{};
            cell = numberCellText(stored, format, d->date1904);
        }
        if (row < 0)
            row = 0;
        if (!cell.isEmpty() && !sink(row, column, cell))
            return true;
    }
    error = reader.error();
    return error.isEmpty();
}

} // namespace velmora
