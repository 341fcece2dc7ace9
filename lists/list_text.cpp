#include "lists/list_text.h"

#include "records/cp936.h"

#include <QStringDecoder>

namespace velmora {

namespace {

QString decodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes, bool *wellFormed)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (wellFormed)
        *wellFormed = !decoder.hasError();
    return text;
}

} // namespace

DecodedList decodeListText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {ListEncoding::Utf8Bom, decodeWith(QStringDecoder::Utf8, bytes.sliced(3), nullptr)};
    if (bytes.startsWith("\xFF\xFE"))
        return {ListEncoding::Utf16Le,
                decodeWith(QStringDecoder::Utf16LE, bytes.sliced(2), nullptr)};
    if (bytes.startsWith("\xFE\xFF"))
        return {ListEncoding::Utf16Be,
                decodeWith(QStringDecoder::Utf16BE, bytes.sliced(2), nullptr)};
    bool wellFormed = false;
    QString text = decodeWith(QStringDecoder::Utf8, bytes, &wellFormed);
    if (wellFormed)
        return {ListEncoding::Utf8, std::move(text)};
    // A Chinese Windows saves its "ANSI" text and its CSV in code page 936. Its digits read the
    // same either way, but its headers and names are no valid UTF-8.
    return {ListEncoding::Cp936, decodeCp936(bytes)};
}

} // namespace velmora
