#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// The parts of a workbook's package that are not its sheets' own: what it holds, how its parts
// relate, its properties and its styles. The sheets' XML (the report's, in report_workbook.cpp)
// refers to them through the names and style indices below.

namespace velmora {

inline constexpr char Prolog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr char MainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char RelationsNamespace[] =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char DocumentRelations[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The cell styles of stylesPart(), by their index: the default, the header's bold, the text
// format ("@", built in as 49) and the links'.
enum Style { Plain = 0, Bold = 1, TextCell = 2, Link = 3 };

// A sheet as the workbook's own parts name it: sheet N is xl/worksheets/sheetN.xml, from 1.
struct SheetOutline
{
    QString name;
    // A table of the report: its header row (row 1) printed on every page, an autofilter over
    // columns A to G.
    bool report = false;
    qsizetype rows = 0; // the rows it shows, a header included
};

struct WorkbookOutline
{
    std::vector<SheetOutline> sheets;
    QString title;     // the document's title in its properties
    QDateTime created; // and when it was made
};

// [Content_Types].xml, _rels/.rels, docProps/app.xml (Velmora as the application),
// docProps/core.xml, xl/workbook.xml (the sheets; a report sheet's autofilter range and print
// titles), xl/_rels/workbook.xml.rels (the sheets, the styles, the shared strings) and
// xl/styles.xml. The shared strings' part is SharedStrings' (shared_strings.h).
QByteArray contentTypesPart(const WorkbookOutline &workbook);
QByteArray packageRelationsPart();
QByteArray appPropertiesPart(const WorkbookOutline &workbook);
QByteArray corePropertiesPart(const WorkbookOutline &workbook);
QByteArray workbookPart(const WorkbookOutline &workbook);
QByteArray workbookRelationsPart(const WorkbookOutline &workbook);
QByteArray stylesPart();

} // namespace velmora
