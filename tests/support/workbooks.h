/*
 * Builds small workbooks and text tables in memory and pairs each with what the list reader must
 * make of it. A Parts map starts in workbookParts(), may be edited by the caller, and is packed by
 * zipOf() or, through entriesOf(), by storedZipOf(). The packed bytes can then have header fields
 * overwritten, so that the headers lie about the data. oddLists() puts such archives into table
 * rows, along with text tables and files that are no .xlsx at all. No state is shared between
 * calls, and nothing is written to disk.
 */
#pragma once

// Workbooks made by the tests and the benchmarks: the parts of a one-sheet workbook, packed by
// libzip's writer or, for what libzip will not write (two entries of one name), by a plain
// stored-zip writer; and the hostile and odd workbooks the list reader must read right or refuse.
// Users link velmora_zip.

#include <zip.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>

namespace velmora::test {

// The parts a workbook of one sheet needs, its sheet's data as given; parts may be replaced or
// added. Packed with libzip's writer, the way the tests make damaged and outsized workbooks.
using Parts = std::map<QString, QByteArray>;

// The arguments are XML fragments pasted in without escaping: rows for sheetData, <si> items for
// sharedStrings, <numFmt> and <xf> elements for the styles. A caller that passes text with & or <
// must escape it first.
inline Parts workbookParts(const QByteArray &sheetData, const QByteArray &sharedStrings = {},
                           const QByteArray &numFmts = {}, const QByteArray &cellXfs = {})
{
    Parts parts;
    // Declares no content types, so a reader has to find the parts through the relationships.
    parts[u"[Content_Types].xml"_qs] = "<Types/>";
    parts[u"_rels/.rels"_qs] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts[u"xl/workbook.xml"_qs] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The targets mix both legal forms: "/xl/sharedStrings.xml" counts from the package's root,
    // the other two from xl/, the folder of the workbook part. rId1 is the id the workbook's
    // <sheet> refers to.
    parts[u"xl/_rels/workbook.xml.rels"_qs] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    parts[u"xl/worksheets/sheet1.xml"_qs] =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>" +
        sheetData + "</sheetData></worksheet>";
    // Without shared strings the part is left out but its relationship stays, so many of the lists
    // also need the reader to accept a relationship whose target is missing.
    if (!sharedStrings.isEmpty())
        parts[u"xl/sharedStrings.xml"_qs] =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
            sharedStrings + "</sst>";
    // The fixed <xf> with format 0 is style 0, which cells without an s attribute use. The
    // caller's cellXfs therefore count from 1: the first one given is s="1".
    parts[u"xl/styles.xml"_qs] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts>" +
        numFmts + "</numFmts><cellXfs><xf numFmtId=\"0\"/>" + cellXfs + "</cellXfs></styleSheet>";
    return parts;
}

// Packs the parts in their order, deflated, or stored as they are (ZIP_CM_STORE); empty when
// libzip fails.
inline QByteArray zipOf(const Parts &parts, zip_int32_t method = ZIP_CM_DEFLATE)
{
    // An empty buffer that libzip grows as it writes, so the archive never needs a temporary file.
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, nullptr);
    if (!target)
        return {};
    // zip_close() and zip_discard() drop the archive's own reference; this extra one keeps the
    // buffer alive until the zip_source_free() at the end.
    zip_source_keep(target); // the packed bytes are read from it after zip_close()
    zip_t *zip = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    bool added = zip != nullptr;
    for (auto part = parts.cbegin(); added && part != parts.cend(); ++part) {
        // The last argument, 0, leaves the bytes owned by parts. libzip reads them only in
        // zip_close(), so parts must not change or go away before then.
        zip_source_t *content =
            zip_source_buffer(zip, part->second.constData(), zip_uint64_t(part->second.size()), 0);
        const zip_int64_t index =
            content ? zip_file_add(zip, part->first.toUtf8().constData(), content, ZIP_FL_ENC_UTF_8)
                    : -1;
        // zip_file_add() takes over the source only when it succeeds; after a failure it is still
        // ours to free. Freeing a null source does nothing.
        if (index < 0)
            zip_source_free(content);
        added = index >= 0 && zip_set_file_compression(zip, zip_uint64_t(index), method, 0) == 0;
    }
    QByteArray bytes;
    zip_stat_t stat;
    if (added && zip_close(zip) == 0 && zip_source_stat(target, &stat) == 0 &&
        zip_source_open(target) == 0) {
        bytes.resize(qsizetype(stat.size));
        // A short read gives an empty array, the same sign of failure as elsewhere, not a
        // half-filled one.
        if (zip_source_read(target, bytes.data(), stat.size) != zip_int64_t(stat.size))
            bytes.clear();
        zip_source_close(target);
    } else if (zip) {
        zip_discard(zip);
    }
    zip_source_free(target);
    return bytes;
}

