#include "records/cp936.h"

#include "records/platform.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// One row of 256 code units per lead byte, indexed by the next byte as it stands, so the decoder
// looks a pair up without testing the trail byte's range: entries outside the trail ranges are 0.
constexpr int LeadCount = Cp936LeadLast - Cp936LeadFirst + 1;
using PairTable = std::array<char16_t, LeadCount * 256>;

constexpr int rowOf(uchar lead)
{
    return (lead - Cp936LeadFirst) * 256;
}

constexpr bool isTrail(int byte)
{
    return byte >= Cp936TrailFirst && byte <= Cp936TrailLast && byte != 0x7F;
}

struct Pair
{
    uchar lead;
    uchar trail;
};

std::vector<Pair> allPairs()
{
    std::vector<Pair> pairs;
    pairs.reserve(LeadCount * (Cp936TrailLast - Cp936TrailFirst));
    for (int lead = Cp936LeadFirst; lead <= Cp936LeadLast; ++lead) {
        for (int trail = Cp936TrailFirst; trail <= Cp936TrailLast; ++trail) {
            if (isTrail(trail))
                pairs.push_back({uchar(lead), uchar(trail)});
        }
    }
    return pairs;
}

// The converter's answer for one pair is a mapping only when it is one code unit that no
// converter uses as a substitute: not U+FFFD, not the default character ('?' on Windows, U+001A
// in some ICU tables), nothing in ASCII (no pair maps there) and no lone surrogate.
bool isMapping(QStringView converted)
{
    if (converted.size() != 1)
        return false;
    const char16_t unit = converted[0].unicode();
    return unit >= 0x80 && unit != Cp936Replacement && !QChar::isSurrogate(unit);
}

// A separator after every pair: LF is no trail byte, so a converter that refuses a lead byte and
// takes its trail byte for a new lead byte still ends that one at the LF, and every pair starts
// afresh.
constexpr char Separator = '\n';

// Converts the pairs in one call of the platform's converter and gives each pair's answer, or
// nothing when the converter is missing or refused the call (errors == Fail and some pair is not
// mapped) or when its output does not split back into one answer per pair.
std::optional<std::vector<QString>> convertSeparated(const std::vector<Pair> &pairs,
                                                     platform::Cp936Errors errors)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(pairs.size()) * 3);
    for (const Pair pair : pairs) {
        bytes.append(char(pair.lead));
        bytes.append(char(pair.trail));
        bytes.append(Separator);
    }
    const std::optional<QString> converted = platform::convertCp936(bytes, errors);
    if (!converted)
        return std::nullopt;
    std::vector<QString> answers;
    answers.reserve(pairs.size());
    const QStringView all(*converted);
    qsizetype start = 0;
    for (qsizetype at = all.indexOf(QChar(Separator)); at >= 0;
         at = all.indexOf(QChar(Separator), start)) {
        answers.push_back(all.sliced(start, at - start).toString());
        start = at + 1;
    }
    if (start != all.size() || answers.size() != pairs.size())
        return std::nullopt;
    return answers;
}

// The slow way, used only where the one-call way is not sound for this converter: one call per
// pair, each refused when the pair is not mapped.
void fillPairByPair(PairTable &table, const std::vector<Pair> &pairs)
{
    for (const Pair pair : pairs) {
        const char bytes[2] = {char(pair.lead), char(pair.trail)};
        const std::optional<QString> converted =
            platform::convertCp936(QByteArrayView(bytes, 2), platform::Cp936Errors::Fail);
        if (converted && isMapping(*converted))
            table[rowOf(pair.lead) + pair.trail] = converted->at(0).unicode();
    }
}

