#include "lists/xlsx.h"

#include "lists/texts.h"
#include "lists/zip_archive.h"

#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <vector>

namespace velmora {

namespace {

// Excel's own bounds: a reference beyond them is damage, and would cost memory for nothing.
constexpr qsizetype MaxRows = 1048576;
constexpr qsizetype MaxColumns = 16384;
constexpr qint64 ChunkBytes = 64 * 1024;

constexpr QStringView MainNamespace = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr QStringView StrictNamespace = u"http://purl.oclc.org/ooxml/spreadsheetml/main";

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

QString notXlsx(const QString &reason)
{
    return text(list_texts::NotXlsx).arg(reason);
}

// What Qt's XML reader found wrong, in the user's words.
QString xmlErrorText(const QXmlStreamReader &xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return text(list_texts::XmlCutShort);
    case QXmlStreamReader::UnexpectedElementError:
    case QXmlStreamReader::NotWellFormedError:
    case QXmlStreamReader::CustomError:
    case QXmlStreamReader::NoError:
        break;
    }
    return text(list_texts::XmlNotWellFormed);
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

// Decodes ECMA-376's _xHHHH_ escapes in place: each stands for the code unit HHHH, and _x005F_
// for the underscore that keeps a literal "_xHHHH_" from being read as one.
void decodeEscapes(QString &s)
{
    if (!s.contains(u"_x"))
        return;
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    };
    QString decoded;
    decoded.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && hex(s[i + 2]) &&
            hex(s[i + 3]) && hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == u'_') {
            decoded += QChar(char16_t(QStringView(s).sliced(i + 2, 4).toUInt(nullptr, 16)));
            i += 7;
        } else {
            decoded += s[i++];
        }
    }
    s = std::move(decoded);
}

bool isXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// One XML part of the package, read a chunk at a time into a stream reader, every unpacked byte
// counted against the budget. A document type declaration is damage: no workbook writer puts
// one in a part, and its entities are what makes a small part expand without end.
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
        if (!m_damage.isEmpty())
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_ended) {
                if (!feed())
                    return false;
                continue;
            }
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                m_damage = text(list_texts::XlsxDoctype).arg(m_path);
                return false;
            }
            if (token == QXmlStreamReader::EndDocument)
                drain();
            return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
        }
    }

    QXmlStreamReader &xml() { return m_xml; }
    const QString &path() const { return m_path; }

    bool isStart(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::StartElement && m_xml.name() == name;
    }
    bool isEnd(QStringView name) const
    {
        return m_xml.tokenType() == QXmlStreamReader::EndElement && m_xml.name() == name;
    }
    bool inMainNamespace() const
    {
        const QStringView ns = m_xml.namespaceUri();
        return ns == MainNamespace || ns == StrictNamespace;
    }

    // Stops the reading with a reason of the caller's: error() gives it.
    void setDamage(const QString &reason) { m_damage = reason; }

    // False, with the damage set, when a text of size code units is longer than a cell may be.
    bool fitsInCell(qsizetype size)
    {
        if (size <= MaxCellChars)
            return true;
        setDamage(text(list_texts::XlsxValueTooLong)
                      .arg(m_path)
                      .arg(m_xml.lineNumber())
                      .arg(MaxCellChars));
        return false;
    }

    // The text of the current element and all inside it, up to its end.
    QString elementText()
    {
        QString collected;
        int depth = 1;
        while (depth > 0 && next()) {
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (!fitsInCell(collected.size() + m_xml.text().size()))
                    return {};
                collected += m_xml.text();
                break;
            default:
                break;
            }
        }
        return collected;
    }

    // A string item (<si>, <is>) as the spreadsheet shows it: the text of its <t> elements,
    // runs joined, phonetic guides (<rPh>) left out; what stands between elements is markup.
    // A <t> keeps its blanks at either end only under xml:space="preserve". Escapes decoded.
    QString stringItemText()
    {
        QString collected;
        int depth = 1;
        int phoneticDepth = 0; // inside <rPh>: the depth it opened at
        int textDepth = 0;     // inside <t>: the depth it opened at
        bool preserve = false;
        QString run;
        while (depth > 0 && next()) {
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (phoneticDepth == 0 && m_xml.name() == u"rPh") {
                    phoneticDepth = depth;
                } else if (phoneticDepth == 0 && textDepth == 0 && m_xml.name() == u"t") {
                    textDepth = depth;
                    preserve = m_xml.attributes().value(u"http://www.w3.org/XML/1998/namespace"_qs,
                                                        u"space"_qs) == u"preserve";
                    run.clear();
                }
                break;
            case QXmlStreamReader::EndElement:
                if (depth == textDepth) {
                    textDepth = 0;
                    if (!preserve) {
                        qsizetype from = 0;
                        qsizetype to = run.size();
                        while (from < to && isXmlBlank(run[from]))
                            ++from;
                        while (to > from && isXmlBlank(run[to - 1]))
                            --to;
                        run = run.sliced(from, to - from);
                    }
                    collected += run;
                }
                if (depth == phoneticDepth)
                    phoneticDepth = 0;
                --depth;
                break;
            case QXmlStreamReader::Characters:
                if (textDepth == 0)
                    break;
                if (!fitsInCell(collected.size() + run.size() + m_xml.text().size()))
                    return {};
                run += m_xml.text();
                break;
            default:
                break;
            }
        }
        decodeEscapes(collected);
        return collected;
    }

    // After the reading: the reason it ended early, or the empty text.
    QString error() const
    {
        if (m_budget.exceeded)
            return tooLarge();
        if (!m_damage.isEmpty())
            return notXlsx(m_damage);
        if (m_readFailed)
            return notXlsx(text(list_texts::XlsxPartUnreadable).arg(m_path));
        if (m_xml.hasError()) {
            return notXlsx(text(list_texts::XlsxXmlBroken)
                               .arg(m_path)
                               .arg(m_xml.lineNumber())
                               .arg(xmlErrorText(m_xml)));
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
        if (m_file->exceededClaim())
            m_damage = text(list_texts::XlsxPartBeyondClaim).arg(m_path);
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
        // Looked for in the bytes before the XML reader sees them, so no declaration is taken in
        // at all; the last bytes of the chunk before count, for one cut in two.
        const QByteArray seen = m_tail + chunk;
        if (seen.contains("<!DOCTYPE") || seen.contains("<!ENTITY")) {
            m_damage = text(list_texts::XlsxDoctype).arg(m_path);
            return false;
        }
        m_tail = chunk.right(8);
        m_xml.addData(chunk);
        return true;
    }

    ZipArchive &m_zip;
    QString m_path;
    Budget &m_budget;
    std::unique_ptr<ZipEntryReader> m_file;
    QXmlStreamReader m_xml;
    QByteArray m_tail; // the last bytes fed
    QString m_damage;
    bool m_ended = false;
    bool m_readFailed = false;
};