// Packs entries (name, bytes) in their order, stored, names as given (duplicates, backslashes).
inline QByteArray storedZipOf(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    // The CRC-32 that zip headers carry, worked out bit by bit without a table: it starts from all
    // ones and is inverted at the end. Readers check unpacked data against it, so a wrong value
    // would get the entry refused for the wrong reason.
    const auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : data) {
            // char may be signed; without the cast a byte from 0x80 up would be sign-extended and
            // flip the upper 24 bits too.
            crc ^= quint8(byte);
            // 0u - (crc & 1u) is 0xFFFFFFFF when the low bit is set and 0 otherwise, so the
            // constant is XORed in or masked out without a branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Appends the low byte first, as zip wants: 0x04034b50 in 4 bytes becomes 50 4B 03 04, the
    // "PK\x03\x04" that withHeaderField() searches for.
    const auto le = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    // zip takes the local headers and data while directory collects the matching central records,
    // which can only follow after the last entry.
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        // Must be taken before the local header is appended, since the central record points at
        // that header. For the .ods list the first entry is at 0 and the second at 30 + 8 + 46 =
        // 84: header, name, data.
        const quint32 offset = quint32(zip.size());
        const quint32 crc = crc32(data);
        // Both headers share the fields from "needed" to the extra length; the central one adds a
        // field before them and five after. That makes 30 bytes before the name in the local
        // header and 46 in the central one, the offsets withHeaderField() relies on.
        const auto header = [&](QByteArray &out, bool central) {
            le(out, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                le(out, 20, 2); // made by
            le(out, 20, 2);     // needed
            le(out, 0, 2);      // flags
            le(out, 0, 2);      // stored
            le(out, 0, 4);      // time, date
            le(out, crc, 4);
            // Packed and unpacked size are equal because the data is stored as it is.
            le(out, quint32(data.size()), 4);
            le(out, quint32(data.size()), 4);
            le(out, quint32(name.size()), 2);
            le(out, 0, 2); // extra
            if (central) {
                le(out, 0, 2); // comment
                le(out, 0, 2); // disk
                le(out, 0, 2); // internal attributes
                le(out, 0, 4); // external attributes
                le(out, offset, 4);
            }
            out += name;
        };
        header(zip, false);
        zip += data;
        header(directory, true);
    }
    // Read before the directory is appended, because the end record must give the place where the
    // directory starts.
    const quint32 directoryOffset = quint32(zip.size());
    zip += directory;
    // The end record, by which readers find the directory: signature, two disk numbers, the entry
    // count for this disk and in total, the directory's size and offset, and an empty comment. The
    // counts have 2 bytes, so at most 65,535 entries fit.
    le(zip, 0x06054b50, 4);
    le(zip, 0, 4);
    le(zip, quint32(entries.size()), 2);
    le(zip, quint32(entries.size()), 2);
    le(zip, quint32(directory.size()), 4);
    le(zip, directoryOffset, 4);
    le(zip, 0, 2);
    return zip;
}

// zip with a field of the entry name's headers set to value (bytes wide, little-endian):
// localAt and centralAt are the field's offsets in the local header and the central directory.
inline QByteArray withHeaderField(QByteArray zip, const QByteArray &name, int localAt,
                                  int centralAt, quint32 value, int bytes)
{
    // Searches for the signature instead of walking the archive. A hit counts only when the name
    // stored there equals name, which also skips signature bytes that turn up by chance in packed
    // data. Entries sharing the name are all patched; if none matches, the archive comes back
    // unchanged.
    const auto patch = [&](const QByteArray &signature, int nameLengthAt, int nameAt, int fieldAt) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            const int length = quint8(zip[at + nameLengthAt]) | quint8(zip[at + nameLengthAt + 1])
                                                                    << 8;
            if (zip.mid(at + nameAt, length) != name)
                continue;
            // Overwrites in place, so the length stays the same and the offsets in the directory
            // remain right.
            for (int i = 0; i < bytes; ++i)
                zip[at + fieldAt + i] = char((value >> (8 * i)) & 0xFF);
        }
    };
    // Both copies are changed so that they agree with each other and differ only from the data.
    patch("PK\x03\x04", 26, 30, localAt);   // local header
    patch("PK\x01\x02", 28, 46, centralAt); // central directory
    return zip;
}

