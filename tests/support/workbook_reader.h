#pragma once
// Reads an .xlsx workbook the way a real reader does: through Python's openpyxl.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::test {

// One cell as openpyxl reads it.
struct WorkbookCell
{
    QString value; // a number as its shortest text ("3", not "3.0"); empty for an empty cell
    QChar type;    // openpyxl's data type: 's' text, 'n' number (also an empty cell), 'f' formula
    QString link;  // the hyperlink's target; empty for none
    bool bold = false;
};

struct WorkbookSheet
{
    QString title;
    QString frozen;     // the top-left cell below and right of the frozen panes ("A2"); empty: none
    QString autoFilter; // the autofilter's range ("A1:G5"); empty: none
    QList<double> widths; // each column's width, from A on, as far as one is set
    QList<QList<WorkbookCell>> rows;
};

struct Workbook
{
    QString title, created, application; // created as ISO 8601
    QList<WorkbookSheet> sheets;
};

// A Python 3 that has openpyxl (Debian's python3-openpyxl is for the system's own Python, which
// another one first on the PATH may not be); empty when there is none.
inline QString workbookPython()
{
    static const QString found = [] {
        QStringList candidates{QStringLiteral("/usr/bin/python3")};
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!onPath.isEmpty())
            candidates.append(onPath);
        for (const QString &python : candidates) {
            QProcess probe;
            probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (probe.waitForFinished() && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// The workbook at path; nullopt when openpyxl cannot read it (or there is no openpyxl).
inline std::optional<Workbook> readWorkbook(const QString &path)
{
    static const char *script = R"(
import json, sys, zipfile, re
import openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1])
app = zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml').decode('utf-8')
m = re.search(r'<Application>(.*?)</Application>', app)
def text(v):
    if v is None: return ''
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
out = {'title': book.properties.title or '', 'application': m.group(1) if m else '',
       'created': book.properties.created.isoformat() if book.properties.created else '',
       'sheets': []}
for sheet in book.worksheets:
    widths = []
    for c in range(1, sheet.max_column + 1):
        d = sheet.column_dimensions.get(get_column_letter(c))
        widths.append(d.width if d is not None and d.width else 0)
    rows = [[{'v': text(cell.value), 't': cell.data_type,
              'l': cell.hyperlink.target if cell.hyperlink is not None else '',
              'b': bool(cell.font and cell.font.b)} for cell in row] for row in sheet.iter_rows()]
    out['sheets'].append({'title': sheet.title, 'frozen': sheet.freeze_panes or '',
                          'filter': sheet.auto_filter.ref or '', 'widths': widths, 'rows': rows})
json.dump(out, sys.stdout)
)";
    const QString python = workbookPython();
    if (python.isEmpty())
        return std::nullopt;
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    Workbook book{root[u"title"].toString(),
                  root[u"created"].toString(),
                  root[u"application"].toString(),
                  {}};
    for (const QJsonValue &s : root[u"sheets"].toArray()) {
        const QJsonObject sheet = s.toObject();
        WorkbookSheet read{sheet[u"title"].toString(),
                           sheet[u"frozen"].toString(),
                           sheet[u"filter"].toString(),
                           {},
                           {}};
        for (const QJsonValue &w : sheet[u"widths"].toArray())
            read.widths.append(w.toDouble());
        for (const QJsonValue &r : sheet[u"rows"].toArray()) {
            QList<WorkbookCell> cells;
            for (const QJsonValue &c : r.toArray()) {
                const QJsonObject cell = c.toObject();
                cells.append({cell[u"v"].toString(), QChar(cell[u"t"].toString().front()),
                              cell[u"l"].toString(), cell[u"b"].toBool()});
            }
            read.rows.append(cells);
        }
        book.sheets.append(read);
    }
    return book;
}

} // namespace velmora::test