// The folder of a part's path ("xl" for "xl/workbook.xml", "" for "workbook.xml").
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.first(slash);
}

// The path inside the package of a relation's target, relative to the folder of its source.
QString resolveTarget(const QString &folder, QString target)
{
    target.replace(u'\\', u'/');
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.sliced(1));
    return QDir::cleanPath(folder.isEmpty() ? target : folder + u'/' + target);
}

// The relations part of a part: "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
QString relationsPathOf(const QString &path)
{
    const QString folder = folderOf(path);
    const QString name = path.sliced(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_qs + name + u".rels"_qs;
}

// A cell reference such as "AB12": column and row from 0; false when it is no reference.
bool parseReference(QStringView ref, qsizetype &column, qsizetype &row)
{
    qsizetype i = 0;
    column = 0;
    for (; i < ref.size(); ++i) {
        const char16_t c = QChar::toUpper(ref[i].unicode());
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        if (column > MaxColumns)
            column = MaxColumns + 1; // beyond, whatever follows
    }
    if (i == 0 || i == ref.size())
        return false;
    row = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (ref[j] < u'0' || ref[j] > u'9')
            return false;
        row = std::min<qsizetype>(row * 10 + (ref[j].unicode() - u'0'), MaxRows + 1);
    }
    if (row == 0)
        return false;
    --column;
    --row;
    return true;
}

// The shared strings, each stored once in one text.
struct SharedStrings
{
    QString pool;
    std::vector<quint32> ends; // where each string ends in pool

    qsizetype size() const { return qsizetype(ends.size()); }
    QStringView at(qsizetype i) const
    {
        const qsizetype from = i == 0 ? 0 : ends[size_t(i - 1)];
        return QStringView(pool).sliced(from, qsizetype(ends[size_t(i)]) - from);
    }
    // What they hold, in UTF-16 code units: the text and the table of ends.
    qsizetype weight() const { return pool.size() + 2 * size(); }
};

struct Relation
{
    QString type;
    QString target; // resolved
    bool external = false;
};

} // namespace

