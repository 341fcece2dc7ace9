#pragma once

#include "workbook/workbook_parts.h"
#include "workbook/xml_buffer.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// The cells of a sheet's XML as a spreadsheet reads them back, their columns' widths, and the
// links a sheet holds.

namespace velmora {

// A cell holds at most this many characters.
inline constexpr qsizetype MaxCellText = 32767;
// A spreadsheet's longest link, in characters; a longer one is shown as plain text.
inline constexpr qsizetype MaxLinkLength = 2079;

// How many columns a text takes in a spreadsheet's cell: a wide character (CJK ideographs, kana,
// Hangul, full-width forms) counts two, every other character one.
qsizetype displayWidth(QStringView text);

// How many characters value takes in decimal, a minus sign included.
qsizetype digitCount(qsizetype value);

// A column's width as the sheet's XML states it ("9.140625") for a width in characters, as a
// spreadsheet stores it: the characters (two more, for the margins; at most 255) of a 7-pixel
// digit, with 5 pixels of padding, in 1/256ths of a character.
QByteArray columnWidth(qsizetype characters);

// The text as a cell holds it: at most MaxCellText characters, a longer one cut to one fewer and
// an ellipsis (never between the halves of a surrogate pair); cut holds the text then.
QStringView cellText(QStringView value, QString &cut);

// A cell at column (A to Z) and row (from 1): a number, or the text at index in the workbook's
// shared strings, of the given style.
void numberCell(XmlBuffer &xml, char column, qsizetype row, qsizetype value);
void sharedTextCell(XmlBuffer &xml, char column, qsizetype row, Style style, qint32 index);

// An item of the shared-string table holding text (at most MaxCellText characters), marked to
// keep its blanks where a reader would drop them: a space, tab or line feed first or last.
void stringItem(XmlBuffer &xml, QStringView text);

// A path (with "/" between its folders) as a link's target holds it, the form a spreadsheet
// itself writes: the path's own characters, Chinese ones too, and percent-encoded (as UTF-8) only
// those a URL cannot hold as they are: a control character, a blank, and " # % < > ? [ \ ] ^ `
// { | }. A lone surrogate becomes U+FFFD.
QString linkPath(QStringView path);

// Links [from, to) of a sheet's relationships part (xl/worksheets/_rels/sheetN.xml.rels), each
// link k as relation rId(k + 1), with the part's start before the first and its end after the
// last.
void linkRelations(const std::vector<QString> &links, qsizetype from, qsizetype to,
                   QByteArray &out);

} // namespace velmora