// zip with the unpacked size that the entry name claims in both its headers set to size.
inline QByteArray withClaimedSize(QByteArray zip, const QByteArray &name, quint32 size)
{
    // The packed size, four bytes earlier in both headers, stays true, so the entry's data can
    // still be found and unpacked.
    return withHeaderField(std::move(zip), name, 22, 24, size, 4);
}

// zip with the entry name's packing method said to be method (ZIP_CM_...) in both headers.
inline QByteArray withMethod(QByteArray zip, const QByteArray &name, quint16 method)
{
    // Only the label changes; the data stays packed as it was and will not unpack by the claimed
    // method.
    return withHeaderField(std::move(zip), name, 8, 10, method, 2);
}

// The same parts as entries, in order, for storedZipOf().
inline QList<std::pair<QByteArray, QByteArray>> entriesOf(const Parts &parts)
{
    // The map sorts by name, so "[Content_Types].xml" comes first, then "_rels/.rels", then the
    // parts under xl/.
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (const auto &[name, data] : parts)
        entries.append({name.toUtf8(), data});
    return entries;
}

// Row r (from 1) holding cells as LibreOffice writes a row: with every attribute it writes.
inline QByteArray libreOfficeRow(int r, const QByteArray &cells)
{
    // The references inside cells must name row r as well: a cell A3 in row 2 is one of the lists
    // to be refused.
    return "<row r=\"" + QByteArray::number(r) +
           "\" customFormat=\"false\" ht=\"12.8\" hidden=\"false\" customHeight=\"false\" "
           "outlineLevel=\"0\" collapsed=\"false\">" +
           cells + "</row>";
}

// One list file the reader must read as the spreadsheet shows it (text) or refuse (error: the
// start of its reason).
struct OddList
{
    // Points at a string literal and is not owned.
    const char *name;
    QByteArray bytes;
    // Its suffix matters for text tables, where it helps to choose the delimiter.
    QString fileName;
    // The list column's cells joined by \r\n with none at the end, an empty cell giving an empty
    // line; text that is no table is kept as it is, final line break included. In the rows of
    // oddLists() either this or error is filled, not both.
    QString text;
    QString error;
};