struct XlsxSheet::Data
{
    std::unique_ptr<ZipArchive> zip;
    Budget budget;
    qint64 fixedBytes = 0; // what the parts other than the sheet took
    QString name;
    QStringList sheetNames;
    QString sheetPath;
    SharedStrings sharedStrings;
    QList<NumberFormat> cellFormats; // by the cell's style index
    bool date1904 = false;
};

XlsxSheet::XlsxSheet(std::unique_ptr<Data> data) : d(std::move(data)) {}

XlsxSheet::~XlsxSheet() = default;

QString XlsxSheet::name() const
{
    return d->name;
}

QStringList XlsxSheet::sheetNames() const
{
    return d->sheetNames;
}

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
    // Two entries of one name: which of them the workbook means is anybody's guess.
    if (const QString shared = d->zip->sharedName(); !shared.isEmpty()) {
        error = notXlsx(text(list_texts::XlsxDuplicateEntry).arg(shared));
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
    // The relations of a part, by id; a part without relations has none.
    const auto readRelations = [&](const QString &source, QHash<QString, Relation> &relations) {
        const QString folder = folderOf(source);
        return readPart(relationsPathOf(source), false, [&](PartReader &r) {
            if (r.isStart(u"Relationship")) {
                const QXmlStreamAttributes a = r.xml().attributes();
                relations.insert(
                    a.value(QLatin1String("Id")).toString(),
                    {a.value(QLatin1String("Type")).toString(),
                     resolveTarget(folder, a.value(QLatin1String("Target")).toString()),
                     a.value(QLatin1String("TargetMode")) == u"External"});
            }
        });
    };
    const auto targetOfType = [](const QHash<QString, Relation> &relations, QStringView type) {
        for (const Relation &relation : relations) {
            if (!relation.external && relation.type.endsWith(type))
                return relation.target;
        }
        return QString();
    };

    // The package's relations name the workbook.
    QHash<QString, Relation> packageRelations;
    if (!readRelations(QString(), packageRelations))
        return nullptr;
    QString workbookPath = targetOfType(packageRelations, u"/officeDocument");
    if (workbookPath.isEmpty())
        workbookPath = u"xl/workbook.xml"_qs;

    // The workbook: its sheets in order, and which calendar its dates count from. Only the
    // main namespace's workbookPr counts: an extension may carry one of its own.
    QList<std::pair<QString, QString>> sheets; // name, relation id
    if (!readPart(workbookPath, true, [&](PartReader &r) {
            if (!r.inMainNamespace())
                return;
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
    if (!readRelations(workbookPath, relations))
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
    for (const auto &sheet : std::as_const(sheets))
        d->sheetNames.append(sheet.first);
    const auto sheetRelation = relations.constFind(sheets[chosen].second);
    if (sheetRelation == relations.cend() || sheetRelation->external) {
        error = notXlsx(text(list_texts::XlsxPartMissing).arg(sheets[chosen].second));
        return nullptr;
    }
    d->sheetPath = sheetRelation->target;

    const QString sharedStringsPath = targetOfType(relations, u"/sharedStrings");
    const QString stylesPath = targetOfType(relations, u"/styles");

    // The shared strings, bounded like the column they may fill.
    if (!sharedStringsPath.isEmpty() && !readPart(sharedStringsPath, false, [&](PartReader &r) {
            if (!r.isStart(u"si"))
                return;
            const QString item = r.stringItemText();
            SharedStrings &strings = d->sharedStrings;
            if (strings.weight() + item.size() + 2 > MaxColumnChars) {
                r.setDamage(text(list_texts::SharedStringsTooLarge)
                                .arg(sharedStringsPath)
                                .arg(MaxColumnChars * 2 / (1024 * 1024)));
                return;
            }
            strings.pool += item;
            strings.ends.push_back(quint32(strings.pool.size()));
        }))
        return nullptr;

    // Styles: the custom number formats, then each cell format's number format. A custom
    // format with an empty code is General, whatever id it redefines.
    QHash<int, NumberFormat> customFormats;
    bool inCellFormats = false;
    QList<int> cellFormatIds;
    if (!stylesPath.isEmpty() && !readPart(stylesPath, false, [&](PartReader &r) {
            if (r.isStart(u"numFmt")) {
                const QXmlStreamAttributes a = r.xml().attributes();
                const QStringView code = a.value(QLatin1String("formatCode"));
                customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     code.trimmed().isEmpty() ? NumberFormat{}
                                                              : numberFormatOfCode(code));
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
    const QString &path = d->sheetPath;
    const auto damage = [&](const char16_t *words, const QString &ref) {
        reader.setDamage(text(words).arg(path, ref));
    };

    qsizetype row = -1;
    qsizetype lastColumn = -1; // of the row's last cell
    while (reader.next()) {
        if (reader.isStart(u"row")) {
            const QStringView r = reader.xml().attributes().value(QLatin1String("r"));
            qsizetype number = row + 2; // a row without a number follows the one before
            if (!r.isEmpty()) {
                bool ok = false;
                number = r.toLongLong(&ok);
                if (!ok || number < 1) {
                    damage(list_texts::XlsxRowNumberBad, r.toString());
                    break;
                }
            }
            if (number > MaxRows) {
                error = notXlsx(text(list_texts::XlsxRowBeyond).arg(path).arg(number));
                return false;
            }
            if (number - 1 <= row) {
                damage(list_texts::XlsxRowOutOfOrder, QString::number(number));
                break;
            }
            row = number - 1;
            lastColumn = -1;
            continue;
        }
        if (!reader.isStart(u"c"))
            continue;
        if (row < 0) {
            damage(list_texts::XlsxCellOutsideRow, QString());
            break;
        }
        const QXmlStreamAttributes a = reader.xml().attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        qsizetype column = lastColumn + 1;
        if (!ref.isEmpty()) {
            qsizetype refRow = 0;
            if (!parseReference(ref, column, refRow)) {
                damage(list_texts::XlsxReferenceBad, ref.toString());
                break;
            }
            if (column >= MaxColumns) {
                error = notXlsx(text(list_texts::XlsxColumnBeyond).arg(path, ref.toString()));
                return false;
            }
            if (refRow != row) {
                damage(list_texts::XlsxReferenceOtherRow, ref.toString());
                break;
            }
        }
        if (column >= MaxColumns) {
            error = notXlsx(text(list_texts::XlsxColumnBeyond)
                                .arg(path, columnLetters(column) + QString::number(row + 1)));
            return false;
        }
        if (column <= lastColumn) {
            damage(list_texts::XlsxCellOutOfOrder, ref.toString());
            break;
        }
        lastColumn = column;
        // The cell's place, for a reason only.
        const auto place = [&] { return columnLetters(column) + QString::number(row + 1); };
        const QString type = a.value(QLatin1String("t")).toString();
        const qsizetype style = a.value(QLatin1String("s")).toLongLong();
        QString stored;
        QString inlineText;
        bool hasInline = false;
        while (reader.next() && !reader.isEnd(u"c")) {
            if (reader.isStart(u"v")) {
                stored = reader.elementText();
            } else if (reader.isStart(u"is")) {
                inlineText = reader.stringItemText();
                hasInline = true;
            } else if (reader.isStart(u"f")) {
                reader.elementText();
            }
        }
        if (!reader.error().isEmpty())
            break;
        QStringView cell;
        QString shown;
        if (type == u"inlineStr") {
            shown = hasInline ? inlineText : stored;
            if (!hasInline)
                decodeEscapes(shown);
            cell = shown;
        } else if (type == u"s") {
            bool ok = false;
            const qsizetype index = QStringView(stored).trimmed().toLongLong(&ok);
            if (!ok) {
                reader.setDamage(text(list_texts::XlsxSharedIndexBad).arg(path, place(), stored));
                break;
            }
            if (index < 0 || index >= d->sharedStrings.size()) {
                reader.setDamage(text(list_texts::XlsxSharedIndexBeyond)
                                     .arg(path, place())
                                     .arg(index)
                                     .arg(d->sharedStrings.size()));
                break;
            }
            cell = d->sharedStrings.at(index);
        } else if (type == u"b") {
            cell = stored.trimmed() == u"1" ? u"TRUE" : u"FALSE";
        } else if (type == u"str" || type == u"e" || type == u"d") {
            shown = stored;
            if (type == u"str")
                decodeEscapes(shown);
            cell = shown;
        } else if (!stored.isEmpty()) {
            const NumberFormat format = style >= 0 && style < d->cellFormats.size()
                                            ? d->cellFormats[style]
                                            : NumberFormat{};
            shown = numberCellText(stored, format, d->date1904);
            cell = shown;
        }
        if (!cell.isEmpty() && !sink(row, column, cell))
            return true;
    }
    error = reader.error();
    return error.isEmpty();
}

} // namespace velmora
