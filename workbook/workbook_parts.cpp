/*
 * Builds the parts of an .xlsx package that describe the workbook rather than hold its cells,
 * mostly from the sheets listed in a WorkbookOutline. Each part is made in a buffer of its own
 * with no shared state, so they can be made in any order, but from the same outline. What ties
 * them is numbering: the sheet at index s has the part, relation and sheet id numbered s + 1.
 * Sheets marked as reports also get a filter range and print titles, and the document properties
 * list the latter again.
 */
#include "workbook/workbook_parts.h"

#include "workbook/xml_buffer.h"

#include <algorithm>

namespace velmora {

namespace {

// A sheet's name as a formula names it.
QString quotedName(const QString &name)
{
    // An apostrophe within the name is doubled, as a formula needs: it's becomes 'it''s'. The
    // outer quotes are added whatever the name holds, so names with blanks need no test.
    return u'\'' + QString(name).replace(u'\'', u"''"_qs) + u'\'';
}

} // namespace

// A reader learns a part's type here, by its full name from an Override or else by its extension
// from a Default. A new part with a type of its own needs an Override, or it passes for plain
// application/xml; a .rels part, such as a sheet's link relations, needs none.
QByteArray contentTypesPart(const WorkbookOutline &workbook)
{
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
    // These names must agree with the targets in workbookRelationsPart(): the sheet at index 0 is
    // sheet1.xml.
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        xml.raw("<Override PartName=\"/xl/worksheets/sheet");
        xml.number(qint64(s) + 1);
        xml.raw(".xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    }
    xml.raw("</Types>");
    return out;
}

// A reader's way into the package: from here it finds the workbook and the two property parts. The
// targets are relative to the package's root, hence the xl/ that the targets in
// workbookRelationsPart() go without.
QByteArray packageRelationsPart()
{
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<Relationships xmlns=\"");
    xml.raw(RelationsNamespace);
    xml.raw("\"><Relationship Id=\"rId1\" Type=\"");
    xml.raw(DocumentRelations);
    xml.raw("/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"");
    xml.raw(DocumentRelations);
    xml.raw("/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
    return out;
}

QByteArray appPropertiesPart(const WorkbookOutline &workbook)
{
    // The reports are counted beforehand because the counts are written ahead of the names. Three
    // sheets, two of them reports, give 3 worksheets, 2 named ranges and a list of 5 titles.
    qsizetype reportSheets = 0;
    for (const SheetOutline &sheet : workbook.sheets)
        reportSheets += sheet.report ? 1 : 0;
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    // The heading vector's size of 4 counts its variants: two headings, each followed by its
    // number.
    xml.raw("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "extended-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/docPropsVTypes\"><Application>Velmora</Application><DocSecurity>0</DocSecurity>"
            "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"4\" "
            "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
            "<vt:variant><vt:i4>");
    xml.number(qint64(workbook.sheets.size()));
    xml.raw("</vt:i4></vt:variant><vt:variant><vt:lpstr>Named Ranges</vt:lpstr></vt:variant>"
            "<vt:variant><vt:i4>");
    xml.number(reportSheets);
    xml.raw("</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"");
    xml.number(qint64(workbook.sheets.size()) + reportSheets);
    xml.raw("\" baseType=\"lpstr\">");
    // The titles stand in the order of the headings, the sheets first and then the named ranges,
    // since a reader can share them out only by position and count.
    for (const SheetOutline &sheet : workbook.sheets) {
        xml.raw("<vt:lpstr>");
        xml.text(sheet.name);
        xml.raw("</vt:lpstr>");
    }
    // One title for each report sheet, its print titles. The filter range that workbookPart() also
    // defines is hidden, and is left out both here and in the count above.
    for (const SheetOutline &sheet : workbook.sheets) {
        if (!sheet.report)
            continue;
        xml.raw("<vt:lpstr>");
        xml.text(quotedName(sheet.name) + u"!Print_Titles"_qs);
        xml.raw("</vt:lpstr>");
    }
    xml.raw("</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
            "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
            "<AppVersion>12.0000</AppVersion></Properties>");
    return out;
}

QByteArray corePropertiesPart(const WorkbookOutline &workbook)
{
    // The Z in the format is a plain letter and converts nothing, so toUTC() has to come first:
    // 08:30 at UTC+8 is written as 00:30:00Z. The one time serves as both created and modified.
    const QByteArray created =
        workbook.created.toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"_qs).toLatin1();
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
            "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
            "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
            "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>");
    xml.text(workbook.title);
    xml.raw("</dc:title><dc:creator>Velmora</dc:creator><cp:lastModifiedBy>Velmora"
            "</cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">");
    xml.raw(created);
    xml.raw("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">");
    xml.raw(created);
    xml.raw("</dcterms:modified></cp:coreProperties>");
    return out;
}

QByteArray workbookPart(const WorkbookOutline &workbook)
{
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<workbook xmlns=\"");
    xml.raw(MainNamespace);
    xml.raw("\" xmlns:r=\"");
    xml.raw(DocumentRelations);
    xml.raw("\"><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" "
            "windowHeight=\"9660\"/></bookViews><sheets>");
    // The order here is the order of the sheets' tabs. The r:id must be the one
    // workbookRelationsPart() gives the same sheet, or the tab would open another part.
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        xml.raw("<sheet name=\"");
        xml.text(workbook.sheets[s].name);
        xml.raw("\" sheetId=\"");
        xml.number(qint64(s) + 1);
        xml.raw("\" r:id=\"rId");
        xml.number(qint64(s) + 1);
        xml.raw("\"/>");
    }
    // Each report sheet's autofilter range and its header as the rows printed on every page.
    xml.raw("</sheets><definedNames>");
    // localSheetId is the sheet's position from 0, unlike the sheetId above, and sheets that are
    // no reports count as well: if the second sheet alone is a report, its names carry 1. Without
    // it the names would belong to the whole workbook, and two reports would define the same one
    // twice.
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        const SheetOutline &sheet = workbook.sheets[s];
        if (!sheet.report)
            continue;
        xml.raw("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"");
        xml.number(qint64(s));
        xml.raw("\" hidden=\"1\">");
        // The rows are counted from the header, so 120 gives $A$1:$G$120. A sheet of 0 rows still
        // gets $A$1:$G$1, as no range can end at row 0. Columns A to G are fixed here, so a change
        // to a report's columns has to be made here too.
        xml.text(quotedName(sheet.name) + u"!$A$1:$G$"_qs +
                 QString::number(std::max<qsizetype>(sheet.rows, 1)));
        xml.raw("</definedName>");
    }
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        const SheetOutline &sheet = workbook.sheets[s];
        if (!sheet.report)
            continue;
        xml.raw("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"");
        xml.number(qint64(s));
        xml.raw("\">");
        xml.text(quotedName(sheet.name) + u"!$1:$1"_qs);
        xml.raw("</definedName>");
    }
    // fullCalcOnLoad has the spreadsheet work out formulas as it opens the file instead of relying
    // on values stored with them.
    xml.raw("</definedNames><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
    return out;
}

QByteArray workbookRelationsPart(const WorkbookOutline &workbook)
{
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<Relationships xmlns=\"");
    xml.raw(RelationsNamespace);
    xml.raw("\">");
    // The sheets take the first ids so that workbookPart() can name them from the index alone. A
    // further relation belongs after them.
    for (size_t s = 0; s < workbook.sheets.size(); ++s) {
        xml.raw("<Relationship Id=\"rId");
        xml.number(qint64(s) + 1);
        xml.raw("\" Type=\"");
        xml.raw(DocumentRelations);
        xml.raw("/worksheet\" Target=\"worksheets/sheet");
        xml.number(qint64(s) + 1);
        xml.raw(".xml\"/>");
    }
    // The ids go on after the sheets': with 3 sheets the styles are rId4 and the shared strings
    // rId5.
    xml.raw("<Relationship Id=\"rId");
    xml.number(qint64(workbook.sheets.size()) + 1);
    xml.raw("\" Type=\"");
    xml.raw(DocumentRelations);
    xml.raw("/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId");
    xml.number(qint64(workbook.sheets.size()) + 2);
    xml.raw("\" Type=\"");
    xml.raw(DocumentRelations);
    xml.raw("/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    return out;
}

// cellStart() writes a Style as its number, which a reader takes as a position in cellXfs. The
// order there is therefore fixed by the Style values: 0 is the default, 1 bold, 2 the text format
// (number format 49), 3 the blue underlined link. A format put in between would restyle the cells
// numbered after it.
QByteArray stylesPart()
{
    QByteArray out;
    XmlBuffer xml(out);
    xml.raw(Prolog);
    xml.raw("<styleSheet xmlns=\"");
    xml.raw(MainNamespace);
    // Fonts, fills and borders are also named by position, and xfId is a position in cellStyleXfs:
    // the link format takes font 2 and, through xfId 1, the Hyperlink style. The second fill stays
    // although no format uses it, since spreadsheets reserve the first two places for none and
    // gray125. Each count must follow its list.
    xml.raw("\"><fonts count=\"3\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
            "<family val=\"2\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/>"
            "<family val=\"2\"/></font><font><u/><sz val=\"11\"/><color rgb=\"FF0000FF\"/>"
            "<name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
            "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
            "<left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/><xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\" "
            "applyNumberFormat=\"0\" applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" "
            "applyProtection=\"0\"><alignment vertical=\"top\"/><protection locked=\"0\"/></xf>"
            "</cellStyleXfs><cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\" applyFont=\"1\"/><xf numFmtId=\"49\" fontId=\"0\" "
            "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"0\" "
            "fontId=\"2\" fillId=\"0\" borderId=\"0\" xfId=\"1\" applyAlignment=\"1\" "
            "applyProtection=\"1\"/></cellXfs><cellStyles count=\"2\"><cellStyle "
            "name=\"Hyperlink\" xfId=\"1\" builtinId=\"8\"/><cellStyle name=\"Normal\" "
            "xfId=\"0\" builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles "
            "count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
            "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
    return out;
}

} // namespace velmora
