#include "records/record_text.h"

#include "records/record_fields.h"
#include "records/platform.h"
#include "records/texts.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace velmora {

namespace {

constexpr QStringView CrLf = u"\r\n";

// Whether a file marked hidden or system counts as missing: for the file beside the program,
// not for a file the user named.
enum class HiddenMarks { CountAsMissing, Ignore };

// What counts as an ordinary file of the record file's name. Directories count as missing.
bool isOrdinaryFile(const QString &path, HiddenMarks marks)
{
    if (!QFileInfo(path).isFile())
        return false;
    return marks == HiddenMarks::Ignore || !platform::isHiddenOrSystem(path);
}

// Decodes the record file chunk by chunk (RecordDecoder: the encoding, and the rule on ill-formed
// bytes) and applies the line rules on the fly, writing the record text straight into one QString:
// CR LF and a lone CR end a line, a lone LF is an ordinary character, and an empty line adds
// nothing while the text is still empty.
class RecordTextBuilder
{
public:
    explicit RecordTextBuilder(qsizetype expectedBytes) : m_expectedBytes(expectedBytes) {}

    // False when the decoder has found that the bytes so far are not the encoding it took them
    // for: the caller calls restart() and gives every byte again.
    bool addBytes(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return true;
        if (m_chunk.size() < RecordDecoder::requiredSpace(bytes.size()))
            m_chunk.resize(RecordDecoder::requiredSpace(bytes.size()));
        char16_t *begin = chunkData();
        char16_t *end = m_decoder.decode(bytes, begin);
        if (m_decoder.mustRestart())
            return false;
        reserveOnce();
        addText(QStringView(begin, end));
        return true;
    }

    // The record text; none when the caller must restart() and give every byte again.
    std::optional<RecordText> finish()
    {
        // What waited for more bytes at the end of the file becomes U+FFFD, as a lone lead byte.
        if (m_chunk.size() < RecordDecoder::requiredSpace(0))
            m_chunk.resize(RecordDecoder::requiredSpace(0));
        char16_t *begin = chunkData();
        char16_t *end = m_decoder.finish(begin);
        if (m_decoder.mustRestart())
            return std::nullopt;
        addText(QStringView(begin, end));
        // A break at the very end of the file starts no further line: a due separator is dropped.
        m_chunk = QString();
        return RecordText(std::move(m_text));
    }

    // Drops what was decoded; the bytes come again from the first one, read as code page 936.
    void restart()
    {
        m_decoder.restartAsCp936();
        m_text.truncate(0);
        m_afterCr = false;
        m_separatorDue = false;
    }

    RecordEncoding encoding() const { return m_decoder.encoding(); }

private:
    void reserveOnce()
    {
        // Every byte decodes to at most one code unit, every two bytes of UTF-16 to one (only a
        // lone CR grows, into CR LF), so this is enough for an ordinary file and never holds more
        // than twice the text.
        if (m_reserved || m_expectedBytes <= 0)
            return;
        m_reserved = true;
        const bool utf16 = m_decoder.encoding() == RecordEncoding::Utf16Le ||
                           m_decoder.encoding() == RecordEncoding::Utf16Be;
        m_text.reserve(utf16 ? m_expectedBytes / 2 + 1 : m_expectedBytes);
    }

    void addText(QStringView text)
    {
        qsizetype i = 0;
        const qsizetype n = text.size();
        if (m_afterCr && n > 0) {
            // The CR that ended the previous chunk and this LF are one break.
            if (text[0] == u'\n')
                i = 1;
            m_afterCr = false;
        }
        while (i < n) {
            const qsizetype cr = text.indexOf(u'\r', i);
            const qsizetype end = cr < 0 ? n : cr;
            if (end > i) {
                beginLine();
                m_text.append(text.sliced(i, end - i));
            }
            if (cr < 0)
                break;
            beginLine(); // an empty line, when nothing of it came before the break
            m_separatorDue = !m_text.isEmpty();
            i = cr + 1;
            if (i == n)
                m_afterCr = true;
            else if (text[i] == u'\n')
                ++i;
        }
    }

    // The separator before a line is written only once the line is known to exist.
    void beginLine()
    {
        if (m_separatorDue) {
            m_text.append(CrLf);
            m_separatorDue = false;
        }
    }

    char16_t *chunkData() { return reinterpret_cast<char16_t *>(m_chunk.data()); }

    RecordDecoder m_decoder;
    qsizetype m_expectedBytes = 0;
    bool m_reserved = false;
    QString m_text;
    QString m_chunk;
    bool m_afterCr = false;
    bool m_separatorDue = false;
};

} // namespace

RecordText::RecordText(QString text) : m_text(std::move(text))
{
    if (m_text.isEmpty())
        return;
    const QStringView all(m_text);
    // No count first: counting the pairs costs a pass over the text, about as much as decoding
    // it, and the list's own growth costs far less.
    qsizetype start = 0;
    for (qsizetype cr = all.indexOf(u'\r'); cr >= 0; cr = all.indexOf(u'\r', cr + 1)) {
        if (cr + 1 < all.size() && all[cr + 1] == u'\n') {
            m_lines.append(all.sliced(start, cr - start));
            start = cr + 2;
        }
    }
    m_lines.append(all.sliced(start));
}

