#include "records/record_fields.h"

namespace velmora {

namespace {

// The keys stand in the line as "Key":value; the markers leave out the key's opening quote.
constexpr QStringView RecordIDMarker = u"RecordID\":";
constexpr QStringView NumberMarker = u"Number\":\"";
constexpr QStringView MessageMarker = u"Message\":\"";
constexpr QStringView TimeMarker = u"Time\":\"";
constexpr QStringView SendStateMarker = u"SendState\":\"";
constexpr QStringView AddressLabel = u" 地址：";

} // namespace

bool satisfiesAccountRule(QStringView text)
{
    return text.contains(AccountMarker);
}

QString ExtractField(QStringView line, QStringView marker, QStringView terminator)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype next = line.indexOf(marker, start);
    const QStringView piece = line.sliced(start, (next < 0 ? line.size() : next) - start);
    // An empty piece has no value at all; the empty text stands for that, as for an empty value.
    if (piece.isEmpty())
        return {};
    const qsizetype end = piece.indexOf(terminator);
    return (end < 0 ? piece : piece.first(end)).toString();
}

RecordFields recordFieldsOf(QStringView line)
{
    RecordFields fields;
    fields.RecordID = ExtractField(line, RecordIDMarker, u",");
    fields.Number = ExtractField(line, NumberMarker, u"\"");
    fields.Message = ExtractField(line, MessageMarker, u"\"");
    fields.Time = ExtractField(line, TimeMarker, u"\"");
    fields.SendState = ExtractField(line, SendStateMarker, u"\"");
    return fields;
}

QString AccountNumber(QStringView line)
{
    return ExtractField(line, AccountLabel, AddressLabel);
}

} // namespace velmora
