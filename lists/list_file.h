#pragma once

#include "lists/list_text.h"
#include "lists/xlsx.h"

#include <QByteArray>
#include <QString>

namespace velmora {

struct ListOptions
{
    QString requestedColumn; // as the user named it: a header text or a number from 1; empty: none
    QString sheet;           // an .xlsx's sheet by name; empty: the first
};

struct ListRead
{
    bool ok = false;
    // The list as the batch takes a pasted one. A table gives one line per row (CR LF between),
    // its account column's cell on its row's line, the header row included: line k is row k.
    QString text;
    QString error; // why the list could not be read, without the file's name
    // A table in which the default rule finds no account column: the user may name one
    // (previewTable() shows them).
    bool noAccountColumn = false;
    ListEncoding encoding = ListEncoding::Utf8; // of a text list or table
    bool table = false;
    bool columnByRule = false; // the column was chosen by the default rule, not named
    QString columnDescription; // a table's column: its number, letter and header, for the user
};

// Reads an account list from its bytes. fileName (may be empty, for standard input) gives the
// kind by its suffix: ".xlsx" (or a zip's bytes) is a workbook, ".csv" and ".tsv" are tables, so
// is a ".txt" whose first record holds a tab outside quotes (a spreadsheet's "Unicode text"), and
// so is any text when options.requestedColumn is set; anything else is the pasted text, only
// decoded. A table's delimiter is delimiterOf() its text and suffix. A table without
// options.requestedColumn takes the column whose header is 用户编号, 户号 or 账号, else the first
// one in which most non-empty cells pass the entry test.
ListRead readAccountList(const QByteArray &bytes, const QString &fileName,
                         const ListOptions &options, const XlsxLimits &limits = {});

// True for the suffixes a list file may have when dropped on the window: .txt, .csv, .tsv, .xlsx,
// and .xls and .ods, which the reading refuses with what to do.
bool isListFileName(const QString &fileName);

} // namespace velmora