// Two calls of the converter instead of one per pair: the first, which substitutes what it cannot
// map, over every pair, finds the candidates; the second, which fails on anything it cannot map,
// over the candidates alone, confirms them. When either answer cannot be trusted, the pairs are
// asked one by one.
std::unique_ptr<PairTable> buildPairTable()
{
    auto table = std::make_unique<PairTable>();
    table->fill(0);
    const std::vector<Pair> pairs = allPairs();

    const std::optional<std::vector<QString>> first =
        convertSeparated(pairs, platform::Cp936Errors::Substitute);
    if (!first) {
        if (!platform::convertCp936(QByteArrayView("A", 1), platform::Cp936Errors::Substitute)) {
            qWarning("velmora: no converter for code page 936 on this system; every double-byte "
                     "character of a record file becomes U+FFFD");
            return table;
        }
        fillPairByPair(*table, pairs);
        return table;
    }
    std::vector<Pair> candidates;
    std::vector<char16_t> units;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (isMapping((*first)[i])) {
            candidates.push_back(pairs[i]);
            units.push_back((*first)[i].at(0).unicode());
        }
    }
    const std::optional<std::vector<QString>> confirmed =
        convertSeparated(candidates, platform::Cp936Errors::Fail);
    bool agree = bool(confirmed);
    for (std::size_t i = 0; agree && i < candidates.size(); ++i)
        agree = (*confirmed)[i].size() == 1 && (*confirmed)[i].at(0).unicode() == units[i];
    if (!agree) {
        fillPairByPair(*table, pairs);
        return table;
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        (*table)[rowOf(candidates[i].lead) + candidates[i].trail] = units[i];
    return table;
}

const PairTable &pairTable()
{
    // Filled once; C++ makes the first use from several threads wait for it.
    static const std::unique_ptr<PairTable> table = buildPairTable();
    return *table;
}

} // namespace

char16_t cp936Pair(uchar lead, uchar trail)
{
    if (lead < Cp936LeadFirst || lead > Cp936LeadLast)
        return 0;
    return pairTable()[rowOf(lead) + trail];
}

quint64 cp936PairTableHash()
{
    quint64 hash = 14695981039346656037ull;
    const auto add = [&hash](uchar byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (int lead = Cp936LeadFirst; lead <= Cp936LeadLast; ++lead) {
        for (int trail = Cp936TrailFirst; trail <= Cp936TrailLast; ++trail) {
            const char16_t unit = cp936Pair(uchar(lead), uchar(trail));
            add(uchar(unit & 0xFF));
            add(uchar(unit >> 8));
        }
    }
    return hash;
}

Cp936Decoder::Cp936Decoder() : m_pairs(pairTable().data()) {}

char16_t *Cp936Decoder::decode(QByteArrayView bytes, char16_t *out)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    if (m_lead != 0 && p != end) {
        const char16_t unit = m_pairs[rowOf(m_lead) + *p];
        m_lead = 0;
        if (unit != 0) {
            *out++ = unit;
            ++p;
        } else {
            *out++ = Cp936Replacement; // the byte after it is decoded afresh
        }
    }
    while (p != end) {
        const uchar byte = *p;
        if (byte < 0x80) {
            *out++ = byte;
            ++p;
        } else if (byte == 0x80) {
            *out++ = Cp936Byte80;
            ++p;
        } else if (byte == 0xFF) {
            *out++ = Cp936ByteFF;
            ++p;
        } else if (p + 1 == end) {
            m_lead = byte; // waits for the next chunk
            ++p;
        } else {
            const char16_t unit = m_pairs[rowOf(byte) + p[1]];
            if (unit != 0) {
                *out++ = unit;
                p += 2;
            } else {
                *out++ = Cp936Replacement;
                ++p;
            }
        }
    }
    return out;
}

char16_t *Cp936Decoder::finish(char16_t *out)
{
    if (m_lead != 0) {
        *out++ = Cp936Replacement;
        m_lead = 0;
    }
    return out;
}

QString decodeCp936(QByteArrayView bytes)
{
    QString text(Cp936Decoder::requiredSpace(bytes.size()), Qt::Uninitialized);
    Cp936Decoder decoder;
    char16_t *begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *end = decoder.decode(bytes, begin);
    end = decoder.finish(end);
    text.truncate(end - begin);
    return text;
}

} // namespace velmora
