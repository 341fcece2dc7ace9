/*
 * Writes the small pieces of a sheet's XML (cells, shared-string items, link relations) and works
 * out the widths and cut texts that go with them. The writers put their output through an
 * XmlBuffer, and both cell writers begin with cellStart(). A text cell carries an index alone; its
 * text goes separately through cellText() and stringItem() into the shared-string table.
 */
#include "workbook/sheet_cells.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Excel's widest column, in characters.
constexpr qsizetype MaxColumnWidth = 255;

bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

// Leaves the start tag open after the style, so that the caller can add attributes of its own, as
// sharedTextCell() does, before closing it. Plain is expressed by having no style attribute.
void cellStart(XmlBuffer &xml, char column, qsizetype row, Style style)
{
    xml.raw("<c r=\"");
    const char name[2] = {column, '\0'};
    xml.raw(name);
    xml.number(row);
    xml.raw("\"");
    if (style != Plain) {
        xml.raw(" s=\"");
        xml.number(style);
        xml.raw("\"");
    }
}

// A blank an XML reader may drop around a text: those the text holds as they are (a carriage
// return, a vertical tab, a form feed are written as _xHHHH_ escapes, which no reader drops).
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

} // namespace

qsizetype displayWidth(QStringView value)
{
    qsizetype width = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
        // A pair is one character, so its low half is passed over here; a lone half lies outside
        // wide()'s ranges and counts one. "0308户" takes 4 + 2 = 6 columns.
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), value[++i].unicode());
        width += wide(c) ? 2 : 1;
    }
    return width;
}

qsizetype digitCount(qsizetype value)
{
    // The minus sign is counted at the start: -120 begins at 2, and its two divisions make 4.
    qsizetype count = value < 0 ? 2 : 1;
    for (value = value < 0 ? -value : value; value >= 10; value /= 10)
        ++count;
    return count;
}

QByteArray columnWidth(qsizetype characters)
{
    // For 8 characters: 10 with the margins, 75 pixels, 75 / 7 * 256 = 2742.86 cut to 2742, which
    // gives 10.7109375.
    const qsizetype chars = std::min(characters + 2, MaxColumnWidth);
    const qsizetype pixels = chars * 7 + 5;
    return QByteArray::number(double(qsizetype(double(pixels) / 7 * 256)) / 256, 'g', 15);
}

QStringView cellText(QStringView value, QString &cut)
{
    if (value.size() <= MaxCellText)
        return value;
    // Leaves room for the ellipsis: 32766 characters are kept, or 32765 when the last would be a
    // high surrogate parted from its low half. The view returned then looks into cut, so cut must
    // stay unchanged while the view is used. A text that fits leaves cut untouched, by which
    // SharedStrings::make() tells the two cases apart.
    qsizetype at = MaxCellText - 1;
    if (value.at(at - 1).isHighSurrogate())
        --at;
    cut = value.left(at).toString() + QChar(0x2026);
    return cut;
}

void numberCell(XmlBuffer &xml, char column, qsizetype row, qsizetype value)
{
    cellStart(xml, column, row, Plain);
    xml.raw("><v>");
    xml.number(value);
    xml.raw("</v></c>");
}

void sharedTextCell(XmlBuffer &xml, char column, qsizetype row, Style style, qint32 index)
{
    cellStart(xml, column, row, style);
    xml.raw(" t=\"s\"><v>");
    xml.number(index);
    xml.raw("</v></c>");
}

void stringItem(XmlBuffer &xml, QStringView text)
{
    if (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back())))
        xml.raw("<si><t xml:space=\"preserve\">");
    else
        xml.raw("<si><t>");
    xml.text(text);
    xml.raw("</t></si>");
}

QString linkPath(QStringView path)
{
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    QString target;
    target.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // c is above 0x20 here, so strchr() cannot match the list's closing null. The percent sign
        // is encoded too, so path must not come encoded already: %20 would turn into %2520.
        if (c > 0x20 && c < 0x7F && !std::strchr("\"#%<>?[\\]^`{|}", char(c))) {
            target += QChar(c);
        } else if (c >= 0x80 && c != 0xFFFE && c != 0xFFFF && !QChar::isSurrogate(c)) {
            target += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < path.size() &&
                   path[i + 1].isLowSurrogate()) {
            // i++ passes the low half, which the next round would otherwise take for a lone
            // surrogate.
            target += path.mid(i++, 2);
        } else if (QChar::isSurrogate(c)) {
            target += QChar(0xFFFD);
        } else {
            // As its UTF-8 bytes.
            for (const char byte : QString(QChar(c)).toUtf8()) {
                target += u'%';
                target += QChar(Hex[(uchar(byte) >> 4) & 0xF]);
                target += QChar(Hex[uchar(byte) & 0xF]);
            }
        }
    }
    return target;
}

// Adjoining ranges may be written by separate calls: the ids come from k, so where the ranges are
// cut does not change them. Just one range may start at 0 and one end at the last link, or the
// part's start or end is written twice. With no links, the range [0, 0) writes both.
void linkRelations(const std::vector<QString> &links, qsizetype from, qsizetype to, QByteArray &out)
{
    XmlBuffer xml(out);
    if (from == 0) {
        xml.raw(Prolog);
        xml.raw("<Relationships xmlns=\"");
        xml.raw(RelationsNamespace);
        xml.raw("\">");
    }
    for (qsizetype k = from; k < to; ++k) {
        xml.raw("<Relationship Id=\"rId");
        xml.number(k + 1);
        xml.raw("\" Type=\"");
        xml.raw(DocumentRelations);
        xml.raw("/hyperlink\" Target=\"");
        xml.text(links[size_t(k)]);
        xml.raw("\" TargetMode=\"External\"/>");
    }
    if (to == qsizetype(links.size()))
        xml.raw("</Relationships>");
}

} // namespace velmora