namespace {

LoadResult loadRecordFile(const QString &path, HiddenMarks marks, const LoadProgress &progress)
{
    if (!isOrdinaryFile(path, marks)) {
        LoadResult result;
        result.status = LoadResult::Status::Missing;
        result.path = QDir::toNativeSeparators(path);
        return result;
    }
    // Unbuffered: the chunks go straight from the file into the decoder, with no second buffer.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        LoadResult result;
        result.status = LoadResult::Status::Unreadable;
        result.path = QDir::toNativeSeparators(path);
        result.error = QString::fromUtf16(record_texts::CannotOpen) + file.errorString();
        return result;
    }
    return readRecordDevice(file, path, progress);
}

} // namespace

LoadResult LoadRecordFile(const QString &appDir, const LoadProgress &progress)
{
    return loadRecordFile(QDir(appDir).filePath(QString::fromUtf16(RecordFileName)),
                          HiddenMarks::CountAsMissing, progress);
}

LoadResult loadRecordFileAt(const QString &path)
{
    return loadRecordFile(path, HiddenMarks::Ignore, {});
}

namespace {

// The bytes of a record file, given in chunks, and given again from the start when asked.
class MemoryChunks
{
public:
    explicit MemoryChunks(QByteArrayView bytes) : m_bytes(bytes) {}

    qint64 size() const { return m_bytes.size(); }
    // The next chunk into *chunk: its size, 0 at the end, -1 on a failed read.
    qint64 next(QByteArrayView *chunk)
    {
        *chunk = m_bytes.sliced(m_at, qMin(RecordReadChunk, m_bytes.size() - m_at));
        m_at += chunk->size();
        return chunk->size();
    }
    bool rewind()
    {
        m_at = 0;
        return true;
    }
    QString errorString() const { return {}; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The same from a device that can seek: given again from where it stood when the load began.
class DeviceChunks
{
public:
    explicit DeviceChunks(QIODevice &device)
        : m_device(device), m_start(device.pos()), m_buffer(RecordReadChunk, Qt::Uninitialized)
    {
    }

    qint64 size() const { return m_device.size() - m_start; }
    qint64 next(QByteArrayView *chunk)
    {
        const qint64 got = m_device.read(m_buffer.data(), m_buffer.size());
        *chunk = QByteArrayView(m_buffer.constData(), qMax<qint64>(got, 0));
        return got;
    }
    bool rewind() { return m_device.seek(m_start); }
    QString errorString() const { return m_device.errorString(); }

private:
    QIODevice &m_device;
    qint64 m_start;
    QByteArray m_buffer;
};

LoadResult unreadable(LoadResult result, const QString &reason)
{
    result.status = LoadResult::Status::Unreadable;
    result.error = reason;
    result.text = RecordText();
    return result;
}

template <class Chunks>
LoadResult readRecords(Chunks &chunks, const QString &path, const LoadProgress &progress)
{
    LoadResult result;
    result.path = QDir::toNativeSeparators(path);
    const auto failed = [&] {
        // Nothing of a partly read file is kept: the window works on all of it or on none.
        return unreadable(std::move(result),
                          QString::fromUtf16(record_texts::ReadFailed) + chunks.errorString());
    };

    const qint64 size = chunks.size();
    qint64 read = 0;
    RecordTextBuilder builder(size);
    std::optional<RecordText> text;
    QByteArrayView chunk;
    while (!text) {
        const qint64 got = chunks.next(&chunk);
        if (got < 0)
            return failed();
        bool again = false;
        if (got == 0) {
            text = builder.finish();
            again = !text;
        } else {
            again = !builder.addBytes(chunk);
            read += got;
            if (progress)
                progress(read, size);
        }
        if (again) {
            // Taken for UTF-8 so far, the file is not: every byte again, in code page 936.
            if (!chunks.rewind())
                return failed();
            builder.restart();
            read = 0;
        }
    }
    result.encoding = builder.encoding();

    // A text without the account label finds no record; if that is because the file was read in
    // the wrong encoding, it is refused before a picture of mojibake can be drawn. The file's
    // bytes are read once more only then.
    if (!text->alltxt().contains(AccountLabel)) {
        if (!chunks.rewind())
            return failed();
        AccountLabelScan scan;
        for (qint64 got = chunks.next(&chunk); got != 0; got = chunks.next(&chunk)) {
            if (got < 0)
                return failed();
            scan.add(chunk);
        }
        if (const QString problem = encodingProblem(result.encoding, scan); !problem.isEmpty())
            return unreadable(std::move(result), problem);
    }
    result.status = LoadResult::Status::Loaded;
    result.text = std::move(*text);
    return result;
}

} // namespace

LoadResult readRecordDevice(QIODevice &device, const QString &path, const LoadProgress &progress)
{
    if (!device.isSequential()) {
        DeviceChunks chunks(device);
        return readRecords(chunks, path, progress);
    }
    // A device that cannot go back to the start is read whole first.
    QByteArray bytes;
    QByteArray chunk(RecordReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(chunk.data(), chunk.size());
        if (got < 0) {
            LoadResult result;
            result.path = QDir::toNativeSeparators(path);
            return unreadable(std::move(result),
                              QString::fromUtf16(record_texts::ReadFailed) + device.errorString());
        }
        if (got == 0)
            break;
        bytes.append(chunk.constData(), got);
        if (progress)
            progress(bytes.size(), 0);
    }
    return readRecordBytes(bytes, path);
}

LoadResult readRecordBytes(QByteArrayView bytes, const QString &path)
{
    MemoryChunks chunks(bytes);
    return readRecords(chunks, path, {});
}

RecordText recordTextFromBytes(QByteArrayView bytes)
{
    return std::move(readRecordBytes(bytes).text);
}

} // namespace velmora
