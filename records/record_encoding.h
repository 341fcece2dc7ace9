#pragma once

#include "records/cp936.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace velmora {

// The encodings a record file is read in, decided once from its bytes:
// - a byte-order mark says UTF-8 or UTF-16, and is no part of the first line;
// - without one, bytes that are wholly well-formed UTF-8 and hold at least one character beyond
//   ASCII are UTF-8;
// - everything else is code page 936, the export's own, every byte decoded as it stands (a file of
//   ASCII alone reads the same either way).
//
// A code-page-936 record file is never taken for UTF-8: in UTF-8 a byte of C0 or above starts a
// sequence and is followed by a byte of 80-BF, and the account label "用户编号：" is D3 C3 BB A7 B1
// E0 BA C5 A3 BA in code page 936, where D3 is followed by C3. So a record file that holds the
// label in code page 936 is never well-formed UTF-8; nor is most other Chinese text in it, whose
// pairs are mostly such bytes side by side.
enum class RecordEncoding {
    Cp936,   // no mark, not UTF-8: code page 936
    Utf8,    // no mark, well-formed UTF-8
    Utf8Bom, // EF BB BF, then UTF-8
    Utf16Le, // FF FE, then UTF-16 little-endian
    Utf16Be, // FE FF, then UTF-16 big-endian
};

// The encoding's name as the user knows it from Notepad's list: "GBK", "UTF-8" (with its mark or
// without), "UTF-16 LE", "UTF-16 BE".
QString recordEncodingName(RecordEncoding encoding);

// The line that tells the user which encoding the record file was read in, "记录文件按 UTF-8 编码
// 读取"; empty for code page 936, the file's usual encoding.
QString recordEncodingNotice(RecordEncoding encoding);

// Decodes a record file's bytes given in chunks of any size, deciding the encoding on the way in
// one pass: a file without a mark is decoded as UTF-8 for as long as its bytes are ASCII or
// well-formed UTF-8. Where such a file turns out not to be UTF-8 while every byte before was ASCII
// (as a file in code page 936 does at its first Chinese character), the last few kilobytes are
// decoded again in code page 936 and the rest follows them; where bytes beyond ASCII came before,
// mustRestart() says so: what was decoded is void, and the caller gives the bytes again from the
// first one, to a decoder that now reads code page 936. An ill-formed
// sequence of UTF-8 with a mark becomes U+FFFD, as an odd last byte of UTF-16 does; code page 936
// follows Cp936Decoder's rule.
class RecordDecoder
{
public:
    RecordDecoder();

    // The most code units that decode() writes for bytes of this size, and finish() for 0.
    static qsizetype requiredSpace(qsizetype bytes) { return bytes + 8; }

    // Decodes bytes into out, which has room for requiredSpace(bytes.size()) code units, and
    // returns the end of what was written. What it wrote is void when mustRestart() becomes true.
    char16_t *decode(QByteArrayView bytes, char16_t *out);

    // Ends the stream; out has room for requiredSpace(0) code units. What it wrote is void when
    // mustRestart() becomes true.
    char16_t *finish(char16_t *out);

    bool mustRestart() const { return m_restart; }

    // After mustRestart(): reads the stream, given again from its first byte, in code page 936.
    void restartAsCp936();

    // The encoding decided so far; final after finish() without a restart.
    RecordEncoding encoding() const { return m_encoding; }

private:
    enum class State {
        Head,      // fewer bytes than a mark takes, which could still begin one
        Ascii,     // no mark, every byte so far ASCII
        Utf8Guess, // no mark, well-formed UTF-8 with a character beyond ASCII so far
        Decided,   // m_encoding is final
    };

    char16_t *decodeBody(QByteArrayView bytes, char16_t *out);
    char16_t *decodeUtf8(QByteArrayView bytes, char16_t *out);
    char16_t *convertUtf8(QByteArrayView bytes, char16_t *out);

    State m_state = State::Head;
    RecordEncoding m_encoding = RecordEncoding::Cp936;
    bool m_restart = false;
    bool m_oddByte = false; // UTF-16: an odd number of bytes so far
    QByteArray m_head;
    QByteArray m_carry; // UTF-8: the bytes of a sequence that waits for the next chunk
    Cp936Decoder m_cp936;
    QStringDecoder m_unicode;
};

// Looks for the account label's bytes in every encoding a record file is read in, over bytes
// given in chunks of any size (a label cut by a chunk's edge is found).
class AccountLabelScan
{
public:
    void add(QByteArrayView bytes);

    // Whether the label's bytes in encoding were seen (Utf8Bom counts as Utf8).
    bool found(RecordEncoding encoding) const;

private:
    QByteArray m_carry; // the last bytes seen, fewer than the longest label
    bool m_found[5] = {};
};

// Why a record file read in used, whose text holds no account label while its bytes hold the label
// in another encoding, is refused: the text a picture would be drawn from is that of the wrong
// encoding. Empty when scan found the label in no other encoding. In Chinese, for the user.
QString encodingProblem(RecordEncoding used, const AccountLabelScan &scan);

} // namespace velmora
