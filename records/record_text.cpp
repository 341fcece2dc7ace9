#include "records/record_text.h"

#include "records/cp936.h"
#include "records/platform.h"
#include "records/texts.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Decodes code page 936 chunk by chunk (see Cp936Decoder for the rule on ill-formed bytes) and
// applies the line rules on the fly, writing the record text straight into one QString: CR LF and a
// lone CR end a line, a lone LF is an ordinary character, and an empty line adds nothing while the
// text is still empty.
class RecordTextBuilder
{
public:
    explicit RecordTextBuilder(qsizetype expectedBytes)
    {
        // Every byte decodes to at most one code unit (only a lone CR grows, into CR LF), so this
        // is enough for an ordinary file and never holds more than twice the text.
        if (expectedBytes > 0)
            m_text.reserve(expectedBytes);
    }

    void addBytes(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (m_chunk.size() < Cp936Decoder::requiredSpace(bytes.size()))
            m_chunk.resize(Cp936Decoder::requiredSpace(bytes.size()));
        char16_t *begin = chunkData();
        addText(QStringView(begin, m_decoder.decode(bytes, begin)));
    }

    RecordText finish()
    {
        // A lead byte that ended the file becomes U+FFFD.
        if (m_chunk.isEmpty())
            m_chunk.resize(1);
        char16_t *begin = chunkData();
        addText(QStringView(begin, m_decoder.finish(begin)));
        // A break at the very end of the file starts no further line: a due separator is dropped.
        m_chunk = QString();
        return RecordText(std::move(m_text));
    }

private:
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

    Cp936Decoder m_decoder;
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

LoadResult readRecordDevice(QIODevice &device, const QString &path, const LoadProgress &progress)
{
    LoadResult result;
    result.path = QDir::toNativeSeparators(path);

    const qint64 size = device.isSequential() ? 0 : device.size() - device.pos();
    qint64 read = 0;
    RecordTextBuilder builder(size);
    QByteArray chunk(RecordReadChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = device.read(chunk.data(), chunk.size());
        if (got < 0) {
            // Nothing of a partly read file is kept: the window works on all of it or on none.
            result.status = LoadResult::Status::Unreadable;
            result.error = QString::fromUtf16(record_texts::ReadFailed) + device.errorString();
            return result;
        }
        if (got == 0)
            break;
        builder.addBytes(QByteArrayView(chunk.constData(), got));
        read += got;
        if (progress)
            progress(read, size);
    }
    result.status = LoadResult::Status::Loaded;
    result.text = builder.finish();
    return result;
}

RecordText recordTextFromBytes(QByteArrayView bytes)
{
    RecordTextBuilder builder(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += RecordReadChunk)
        builder.addBytes(bytes.sliced(at, qMin(RecordReadChunk, bytes.size() - at)));
    return builder.finish();
}

} // namespace velmora
