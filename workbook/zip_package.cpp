#include "workbook/zip_package.h"

#include "workbook/texts.h"
#include "parallel/in_parallel.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace velmora {

namespace {

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

// Fast and still a third of the text's size: the sheets are most of the bytes, and their rows
// repeat themselves.
constexpr int Level = 1;

// A piece larger than this is deflated in steps, since zlib counts its input in 32 bits.
constexpr qsizetype MaxStep = 1 << 30;

// The zip format's 32-bit fields hold at most this; the value itself means "see zip64".
constexpr quint64 ZipLimit = 0xFFFFFFFEu;

struct Deflated
{
    QByteArray bytes; // raw deflate data, ending on a byte boundary (or the stream's end)
    quint32 crc = 0;
    qsizetype size = 0; // of the data before compression
};

// A deflate stream that is made once and reset for each piece: its state is a few hundred KB.
class Deflater
{
public:
    Deflater() = default;
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // The piece deflated as a stream of its own: flushed to a byte boundary so that the next
    // piece's stream may follow it, or ended when it is its part's last.
    Deflated deflated(const QByteArray &data, bool last);

private:
    z_stream m_stream{};
    bool m_ready = false;
};

Deflated Deflater::deflated(const QByteArray &data, bool last)
{
    z_stream &stream = m_stream;
    if (!m_ready) {
        if (deflateInit2(&stream, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        m_ready = true;
    } else if (deflateReset(&stream) != Z_OK) {
        throw std::bad_alloc();
    }
    Deflated out;
    out.size = data.size();
    // Room for the whole piece at once, with the flush's few bytes; grown should it not do.
    out.bytes.resize(qsizetype(deflateBound(&stream, uLong(std::min(data.size(), MaxStep)))) +
                     (data.size() > MaxStep ? data.size() : 0) + 64);
    qsizetype consumed = 0, produced = 0;
    int flush = Z_NO_FLUSH;
    int result = Z_OK;
    stream.avail_in = 0;
    do {
        if (stream.avail_in == 0 && flush == Z_NO_FLUSH) {
            const qsizetype step = std::min(data.size() - consumed, MaxStep);
            stream.next_in =
                reinterpret_cast<Bytef *>(const_cast<char *>(data.constData())) + consumed;
            stream.avail_in = uInt(step);
            consumed += step;
            if (consumed == data.size())
                flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        }
        if (produced == out.bytes.size())
            out.bytes.resize(out.bytes.size() + out.bytes.size() / 2 + 64);
        const qsizetype room = std::min(out.bytes.size() - produced, MaxStep);
        stream.next_out = reinterpret_cast<Bytef *>(out.bytes.data()) + produced;
        stream.avail_out = uInt(room);
        result = deflate(&stream, flush);
        produced += room - qsizetype(stream.avail_out);
        if (result == Z_STREAM_ERROR)
            throw std::bad_alloc();
        // A sync flush is done once all input is in and deflate left room to spare.
    } while (last ? result != Z_STREAM_END
                  : !(flush == Z_SYNC_FLUSH && stream.avail_in == 0 && stream.avail_out != 0));
    out.bytes.resize(produced);
    out.crc = quint32(
        crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()), z_size_t(data.size())));
    return out;
}

void put16(char *&at, quint32 value)
{
    *at++ = char(value & 0xFF);
    *at++ = char((value >> 8) & 0xFF);
}

void put32(char *&at, quint32 value)
{
    put16(at, value & 0xFFFF);
    put16(at, value >> 16);
}

struct Entry
{
    QByteArray name;
    quint32 crc = 0;
    quint64 size = 0, packed = 0, offset = 0;
};

// A zip header of an entry: the local one (before its data) or the central directory's.
void putHeader(char *&at, const Entry &entry, quint32 dosTime, quint32 dosDate, bool central)
{
    put32(at, central ? 0x02014b50 : 0x04034b50);
    if (central)
        put16(at, 20); // made by: version 2.0
    put16(at, 20);     // needed to extract: 2.0, deflate
    put16(at, 0);      // flags: names are ASCII, sizes are known before the data
    put16(at, 8);      // deflate
    put16(at, dosTime);
    put16(at, dosDate);
    put32(at, entry.crc);
    put32(at, quint32(entry.packed));
    put32(at, quint32(entry.size));
    put16(at, quint32(entry.name.size()));
    put16(at, 0); // no extra field
    if (central) {
        put16(at, 0); // no comment
        put16(at, 0); // disk
        put16(at, 0); // internal attributes
        put32(at, 0); // external attributes
        put32(at, quint32(entry.offset));
    }
    std::memcpy(at, entry.name.constData(), size_t(entry.name.size()));
    at += entry.name.size();
}

} // namespace

