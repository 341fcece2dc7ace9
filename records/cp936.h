#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora {

// Code page 936 as Windows defines it, the same on every platform and whatever Qt was built with.
//
// Single bytes: 0x00-0x7F are ASCII, 0x80 is U+20AC (the euro sign), 0xFF is U+F8F5.
// Pairs: a lead byte 0x81-0xFE and a trail byte 0x40-0x7E or 0x80-0xFE, mapped by the table of
// the platform's own converter (see cp936Pair).
//
// Ill-formed input, our one rule, the same on every platform and at every chunk edge: a lead byte
// whose next byte does not complete a mapped pair becomes U+FFFD on its own, and the next byte is
// decoded afresh. So 81 7F gives U+FFFD U+007F, 81 81 40 gives U+FFFD U+4E02, and a lead byte at
// the end of the input gives U+FFFD.

inline constexpr uchar Cp936LeadFirst = 0x81;
inline constexpr uchar Cp936LeadLast = 0xFE;
inline constexpr uchar Cp936TrailFirst = 0x40;
inline constexpr uchar Cp936TrailLast = 0xFE; // 0x7F in between is never a trail byte
inline constexpr char16_t Cp936Byte80 = u'\u20AC';
inline constexpr char16_t Cp936ByteFF = u'\uF8F5';
inline constexpr char16_t Cp936Replacement = u'\uFFFD';

// The code unit of the pair lead, trail; 0 when the two bytes are no mapped pair. The table is
// filled once, on first use from any thread, from the platform's converter: a pair counts as
// mapped only when the converter gives exactly one code unit for it that is no substitute
// (U+FFFD, the default character, anything below U+0080, a lone surrogate). On a platform whose
// converter is missing every pair is unmapped, and a warning says so once.
char16_t cp936Pair(uchar lead, uchar trail);

// A 64-bit FNV-1a hash of the whole pair table: for every lead byte 0x81-0xFE, every trail byte
// 0x40-0xFE in order, the pair's code unit (0 when unmapped) as two bytes, low byte first. Equal
// hashes on two platforms mean their converters agree on every pair.
quint64 cp936PairTableHash();

// Decodes a stream of code page 936 bytes given in chunks of any size. A lead byte at the end of
// a chunk waits for the next chunk, so the result never depends on where the chunks are cut.
class Cp936Decoder
{
public:
    Cp936Decoder();

    // The most code units that decode() writes for bytes of this size (a waiting lead byte adds
    // one).
    static qsizetype requiredSpace(qsizetype bytes) { return bytes + 1; }

    // Decodes bytes into out, which has room for requiredSpace(bytes.size()) code units, and
    // returns the end of what was written.
    char16_t *decode(QByteArrayView bytes, char16_t *out);

    // Ends the stream: a lead byte still waiting becomes U+FFFD. out has room for one code unit.
    // The decoder is ready for a new stream afterwards.
    char16_t *finish(char16_t *out);

private:
    const char16_t *m_pairs;
    uchar m_lead = 0; // a lead byte that ended the last chunk, 0 when none
};

// Decodes a whole code page 936 text.
QString decodeCp936(QByteArrayView bytes);

} // namespace velmora
