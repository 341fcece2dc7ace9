#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora {

// How a list's bytes were read. A list has one reading, decided from its start and, failing a
// byte-order mark, from whether the whole of it is well-formed UTF-8.
enum class ListEncoding {
    Utf8,    // well-formed UTF-8 without a byte-order mark (ASCII included)
    Utf8Bom, // EF BB BF, then UTF-8
    Utf16Le, // FF FE, then UTF-16 little-endian
    Utf16Be, // FE FF, then UTF-16 big-endian
    Cp936,   // anything else: code page 936, through the project's own decoder
};

struct DecodedList
{
    ListEncoding encoding = ListEncoding::Utf8;
    QString text; // without the byte-order mark; ill-formed sequences of a Unicode form as U+FFFD
};

// Decodes the bytes of an account list (a file, standard input, a dropped file).
DecodedList decodeListText(QByteArrayView bytes);

} // namespace velmora
