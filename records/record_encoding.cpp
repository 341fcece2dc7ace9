#include "records/record_encoding.h"

#include "records/record_fields.h"
#include "records/texts.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView Utf16LeMark("\xFF\xFE", 2);
constexpr QByteArrayView Utf16BeMark("\xFE\xFF", 2);

// Whether bytes are the start of a mark, but not yet all of it.
bool couldBeginMark(QByteArrayView bytes)
{
    const auto begins = [bytes](QByteArrayView mark) {
        return bytes.size() < mark.size() && mark.startsWith(bytes);
    };
    return begins(Utf8Mark) || begins(Utf16LeMark) || begins(Utf16BeMark);
}

// Qt's converters for the Unicode forms. Every mark after the one we took off stays a character,
// as any other. UTF-8 is converted without state between calls: Qt 6.4's converter, given a
// sequence that a chunk's edge cut and the next chunk proves ill-formed, loses the byte after it
// ("E4 B8 | 41" gives one U+FFFD and no "A"). So it is only ever given whole sequences (see
// convertUtf8), and an ill-formed one becomes a U+FFFD per byte, however the chunks fall.
QStringDecoder unicodeDecoder(QStringDecoder::Encoding encoding)
{
    return QStringDecoder(encoding, encoding == QStringDecoder::Utf8
                                        ? QStringDecoder::Flag::ConvertInitialBom |
                                              QStringDecoder::Flag::Stateless
                                        : QStringDecoder::Flag::ConvertInitialBom);
}

bool isContinuation(uchar byte)
{
    return byte >= 0x80 && byte < 0xC0;
}

// How many bytes the UTF-8 sequence that byte begins takes; 1 for a byte that begins none.
qsizetype sequenceLength(uchar byte)
{
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// How many bytes at the end of bytes begin a sequence that more bytes could complete: a lead byte
// among the last three, followed by continuation bytes only, fewer than it takes.
qsizetype unfinishedTail(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 1; k <= qMin<qsizetype>(3, n); ++k) {
        const uchar byte = uchar(bytes[n - k]);
        if (!isContinuation(byte))
            return byte >= 0xC0 && sequenceLength(byte) > k ? k : 0;
    }
    return 0;
}

char16_t *decodeWith(QStringDecoder &decoder, QByteArrayView bytes, char16_t *out)
{
    return reinterpret_cast<char16_t *>(
        decoder.appendToBuffer(reinterpret_cast<QChar *>(out), bytes));
}

} // namespace

QString recordEncodingName(RecordEncoding encoding)
{
    switch (encoding) {
    case RecordEncoding::Cp936:
        break;
    case RecordEncoding::Utf8:
    case RecordEncoding::Utf8Bom:
        return QString::fromUtf16(record_texts::EncodingUtf8);
    case RecordEncoding::Utf16Le:
        return QString::fromUtf16(record_texts::EncodingUtf16Le);
    case RecordEncoding::Utf16Be:
        return QString::fromUtf16(record_texts::EncodingUtf16Be);
    }
    return QString::fromUtf16(record_texts::EncodingCp936);
}

QString recordEncodingNotice(RecordEncoding encoding)
{
    if (encoding == RecordEncoding::Cp936)
        return {};
    return QString::fromUtf16(record_texts::ReadInEncoding).arg(recordEncodingName(encoding));
}

RecordDecoder::RecordDecoder() : m_unicode(unicodeDecoder(QStringDecoder::Utf8)) {}

char16_t *RecordDecoder::decode(QByteArrayView bytes, char16_t *out)
{
    if (m_restart || bytes.isEmpty())
        return out;
    if (m_state != State::Head)
        return decodeBody(bytes, out);
    // A mark is decided from the file's first bytes, however the chunks cut them.
    if (m_head.isEmpty() && !couldBeginMark(bytes))
        return decodeBody(bytes, out);
    m_head.append(bytes);
    if (couldBeginMark(m_head))
        return out;
    const QByteArray head = std::exchange(m_head, QByteArray());
    return decodeBody(head, out);
}

