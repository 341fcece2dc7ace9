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

QStringView trimmedOfXmlBlanks(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isXmlBlank(s[from]))
        ++from;
    while (to > from && isXmlBlank(s[to - 1]))
        --to;
    return s.sliced(from, to - from);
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

    // False when the part is missing (present() then says so) or cannot be opened; openError()
    // says why.
    bool open()
    {
        const qsizetype index = m_zip.find(m_path);
        m_present = index >= 0;
        if (!m_present)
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

    bool present() const { return m_present; }

    // Why open() failed: the bound on unpacking reached, a part that cannot be unpacked, or none.
    QString openError() const
    {
        if (m_budget.exceeded)
            return tooLarge();
        return notXlsx(
            text(m_present ? list_texts::XlsxPartUnreadable : list_texts::XlsxPartMissing)
                .arg(m_path));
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

    // A string item (<si>, <is>) as the spreadsheet shows it: the text of its own <t> and of its
    // runs' (<r><t>), joined; phonetic guides (<rPh>), extensions (<extLst>) and any other element
    // left out, with every <t> inside them; what stands between elements is markup. A <t> keeps
    // its blanks at either end only under xml:space="preserve". Escapes decoded.
    QString stringItemText()
    {
        QString collected;
        int depth = 1;      // the item's own depth
        int textDepth = 0;  // inside a <t> that counts: the depth it opened at
        bool inRun = false; // inside an <r> of the item
        bool preserve = false;
        QString run;
        while (depth > 0 && next()) {
            switch (m_xml.tokenType()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (textDepth != 0)
                    break;
                if (m_xml.name() == u"t" && (depth == 2 || (depth == 3 && inRun))) {
                    textDepth = depth;
                    preserve = m_xml.attributes().value(u"http://www.w3.org/XML/1998/namespace"_qs,
                                                        u"space"_qs) == u"preserve";
                    run.clear();
                } else if (depth == 2) {
                    inRun = m_xml.name() == u"r";
                }
                break;
            case QXmlStreamReader::EndElement:
                if (depth == textDepth) {
                    textDepth = 0;
                    collected += preserve ? run : trimmedOfXmlBlanks(run);
                }
                if (depth == 2)
                    inRun = false;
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
    bool m_present = false;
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
    QString id;
    QString type;
    QString target; // resolved
    bool external = false;
};

// A part's relations in the order the part lists them.
using Relations = QList<Relation>;

// The target of the first internal relation of a type ("/styles"), in document order; "" when
// there is none.
QString targetOfType(const Relations &relations, QStringView type)
{
    for (const Relation &relation : relations) {
        if (!relation.external && relation.type.endsWith(type))
            return relation.target;
    }
    return {};
}

// The first relation of an id; null when there is none.
const Relation *relationOfId(const Relations &relations, const QString &id)
{
    const auto found = std::find_if(relations.cbegin(), relations.cend(),
                                    [&](const Relation &r) { return r.id == id; });
    return found == relations.cend() ? nullptr : &*found;
}

// A sheet as the workbook lists it.
struct SheetEntry
{
    QString name;
    QString relationId;
};

// What the reading of a workbook keeps: the package, its bound, and what the sheet's cells need
// from the other parts.
struct Workbook
{
    std::unique_ptr<ZipArchive> zip;
    Budget budget;
    QString name;
    QStringList sheetNames;
    QString sheetPath;
    SharedStrings sharedStrings;
    QList<NumberFormat> cellFormats; // by the cell's style index
    bool date1904 = false;

    // The number format of a cell's style index: General for none or one beyond the table.
    const NumberFormat &formatOfStyle(qsizetype style) const
    {
        static const NumberFormat general;
        return style >= 0 && style < cellFormats.size() ? cellFormats[style] : general;
    }
};

// Reads one part to its end, handing each token to visit; false with error set when it is
// missing (and required), cannot be unpacked, or is broken.
template <typename Visit>
bool readPart(Workbook &book, const QString &path, bool required, QString &error,
              const Visit &visit)
{
    PartReader reader(*book.zip, path, book.budget);
    if (!reader.open()) {
        if (!reader.present() && !required)
            return true;
        error = reader.openError();
        return false;
    }
    while (reader.next())
        visit(reader);
    error = reader.error();
    return error.isEmpty();
}

// Opens the package: a zip whose entries each have a name of their own.
bool openPackage(Workbook &book, const QByteArray &bytes, const XlsxLimits &limits, QString &error)
{
    book.budget.limit = std::min(limits.maxUnpackedBytes, limits.maxRatio * qint64(bytes.size()));
    book.budget.ratio = limits.maxRatio;
    book.budget.maxBytes = limits.maxUnpackedBytes;
    book.zip = ZipArchive::open(bytes);
    if (!book.zip) {
        error = notXlsx(text(list_texts::XlsxNotZip));
        return false;
    }
    // Two entries of one name: which of them the workbook means is anybody's guess.
    if (const QString shared = book.zip->sharedName(); !shared.isEmpty()) {
        error = notXlsx(text(list_texts::XlsxDuplicateEntry).arg(shared));
        return false;
    }
    return true;
}

// The relations of a part (source "" for the package's own); a part without relations has none.
bool readRelations(Workbook &book, const QString &source, Relations &relations, QString &error)
{
    const QString folder = folderOf(source);
    return readPart(book, relationsPathOf(source), false, error, [&](PartReader &r) {
        if (!r.isStart(u"Relationship"))
            return;
        const QXmlStreamAttributes a = r.xml().attributes();
        relations.append({a.value(QLatin1String("Id")).toString(),
                          a.value(QLatin1String("Type")).toString(),
                          resolveTarget(folder, a.value(QLatin1String("Target")).toString()),
                          a.value(QLatin1String("TargetMode")) == u"External"});
    });
}

// The workbook part: its sheets in order, and which calendar its dates count from. Only the
// main namespace's workbookPr counts: an extension may carry one of its own.
bool readSheetList(Workbook &book, const QString &path, QList<SheetEntry> &sheets, QString &error)
{
    return readPart(book, path, true, error, [&](PartReader &r) {
        if (!r.inMainNamespace())
            return;
        const QXmlStreamAttributes attributes = r.xml().attributes();
        if (r.isStart(u"workbookPr")) {
            const QStringView v = attributes.value(QLatin1String("date1904"));
            book.date1904 = v == u"1" || v == u"true";
        } else if (r.isStart(u"sheet")) {
            QString id;
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
            }
            sheets.append({attributes.value(QLatin1String("name")).toString(), id});
        }
    });
}

// The sheet asked for (the first when sheetName is ""): its name and the path of its part.
bool findSheet(Workbook &book, const QList<SheetEntry> &sheets, const Relations &relations,
               const QString &sheetName, QString &error)
{
    if (sheets.isEmpty()) {
        error = text(list_texts::NoSheets);
        return false;
    }
    qsizetype chosen = 0;
    if (!sheetName.isEmpty()) {
        const auto named = std::find_if(sheets.cbegin(), sheets.cend(),
                                        [&](const SheetEntry &s) { return s.name == sheetName; });
        if (named == sheets.cend()) {
            QStringList names;
            for (const SheetEntry &sheet : sheets)
                names.append(sheet.name);
            error = text(list_texts::SheetMissing).arg(sheetName, names.join(u"、"_qs));
            return false;
        }
        chosen = named - sheets.cbegin();
    }
    book.name = sheets[chosen].name;
    for (const SheetEntry &sheet : sheets)
        book.sheetNames.append(sheet.name);
    const Relation *relation = relationOfId(relations, sheets[chosen].relationId);
    if (!relation || relation->external) {
        error = notXlsx(text(list_texts::XlsxPartMissing).arg(sheets[chosen].relationId));
        return false;
    }
    book.sheetPath = relation->target;
    return true;
}

// The shared strings, bounded like the column they may fill.
bool readSharedStrings(Workbook &book, const QString &path, QString &error)
{
    if (path.isEmpty())
        return true;
    return readPart(book, path, false, error, [&](PartReader &r) {
        if (!r.isStart(u"si"))
            return;
        const QString item = r.stringItemText();
        SharedStrings &strings = book.sharedStrings;
        if (strings.weight() + item.size() + 2 > MaxColumnChars) {
            r.setDamage(text(list_texts::SharedStringsTooLarge)
                            .arg(path)
                            .arg(MaxColumnChars * 2 / (1024 * 1024)));
            return;
        }
        strings.pool += item;
        strings.ends.push_back(quint32(strings.pool.size()));
    });
}

// The styles: the cell formats' number formats, by style index. Only the style sheet's own
// <numFmts> define them: those inside <dxfs> belong to conditional formats.
bool readCellFormats(Workbook &book, const QString &path, QString &error)
{
    if (path.isEmpty())
        return true;
    QHash<int, NumberFormat> customFormats;
    QList<int> cellFormatIds;
    int depth = 0;       // the style sheet's own depth is 1
    QString sectionName; // the style sheet's child being read
    const bool read = readPart(book, path, false, error, [&](PartReader &r) {
        if (r.xml().isEndElement()) {
            if (--depth == 1)
                sectionName.clear();
            return;
        }
        if (!r.xml().isStartElement())
            return;
        ++depth;
        if (depth == 2)
            sectionName = r.xml().name().toString();
        const QXmlStreamAttributes a = r.xml().attributes();
        if (depth == 3 && sectionName == u"numFmts" && r.isStart(u"numFmt")) {
            customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                 numberFormatOfCode(a.value(QLatin1String("formatCode"))));
        } else if (depth == 3 && sectionName == u"cellXfs" && r.isStart(u"xf")) {
            cellFormatIds.append(a.value(QLatin1String("numFmtId")).toInt());
        }
    });
    if (!read)
        return false;
    for (const int id : std::as_const(cellFormatIds)) {
        const auto custom = customFormats.constFind(id);
        book.cellFormats.append(custom != customFormats.cend() ? *custom : builtinNumberFormat(id));
    }
    book.cellFormats.squeeze();
    return true;
}

} // namespace

struct XlsxSheet::Data : Workbook
{
    qint64 fixedBytes = 0; // what the parts other than the sheet took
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
    if (!openPackage(*d, bytes, limits, error))
        return nullptr;
    // The package's relations name the workbook, the workbook's its sheets and other parts.
    Relations packageRelations;
    if (!readRelations(*d, QString(), packageRelations, error))
        return nullptr;
    QString workbookPath = targetOfType(packageRelations, u"/officeDocument");
    if (workbookPath.isEmpty())
        workbookPath = u"xl/workbook.xml"_qs;
    QList<SheetEntry> sheets;
    Relations relations;
    if (!readSheetList(*d, workbookPath, sheets, error) ||
        !readRelations(*d, workbookPath, relations, error) ||
        !findSheet(*d, sheets, relations, sheetName, error) ||
        !readSharedStrings(*d, targetOfType(relations, u"/sharedStrings"), error) ||
        !readCellFormats(*d, targetOfType(relations, u"/styles"), error))
        return nullptr;
    d->fixedBytes = d->budget.used;
    return std::unique_ptr<XlsxSheet>(new XlsxSheet(std::move(d)));
}

namespace {

// A cell's place ("B7") from its column and row counted from 0.
QString placeOf(qsizetype column, qsizetype row)
{
    return columnLetters(column) + QString::number(row + 1);
}

// What the sheet's cells read as, one <row> and <c> at a time: row and column numbers checked
// against each other and against Excel's bounds, values as the spreadsheet shows them.
class SheetCells
{
public:
    SheetCells(const Workbook &book, PartReader &reader) : m_book(book), m_reader(reader) {}

    // At a <row>: false when its number is damage or beyond Excel's last row (fatal() says so).
    bool startRow()
    {
        const QStringView r = m_reader.xml().attributes().value(QLatin1String("r"));
        qsizetype number = m_row + 2; // a row without a number follows the one before
        if (!r.isEmpty()) {
            bool ok = false;
            number = r.toLongLong(&ok);
            if (!ok || number < 1)
                return damage(list_texts::XlsxRowNumberBad, r.toString());
        }
        if (number > MaxRows) {
            m_fatal = notXlsx(text(list_texts::XlsxRowBeyond).arg(path()).arg(number));
            return false;
        }
        if (number - 1 <= m_row)
            return damage(list_texts::XlsxRowOutOfOrder, QString::number(number));
        m_row = number - 1;
        m_lastColumn = -1;
        return true;
    }

    // At a <c>: its place and value, read to its end; false on damage. cell is empty for an
    // empty cell.
    bool readCell(qsizetype &row, qsizetype &column, QString &shown, QStringView &cell)
    {
        if (m_row < 0)
            return damage(list_texts::XlsxCellOutsideRow, QString());
        const QXmlStreamAttributes a = m_reader.xml().attributes();
        if (!placeCell(a.value(QLatin1String("r")), column))
            return false;
        row = m_row;
        return readValue(a, column, shown, cell);
    }

    // A reason that ends the reading outright, before the part's own errors.
    const QString &fatal() const { return m_fatal; }

private:
    const QString &path() const { return m_book.sheetPath; }

    bool damage(const char16_t *words, const QString &ref)
    {
        m_reader.setDamage(text(words).arg(path(), ref));
        return false;
    }

    // The cell's column, from its reference or as the one after the row's last cell.
    bool placeCell(QStringView ref, qsizetype &column)
    {
        column = m_lastColumn + 1;
        qsizetype refRow = m_row;
        if (!ref.isEmpty() && !parseReference(ref, column, refRow))
            return damage(list_texts::XlsxReferenceBad, ref.toString());
        if (column >= MaxColumns) {
            m_fatal =
                notXlsx(text(list_texts::XlsxColumnBeyond)
                            .arg(path(), ref.isEmpty() ? placeOf(column, m_row) : ref.toString()));
            return false;
        }
        if (refRow != m_row)
            return damage(list_texts::XlsxReferenceOtherRow, ref.toString());
        if (column <= m_lastColumn)
            return damage(list_texts::XlsxCellOutOfOrder, ref.toString());
        m_lastColumn = column;
        return true;
    }

    // The value of the cell whose attributes are a, as it shows; the reader ends at </c>.
    bool readValue(const QXmlStreamAttributes &a, qsizetype column, QString &shown,
                   QStringView &cell)
    {
        const QString type = a.value(QLatin1String("t")).toString();
        QString stored;
        QString inlineText;
        bool hasInline = false;
        while (m_reader.next() && !m_reader.isEnd(u"c")) {
            if (m_reader.isStart(u"v")) {
                stored = m_reader.elementText();
            } else if (m_reader.isStart(u"is")) {
                inlineText = m_reader.stringItemText();
                hasInline = true;
            } else if (m_reader.isStart(u"f")) {
                m_reader.elementText();
            }
        }
        if (!m_reader.error().isEmpty())
            return false;
        shown.clear();
        cell = {};
        if (type == u"inlineStr") {
            shown = hasInline ? inlineText : stored;
            if (!hasInline)
                decodeEscapes(shown);
            cell = shown;
        } else if (type == u"s") {
            return sharedString(stored, column, cell);
        } else if (type == u"b") {
            cell = stored.trimmed() == u"1" ? u"TRUE" : u"FALSE";
        } else if (type == u"str" || type == u"e" || type == u"d") {
            shown = stored;
            if (type == u"str")
                decodeEscapes(shown);
            cell = shown;
        } else if (!stored.isEmpty()) {
            shown = numberCellText(stored,
                                   m_book.formatOfStyle(a.value(QLatin1String("s")).toLongLong()),
                                   m_book.date1904);
            cell = shown;
        }
        return true;
    }

    // A shared-string cell: no index is an empty cell, as every spreadsheet shows it.
    bool sharedString(const QString &stored, qsizetype column, QStringView &cell)
    {
        const QStringView index = QStringView(stored).trimmed();
        if (index.isEmpty())
            return true;
        bool ok = false;
        const qsizetype i = index.toLongLong(&ok);
        const SharedStrings &strings = m_book.sharedStrings;
        if (!ok) {
            m_reader.setDamage(
                text(list_texts::XlsxSharedIndexBad).arg(path(), placeOf(column, m_row), stored));
            return false;
        }
        if (i < 0 || i >= strings.size()) {
            m_reader.setDamage(text(list_texts::XlsxSharedIndexBeyond)
                                   .arg(path(), placeOf(column, m_row))
                                   .arg(i)
                                   .arg(strings.size()));
            return false;
        }
        cell = strings.at(i);
        return true;
    }

    const Workbook &m_book;
    PartReader &m_reader;
    qsizetype m_row = -1;
    qsizetype m_lastColumn = -1; // of the row's last cell
    QString m_fatal;
};

} // namespace

bool XlsxSheet::scan(const CellSink &sink, QString &error)
{
    d->budget.used = d->fixedBytes;
    d->budget.exceeded = false;
    PartReader reader(*d->zip, d->sheetPath, d->budget);
    if (!reader.open()) {
        error = reader.openError();
        return false;
    }
    SheetCells cells(*d, reader);
    QString shown;
    while (reader.next()) {
        if (reader.isStart(u"row")) {
            if (!cells.startRow())
                break;
            continue;
        }
        if (!reader.isStart(u"c"))
            continue;
        qsizetype row = 0;
        qsizetype column = 0;
        QStringView cell;
        if (!cells.readCell(row, column, shown, cell))
            break;
        if (!cell.isEmpty() && !sink(row, column, cell))
            return true;
    }
    error = cells.fatal().isEmpty() ? reader.error() : cells.fatal();
    return error.isEmpty();
}

} // namespace velmora