// The hostile and odd lists of the reader's table and its benchmark, each small.
inline QList<OddList> oddLists()
{
    QList<OddList> lists;
    // Expects success: error stays empty.
    const auto read = [&](const char *name, const QByteArray &bytes, const QString &text) {
        lists.append({name, bytes, u"a.xlsx"_qs, text, {}});
    };
    // Puts the common opening of the reader's message before error. The bracket it opens is not
    // closed, since only the start of the reason is given. Lists refused with another opening set
    // error themselves.
    const auto refused = [&](const char *name, const QByteArray &bytes, const QString &error) {
        lists.append({name, bytes, u"a.xlsx"_qs, {}, u"不是有效的 .xlsx 文件（"_qs + error});
    };
    // Digits that do not pack a thousandfold, so the bound on unpacking is not what refuses them.
    const auto digits = [](int count) {
        QByteArray text(count, '0');
        // A fixed seed gives the same digits on each run. The digit comes from the upper 16 bits
        // because the low bits of such a generator repeat after short periods; the multiplication
        // is meant to wrap at 32 bits.
        quint32 state = 12345;
        for (char &c : text) {
            state = state * 1103515245u + 12345u;
            c = char('0' + (state >> 16) % 10);
        }
        return text;
    };
    // Takes row 1, so rows added after it must start at 2.
    const QByteArray header =
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>户号</t></is></c></row>";
    // Adds rows 2 to cells + 1, all pointing at the same shared string. index is text, so "-1" or
    // "x" can be given as well.
    const auto sharedColumn = [&](int cells, const QByteArray &index) {
        QByteArray rows = header;
        for (int r = 2; r < cells + 2; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                    "\" t=\"s\"><v>" + index + "</v></c></row>";
        return rows;
    };

    // Memory: what the file makes, not what it points at many times.
    read("12,000 cells of one 30,000-character shared string: the column's bound",
         zipOf(workbookParts(sharedColumn(12000, "0"),
                             "<si><t>" + QByteArray("0308").repeated(7500) + "</t></si>")),
         {});
    // 12,000 cells of 30,000 characters come to 360 million, though the string is in the file once
    // and is itself under the limit of 32,767. The message lacks the opening refused() adds, so
    // the row read() has just appended gets its error here.
    lists.back().error = u"用户编号列的文字超过上限（64 MB）"_qs;
    refused(
        "a shared string of a million characters",
        zipOf(workbookParts(sharedColumn(3000, "0"), "<si><t>" + digits(1000000) + "</t></si>")),
        u"xl/sharedStrings.xml 第 1 行的文字超过 32767 个字符"_qs);
    refused("one cell of a million characters",
            zipOf(workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                digits(1000000) + "</t></is></c></row>")),
            u"xl/worksheets/sheet1.xml 第 1 行的文字超过 32767 个字符"_qs);
    {
        // The entities expand to no text at all, so a limit on text length would never notice
        // them; the declaration itself has to be refused.
        Parts parts = workbookParts(header);
        parts[u"xl/worksheets/sheet1.xml"_qs] =
            "<!DOCTYPE w [<!ENTITY a \"\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&b;&b;&b;</t></is></c>"
            "</row></sheetData></worksheet>";
        refused("entities that expand to nothing", zipOf(parts),
                u"xl/worksheets/sheet1.xml 含有文档类型声明"_qs);
    }
    // Blanks between rows are harmless XML, so only the mismatch is left to refuse: over 100,000
    // bytes unpacked against 1,000 claimed.
    refused("a part that unpacks to more than its header claims",
            withClaimedSize(zipOf(workbookParts(header + QByteArray(100000, ' '))),
                            "xl/worksheets/sheet1.xml", 1000),
            u"xl/worksheets/sheet1.xml 解压后比压缩包里声明的大小更大"_qs);
    {
        // The declaration defines no entity, and is refused all the same.
        Parts parts = workbookParts(header);
        parts[u"xl/workbook.xml"_qs].prepend("<?xml version=\"1.0\"?><!DOCTYPE workbook>");
        refused("a document type declaration in the workbook", zipOf(parts),
                u"xl/workbook.xml 含有文档类型声明"_qs);
    }

    // What the spreadsheet shows.
    read("shared strings one per line, whitespace between elements",
         zipOf(workbookParts(sharedColumn(2, "1"),
                             "<si><t>x</t>\n</si>\n<si>\n<t>03081659</t>\n</si>\n")),
         u"户号\r\n03081659\r\n03081659"_qs);
    // A2 keeps its leading blank; A3 loses the line break before its text and the blank after it.
    read("xml:space=\"preserve\" keeps the blanks, others are trimmed",
         zipOf(workbookParts(sharedColumn(1, "0") + "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v>"
                                                    "</c></row>",
                             "<si><t xml:space=\"preserve\"> 0308001</t></si>"
                             "<si><t>\n0308002 </t></si>")),
         u"户号\r\n 0308001\r\n0308002"_qs);
    // _x0030_ is "0". In the inline string _x005F_ yields "_", and the "x0030_" after it must not
    // be decoded in a second pass, so the cell shows _x0030_308.
    read("_xHHHH_ escapes decoded in shared and inline strings, _x005F_ an underscore",
         zipOf(workbookParts(sharedColumn(1, "0") + "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is>"
                                                    "<t>_x005F_x0030_308</t></is></c></row>",
                             "<si><t>_x0030_308001</t></si>")),
         u"户号\r\n0308001\r\n_x0030_308"_qs);
    read("number format 0 redefined with an empty code is General",
         zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\"><v>308001</v></c></row>", {},
                             "<numFmt numFmtId=\"0\" formatCode=\"\"/>")),
         u"户号\r\n308001"_qs);
    {
        // Serial 0 in date format 14 is 1904-01-01 when days count from 1904. A3 has no date
        // format, so its 30800 stays a number.
        Parts parts = workbookParts(header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0</v></c></row>"
                                             "<row r=\"3\"><c r=\"A3\"><v>30800</v></c></row>",
                                    {}, {}, "<xf numFmtId=\"14\"/>");
        parts[u"xl/workbook.xml"_qs].replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
        // The extension's element has the same local name, comes later and says 0; a reader that
        // ignores namespaces would let it undo the real setting.
        parts[u"xl/workbook.xml"_qs].replace(
            "</workbook>",
            "<extLst><ext uri=\"{x}\" xmlns:x15=\"http://schemas.microsoft.com/office/"
            "spreadsheetml/2010/11/main\"><x15:workbookPr date1904=\"0\"/></ext></extLst>"
            "</workbook>");
        read("date1904 from the main workbookPr, not an extension's", zipOf(parts),
             u"户号\r\n1904-01-01\r\n30800"_qs);
    }
    {
        // Everything under xl/ moves to book/, and only the root relationship is edited: the
        // sheet's target is relative and follows the workbook. The data is copied, so parts still
        // serves the next two lists.
        Parts parts = workbookParts(header + "<row r=\"2\"><c r=\"A2\"><v>308001</v></c></row>");
        Parts moved;
        for (auto &[name, data] : parts) {
            QString to = name;
            to.replace(u"xl/"_qs, u"book/"_qs);
            moved[to] = data;
        }
        moved[u"_rels/.rels"_qs].replace("xl/workbook.xml", "book/workbook.xml");
        read("parts at other paths, found through the relationships", zipOf(moved),
             u"户号\r\n308001"_qs);
        QList<std::pair<QByteArray, QByteArray>> entries = entriesOf(parts);
        for (auto &entry : entries)
            entry.first.replace('/', '\\');
        read("zip names with backslashes", storedZipOf(entries), u"户号\r\n308001"_qs);
        entries = entriesOf(parts);
        // The second copy holds 308009 instead of 308001, so picking either entry would silently
        // give one of two different lists. replace() changes parts itself, but entries already has
        // the old bytes.
        entries.append({"xl/worksheets/sheet1.xml",
                        parts[u"xl/worksheets/sheet1.xml"_qs].replace("308001", "308009")});
        refused("two zip entries of one name", storedZipOf(entries),
                u"压缩包中有两个名为 xl/worksheets/sheet1.xml 的条目"_qs);
    }
    // Neither a missing <v> nor an empty one may be taken as index 0; only A4 shows the string.
    read("empty shared-string cells are empty cells",
         zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\" t=\"s\"/></row>"
                                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v/></c></row>"
                                      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>0</v></c></row>",
                             "<si><t>0308001</t></si>")),
         u"户号\r\n\r\n\r\n0308001"_qs);
    {
        // Both formats have the id 164. If the one inside <dxf> won, the cell would show
        // 3081659.00 instead of the eight digits.
        Parts parts = workbookParts(
            header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>3081659</v></c></row>", {},
            "<numFmt numFmtId=\"164\" formatCode=\"00000000\"/>", "<xf numFmtId=\"164\"/>");
        parts[u"xl/styles.xml"_qs].replace(
            "</styleSheet>",
            "<dxfs><dxf><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></dxf></dxfs></styleSheet>");
        read("a conditional format's number format is no cell format", zipOf(parts),
             u"户号\r\n03081659"_qs);
    }
    // The table holds styles 0 and 1. Falling back to the last one would pad the number to
    // 03081659.
    read("a style index one past the table is General",
         zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\" s=\"2\"><v>3081659</v></c></row>",
                             {}, "<numFmt numFmtId=\"164\" formatCode=\"00000000\"/>",
                             "<xf numFmtId=\"164\"/>")),
         u"户号\r\n3081659"_qs);
    {
        // The styles the workbook names first; with the relations walked in any other order, one
        // of the others (no styles, so General) would be taken.
        Parts parts = workbookParts(
            header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>3081659</v></c></row>", {},
            "<numFmt numFmtId=\"164\" formatCode=\"00000000\"/>", "<xf numFmtId=\"164\"/>");
        QByteArray others;
        for (int id = 10; id < 30; ++id)
            others += "<Relationship Id=\"rId" + QByteArray::number(id) +
                      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/styles\" Target=\"missing" +
                      QByteArray::number(id) + ".xml\"/>";
        parts[u"xl/_rels/workbook.xml.rels"_qs].replace("</Relationships>",
                                                        others + "</Relationships>");
        read("two relations of one type: the first in the document", zipOf(parts),
             u"户号\r\n03081659"_qs);
    }
    // Joining every <t> below the item would give 030800199.
    read("a <t> inside an extension of a string item is not joined",
         zipOf(workbookParts(sharedColumn(1, "0"),
                             "<si><t>0308001</t><extLst><ext uri=\"{x}\"><t>9</t></ext></extLst>"
                             "<x:other xmlns:x=\"urn:x\"><t>9</t></x:other></si>")),
         u"户号\r\n0308001"_qs);
    read("an _xHHHH_ escape at the very end of a text",
         zipOf(workbookParts(sharedColumn(1, "0"), "<si><t>030800_x0031_</t></si>")),
         u"户号\r\n0308001"_qs);
    // 0.000004 of a day is about 0.35 seconds, so the value rounds up to 46090, which is
    // 2026-03-09; at midnight no time is shown.
    read("a time within half a second of midnight is the next day, -0 is 0",
         zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>46089.999996</v></c>"
                                      "</row><row r=\"3\"><c r=\"A3\"><v>-0</v></c></row>",
                             {}, {}, "<xf numFmtId=\"22\"/>")),
         u"户号\r\n2026-03-09\r\n0"_qs);
    // Quoted and backslash-escaped digits are literal, so 1659 becomes 0308 followed by 1659. In
    // "0000 0000" the digits fill from the right across the blank: 0308 1659. A5 is the next
    // double above 3081659 and must show no fraction.
    read(
        "formats that print their own digits",
        zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1659</v></c></row>"
                                     "<row r=\"3\"><c r=\"A3\" s=\"2\"><v>1759</v></c></row>"
                                     "<row r=\"4\"><c r=\"A4\" s=\"3\"><v>3081659</v></c></row>"
                                     "<row r=\"5\"><c r=\"A5\"><v>3081659.0000000005</v></c></row>",
                            {},
                            "<numFmt numFmtId=\"164\" formatCode=\"&quot;0308&quot;0000\"/>"
                            "<numFmt numFmtId=\"165\" formatCode=\"\\0\\3\\0\\80000\"/>"
                            "<numFmt numFmtId=\"166\" formatCode=\"0000 0000\"/>",
                            "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>")),
        u"户号\r\n03081659\r\n03081759\r\n0308 1659\r\n3081659"_qs);
    // Styles that are missing mean General, but styles that are there and cannot be unpacked must
    // not be passed over, as the numbers might then show wrongly.
    refused("an unreadable styles part",
            withMethod(zipOf(workbookParts(header), ZIP_CM_STORE), "xl/styles.xml", ZIP_CM_BZIP2),
            u"xl/styles.xml 无法解压"_qs);
    // The second cell is in column B, so the repeated row number is the only thing wrong.
    refused("a row number repeated",
            zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\"><v>308001</v></c></row>"
                                         "<row r=\"2\"><c r=\"B2\"><v>308002</v></c></row>")),
            u"xl/worksheets/sheet1.xml 中的第 2 行不在前一行之后"_qs);
    // Indexes count from 0, so with one string 1 is already too far.
    refused("a shared-string index out of range",
            zipOf(workbookParts(sharedColumn(1, "1"), "<si><t>0308001</t></si>")),
            u"xl/worksheets/sheet1.xml 中的单元格 A2 引用第 1 个共享字符串，但只有 1 个"_qs);
    refused("a negative shared-string index",
            zipOf(workbookParts(sharedColumn(1, "-1"), "<si><t>0308001</t></si>")),
            u"xl/worksheets/sheet1.xml 中的单元格 A2 引用第 -1 个共享字符串"_qs);
    refused("a shared-string index that is no number",
            zipOf(workbookParts(sharedColumn(1, "x"), "<si><t>0308001</t></si>")),
            u"xl/worksheets/sheet1.xml 中的单元格 A2 的共享字符串编号“x”不是数字"_qs);
    refused("a reference without a row",
            zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A0\"><v>308001</v></c></row>")),
            u"xl/worksheets/sheet1.xml 中的单元格引用“A0”无效"_qs);
    refused("two cells of one column in a row",
            zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A2\"><v>308001</v></c>"
                                         "<c r=\"A2\"><v>308002</v></c></row>")),
            u"xl/worksheets/sheet1.xml 中的单元格 A2 不在同一行前一个单元格之后"_qs);
    refused("a reference to another row",
            zipOf(workbookParts(header + "<row r=\"2\"><c r=\"A3\"><v>308001</v></c></row>")),
            u"xl/worksheets/sheet1.xml 中的单元格 A3 不在它所在的行"_qs);
    refused("rows out of order",
            zipOf(workbookParts(header + "<row r=\"3\"><c r=\"A3\"><v>308001</v></c></row>"
                                         "<row r=\"2\"><c r=\"A2\"><v>308002</v></c></row>")),
            u"xl/worksheets/sheet1.xml 中的第 2 行不在前一行之后"_qs);

    // Text tables: the delimiter by the suffix and the first record outside its quotes.
    const auto text = [&](const char *name, const QByteArray &bytes, const QString &fileName,
                          const QString &shown) {
        lists.append({name, bytes, fileName, shown, {}});
    };
    text("a .tsv whose header holds a comma", "户号,名\t金额\n0308001\t1,5\n", u"a.tsv"_qs,
         u"户号,名\r\n0308001"_qs);
    // The tab wins over the comma; split at commas, the second title would be "户\t户号".
    text("a .txt whose header holds a comma and a tab", "名,户\t户号\r\n张\t0308001\r\n",
         u"a.txt"_qs, u"户号\r\n0308001"_qs);
    // With no delimiter outside the quotes the file is no table, so quotes, tab and line breaks
    // all stay.
    text("a .txt with a tab only inside quotes is the pasted text", "\"0308\t001\"\r\n0308002\r\n",
         u"a.txt"_qs, u"\"0308\t001\"\r\n0308002\r\n"_qs);
    text("a .csv of semicolons", "名;户号\r\n张;0308001\r\n", u"a.csv"_qs, u"户号\r\n0308001"_qs);
    text("a .csv whose commas are inside quotes", "\"张,三\"\t户号\r\nx\t0308001\r\n", u"a.csv"_qs,
         u"户号\r\n0308001"_qs);
    // Undoing the CSV quotes leaves ="03081759", a formula spreadsheets use to keep leading zeros;
    // its text is what counts.
    text("a .csv cell \"=\"\"...\"\"\"", "户号\r\n\"=\"\"03081759\"\"\"\r\n", u"a.csv"_qs,
         u"户号\r\n03081759"_qs);

    // Files that are no .xlsx, named with what to do.
    const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Only the first 8 bytes mean anything, the signature of an OLE compound file; zeros fill it
    // up to 512.
    lists.append({"an old .xls",
                  ole + QByteArray(504, '\0'),
                  u"a.xls"_qs,
                  {},
                  u"这是旧版 Excel 工作簿（.xls），无法读取：请在 Excel 中另存为 .xlsx"_qs});
    // The same bytes under another suffix: the content decides, not the name.
    lists.append({"an old .xls named .txt",
                  ole + QByteArray(504, '\0'),
                  u"a.txt"_qs,
                  {},
                  u"这是旧版 Excel 工作簿（.xls）"_qs});
    const QString stream = u"EncryptedPackage"_qs;
    // Encrypted workbooks are compound files too, told from an old .xls by this stream name, which
    // such files store as UTF-16, two bytes a character.
    lists.append({"an encrypted workbook",
                  ole + QByteArray(504, '\0') +
                      QByteArray(reinterpret_cast<const char *>(stream.utf16()), stream.size() * 2),
                  u"a.xlsx"_qs,
                  {},
                  u"工作簿设有打开密码（已加密）"_qs});
    // storedZipOf() keeps "mimetype" as the first entry; a Parts map would sort "content.xml"
    // before it.
    lists.append({"an .ods",
                  storedZipOf({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                               {"content.xml", "<office:document-content/>"}}),
                  u"a.ods"_qs,
                  {},
                  u"这是 OpenDocument 表格（.ods）"_qs});
    // An empty file gets a reason of its own instead of a complaint about a broken archive.
    lists.append({"an empty file named .xlsx", {}, u"a.xlsx"_qs, {}, u"文件是空的（0 字节）"_qs});
    return lists;
}

} // namespace velmora::test