PackagePart wholePart(const QByteArray &name, const QByteArray &bytes)
{
    return {name, 1, [bytes](qsizetype, QByteArray &out) { out = bytes; }};
}

PackageBytes zipPackage(const std::vector<PackagePart> &parts, const QDateTime &modified,
                        int threads)
{
    const auto failed = [](const QString &reason) {
        return PackageBytes{{}, text(workbook_texts::WorkbookFailed).arg(reason)};
    };
    // Every piece of every part, in order.
    struct Piece
    {
        size_t part;
        qsizetype index;
    };
    std::vector<Piece> pieces;
    for (size_t p = 0; p < parts.size(); ++p) {
        for (qsizetype i = 0; i < std::max<qsizetype>(parts[p].pieces, 1); ++i)
            pieces.push_back({p, i});
    }
    std::vector<Deflated> done(pieces.size());
    std::atomic<bool> outOfMemory{false};
    std::vector<Deflater> deflaters(size_t(parallelThreads(threads)));
    inParallel(qsizetype(pieces.size()), threads, [&](qsizetype k, int worker) {
        if (outOfMemory.load(std::memory_order_relaxed))
            return;
        const Piece &piece = pieces[size_t(k)];
        const PackagePart &part = parts[piece.part];
        try {
            QByteArray data;
            if (piece.index < part.pieces)
                part.piece(piece.index, data);
            done[size_t(k)] =
                deflaters[size_t(worker)].deflated(data, piece.index >= part.pieces - 1);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    });
    if (outOfMemory)
        return failed(text(workbook_texts::WorkbookNoMemory));

    // Each part's entry: its pieces' checks joined, its sizes summed.
    std::vector<Entry> entries(parts.size());
    quint64 offset = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        Entry &entry = entries[pieces[k].part];
        const Deflated &piece = done[k];
        entry.crc = quint32(crc32_combine(entry.crc, piece.crc, z_off_t(piece.size)));
        entry.size += quint64(piece.size);
        entry.packed += quint64(piece.bytes.size());
    }
    quint64 directory = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        Entry &entry = entries[p];
        entry.name = parts[p].name;
        if (entry.size > ZipLimit || entry.packed > ZipLimit)
            return failed(
                text(workbook_texts::WorkbookPartTooLarge).arg(QLatin1StringView(entry.name)));
        entry.offset = offset;
        offset += 30 + quint64(entry.name.size()) + entry.packed;
        directory += 46 + quint64(entry.name.size());
    }
    if (offset > ZipLimit || parts.size() >= 0xFFFF)
        return failed(text(workbook_texts::WorkbookTooLarge));

    const QDateTime local = modified.toLocalTime();
    const QDate date = local.date().year() < 1980 ? QDate(1980, 1, 1) : local.date();
    const QTime time = local.date().year() < 1980 ? QTime(0, 0) : local.time();
    const quint32 dosDate =
        quint32((std::min(date.year(), 2107) - 1980) << 9 | date.month() << 5 | date.day());
    const quint32 dosTime = quint32(time.hour() << 11 | time.minute() << 5 | time.second() / 2);

    PackageBytes out;
    try {
        out.bytes.resize(qsizetype(offset + directory + 22));
    } catch (const std::bad_alloc &) {
        return failed(text(workbook_texts::WorkbookNoMemory));
    }
    char *at = out.bytes.data();
    size_t k = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        putHeader(at, entries[p], dosTime, dosDate, false);
        for (; k < pieces.size() && pieces[k].part == p; ++k) {
            QByteArray &bytes = done[k].bytes;
            std::memcpy(at, bytes.constData(), size_t(bytes.size()));
            at += bytes.size();
            bytes = QByteArray(); // what is copied need not be held twice
        }
    }
    for (const Entry &entry : entries)
        putHeader(at, entry, dosTime, dosDate, true);
    put32(at, 0x06054b50);
    put16(at, 0); // this disk
    put16(at, 0); // the directory's disk
    put16(at, quint32(entries.size()));
    put16(at, quint32(entries.size()));
    put32(at, quint32(directory));
    put32(at, quint32(offset));
    put16(at, 0); // no comment
    return out;
}

} // namespace velmora