char16_t *RecordDecoder::decodeBody(QByteArrayView bytes, char16_t *out)
{
    if (m_state == State::Head) {
        // The file's first bytes: a mark, or none.
        m_state = State::Decided;
        if (bytes.startsWith(Utf8Mark)) {
            m_encoding = RecordEncoding::Utf8Bom;
            bytes = bytes.sliced(Utf8Mark.size());
        } else if (bytes.startsWith(Utf16LeMark)) {
            m_encoding = RecordEncoding::Utf16Le;
            m_unicode = unicodeDecoder(QStringDecoder::Utf16LE);
            bytes = bytes.sliced(Utf16LeMark.size());
        } else if (bytes.startsWith(Utf16BeMark)) {
            m_encoding = RecordEncoding::Utf16Be;
            m_unicode = unicodeDecoder(QStringDecoder::Utf16BE);
            bytes = bytes.sliced(Utf16BeMark.size());
        } else {
            m_state = State::Ascii;
        }
    }
    switch (m_state) {
    case State::Head:
        break;
    case State::Ascii:
    case State::Utf8Guess:
        return decodeUtf8(bytes, out);
    case State::Decided:
        switch (m_encoding) {
        case RecordEncoding::Cp936:
            return m_cp936.decode(bytes, out);
        case RecordEncoding::Utf16Le:
        case RecordEncoding::Utf16Be:
            m_oddByte ^= (bytes.size() & 1) != 0;
            return decodeWith(m_unicode, bytes, out);
        case RecordEncoding::Utf8:
        case RecordEncoding::Utf8Bom:
            return convertUtf8(bytes, out);
        }
    }
    return out;
}

// Gives the UTF-8 converter whole sequences only: the bytes of one that the chunk's edge cut wait
// in m_carry for the next chunk.
char16_t *RecordDecoder::convertUtf8(QByteArrayView bytes, char16_t *out)
{
    if (!m_carry.isEmpty()) {
        // The sequence that waited, with the continuation bytes that follow it: whole now, or
        // ended by a byte that continues no sequence (ill-formed), or still waiting.
        const qsizetype needed = sequenceLength(uchar(m_carry[0])) - m_carry.size();
        qsizetype taken = 0;
        while (taken < needed && taken < bytes.size() && isContinuation(uchar(bytes[taken])))
            ++taken;
        m_carry.append(bytes.first(taken));
        bytes = bytes.sliced(taken);
        if (taken < needed && bytes.isEmpty())
            return out;
        out = decodeWith(m_unicode, m_carry, out);
        m_carry.clear();
    }
    const qsizetype tail = unfinishedTail(bytes);
    m_carry = bytes.last(tail).toByteArray();
    return decodeWith(m_unicode, bytes.first(bytes.size() - tail), out);
}

// The one pass of a file without a mark: the UTF-8 converter both decodes and tests the bytes.
// While every byte so far is ASCII, it goes a few kilobytes at a time: the bytes of code page 936
// usually fail at their first character, and only those few kilobytes are decoded twice.
char16_t *RecordDecoder::decodeUtf8(QByteArrayView bytes, char16_t *out)
{
    constexpr qsizetype ProbeBytes = 4096;
    while (m_state == State::Ascii && !bytes.isEmpty()) {
        const QByteArrayView probe = bytes.first(qMin(ProbeBytes, bytes.size()));
        char16_t *const end = convertUtf8(probe, out);
        if (m_unicode.hasError()) {
            // Every byte before the probe was ASCII, which reads the same in code page 936, and
            // nothing waits: from the probe on, the bytes are code page 936.
            m_state = State::Decided;
            m_encoding = RecordEncoding::Cp936;
            m_carry.clear();
            return m_cp936.decode(bytes, out);
        }
        // Fewer code units than bytes: a sequence beyond ASCII, whole or waiting for more bytes.
        if (end - out != probe.size() || !m_carry.isEmpty()) {
            m_state = State::Utf8Guess;
            m_encoding = RecordEncoding::Utf8;
        }
        out = end;
        bytes = bytes.sliced(probe.size());
    }
    if (bytes.isEmpty())
        return out;
    char16_t *const end = convertUtf8(bytes, out);
    if (m_unicode.hasError()) {
        // Characters beyond ASCII came before: all of it is decoded again.
        m_restart = true;
        return out;
    }
    return end;
}

char16_t *RecordDecoder::finish(char16_t *out)
{
    if (m_restart)
        return out;
    if (m_state == State::Head) {
        // A file shorter than a mark, which begins like one: its bytes have no mark.
        const QByteArray head = std::exchange(m_head, QByteArray());
        m_state = State::Ascii;
        out = decodeBody(head, out);
        if (m_restart)
            return out;
    }
    switch (m_state) {
    case State::Head:
    case State::Ascii:
        return out;
    case State::Utf8Guess:
        // A sequence cut off by the end of the file: the file is not wholly UTF-8.
        if (!m_carry.isEmpty())
            m_restart = true;
        return out;
    case State::Decided:
        break;
    }
    switch (m_encoding) {
    case RecordEncoding::Cp936:
        return m_cp936.finish(out);
    case RecordEncoding::Utf8:
    case RecordEncoding::Utf8Bom:
        // A U+FFFD for each byte of a sequence cut off by the end of the file.
        out = decodeWith(m_unicode, std::exchange(m_carry, QByteArray()), out);
        return out;
    case RecordEncoding::Utf16Le:
    case RecordEncoding::Utf16Be:
        if (m_oddByte)
            *out++ = Cp936Replacement;
        return out;
    }
    return out;
}

