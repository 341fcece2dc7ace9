#pragma once

#include "queries/queries.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

// The outcome of reportWorkbook(): the workbook's bytes, or the reason it could not be made.
struct WorkbookBytes
{
    QByteArray bytes;
    QString error; // empty exactly when bytes hold the workbook
};

// The batch's report as an .xlsx workbook, to be saved in folder (an existing folder).
//
// Sheet 报告 holds the CSV's header and rows: 户号, 结果 and 说明 as text cells (never a formula,
// whatever they begin with), 行号, 记录数 and 截图记录行 as numbers, and 截图 as the picture's
// path, a hyperlink to it when it was written: relative from folder when the picture lies in or
// below it, else an absolute file: link. The header row is bold and frozen, an autofilter spans the
// table, and each column is as wide as its widest cell (a wide character, as in Chinese, counts
// two). Sheet 未找到记录 holds the entries with no record, one per row, in list order. When rows
// hold numbered pictures (exportEveryRecord()), sheet 多条记录 follows: 行号, 户号, 第几条, 记录行,
// 截图 (a link when written) and 说明 (why not), one row per picture in list order, its header
// bold and frozen, each column as wide as its widest cell.
//
// Its texts stand in the workbook's shared-string table, each once. A text cell holds at most
// 32,767 characters: a longer text is cut to 32,766 and an ellipsis. A character XML cannot hold
// (a control character other than tab and line feed, U+FFFE, U+FFFF) is written as _xHHHH_,
// which a spreadsheet reads back as the character, and a lone surrogate as U+FFFD.
//
// A sheet holds at most MaxSheetRows rows; the rows past them continue on sheets of the same name
// followed by " (2)", " (3)", ... each with its own header. A sheet links at most MaxSheetLinks
// pictures (the spreadsheet's own bound); past them the path is plain text.
//
// The workbook's title and creation time (created) are in its properties, and Velmora is named
// as the application that wrote it. It is made in memory, its sheets formatted and compressed on
// all cores; nothing is written to disk. The error is the reason alone, without a path (no memory,
// or a workbook past the 4 GiB that its zip format holds).
WorkbookBytes reportWorkbook(const QList<EntryOutcome> &rows, const QString &folder,
                             const QDateTime &created);

inline constexpr qsizetype MaxSheetRows = 1048576;
inline constexpr qsizetype MaxSheetLinks = 65530;

// The link from a report in folder to the picture at path: a relative link when path lies in or
// below folder, else an absolute file: link; written as linkPath() writes a path (the path's own
// characters, only what a URL cannot hold percent-encoded).
QString pictureLink(const QString &folder, const QString &path);

} // namespace velmora