void RecordDecoder::restartAsCp936()
{
    m_restart = false;
    m_state = State::Decided;
    m_encoding = RecordEncoding::Cp936;
    m_cp936 = Cp936Decoder();
    m_head.clear();
    m_carry.clear();
}

namespace {

// The encodings whose account label AccountLabelScan looks for, in the order a problem names them.
constexpr std::array<RecordEncoding, 4> LabelEncodings = {
    RecordEncoding::Utf8, RecordEncoding::Utf16Le, RecordEncoding::Utf16Be, RecordEncoding::Cp936};

int indexOf(RecordEncoding encoding)
{
    return encoding == RecordEncoding::Utf8Bom ? int(RecordEncoding::Utf8) : int(encoding);
}

QByteArray labelBytes(RecordEncoding encoding)
{
    const QStringView label = AccountLabel;
    QByteArray bytes;
    switch (encoding) {
    case RecordEncoding::Cp936:
        // Our decoder has no encoder; these are the label's five pairs.
        return QByteArray::fromHex("d3c3bba7b1e0bac5a3ba");
    case RecordEncoding::Utf8:
    case RecordEncoding::Utf8Bom:
        return label.toUtf8();
    case RecordEncoding::Utf16Le:
    case RecordEncoding::Utf16Be:
        for (const QChar c : label) {
            const char16_t unit = encoding == RecordEncoding::Utf16Le ? qToLittleEndian(c.unicode())
                                                                      : qToBigEndian(c.unicode());
            bytes.append(reinterpret_cast<const char *>(&unit), 2);
        }
        return bytes;
    }
    return bytes;
}

const std::array<QByteArray, 5> &labelsByEncoding()
{
    static const std::array<QByteArray, 5> labels = [] {
        std::array<QByteArray, 5> all;
        for (const RecordEncoding encoding : LabelEncodings)
            all[size_t(indexOf(encoding))] = labelBytes(encoding);
        return all;
    }();
    return labels;
}

} // namespace

void AccountLabelScan::add(QByteArrayView bytes)
{
    const std::array<QByteArray, 5> &labels = labelsByEncoding();
    // Only the file that is refused, or holds no label at all, is scanned: a copy per chunk is of
    // no weight.
    const QByteArray joined = m_carry + bytes.toByteArray();
    qsizetype longest = 0;
    for (const RecordEncoding encoding : LabelEncodings) {
        const QByteArray &label = labels[size_t(indexOf(encoding))];
        longest = std::max(longest, label.size());
        bool &found = m_found[indexOf(encoding)];
        found = found || joined.contains(label);
    }
    m_carry = joined.right(longest - 1);
}

bool AccountLabelScan::found(RecordEncoding encoding) const
{
    return m_found[indexOf(encoding)];
}

QString encodingProblem(RecordEncoding used, const AccountLabelScan &scan)
{
    const auto it =
        std::find_if(LabelEncodings.begin(), LabelEncodings.end(), [&](RecordEncoding other) {
            return indexOf(other) != indexOf(used) && scan.found(other);
        });
    if (it == LabelEncodings.end())
        return {};
    const RecordEncoding other = *it;
    switch (used) {
    case RecordEncoding::Cp936:
        if (other == RecordEncoding::Utf8)
            return QString::fromUtf16(record_texts::LabelUtf8NotWhollyUtf8);
        return QString::fromUtf16(record_texts::LabelUtf16WithoutMark)
            .arg(recordEncodingName(other));
    case RecordEncoding::Utf8:
        // Well-formed UTF-8 holds no other form of the label: each has bytes that UTF-8 never
        // has in that order (D3 C3 in code page 936, F7 in UTF-16). Nothing to refuse.
        return {};
    case RecordEncoding::Utf8Bom:
    case RecordEncoding::Utf16Le:
    case RecordEncoding::Utf16Be:
        break;
    }
    return QString::fromUtf16(record_texts::LabelDisagreesWithMark)
        .arg(recordEncodingName(used), recordEncodingName(other));
}

} // namespace velmora
