#pragma once

#include "records/record_encoding.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

class QByteArrayView;
class QIODevice;

namespace velmora {

// The loaded record text: the lines of the record file joined by CR LF, held once, and the same
// text cut at every CR LF pair into views that every query reuses.
//
// Line i is lines()[i]. highestIndex() is the number of CR LF pairs, the index of the last line;
// countCaption() is its decimal text, "0" when the text holds no CR LF (the count label's caption).
// An empty record text has no lines. Not copyable: the views point into this object's own text.
// Moving keeps them valid.
class RecordText
{
public:
    RecordText() = default;
    explicit RecordText(QString text);

    RecordText(const RecordText &) = delete;
    RecordText &operator=(const RecordText &) = delete;
    RecordText(RecordText &&) noexcept = default;
    RecordText &operator=(RecordText &&) noexcept = default;

    const QString &alltxt() const { return m_text; }
    const QList<QStringView> &lines() const { return m_lines; }
    qsizetype highestIndex() const { return m_lines.isEmpty() ? 0 : m_lines.size() - 1; }
    QString countCaption() const { return QString::number(highestIndex()); }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
    QList<QStringView> m_lines;
};

struct LoadResult
{
    enum class Status {
        Loaded,     // the file was read to its end (an empty file included)
        Missing,    // no ordinary file of that path: silent, empty record text
        Unreadable, // the file exists but could not be opened or read, or its text would be that
                    // of the wrong encoding (see encodingProblem); text is empty
    };

    Status status = Status::Missing;
    QString path;                                    // the record file's path, native separators
    QString error;                                   // with Unreadable: the reason, for the user
    RecordEncoding encoding = RecordEncoding::Cp936; // what the bytes were read as
    RecordText text;
};

// Told after each chunk read: bytesRead of fileSize bytes (fileSize is 0 where the device cannot
// say). Called on the loading thread.
using LoadProgress = std::function<void(qint64 bytesRead, qint64 fileSize)>;

// The record file's name beside the program.
inline constexpr char16_t RecordFileName[] = u"Velmora.txt";

// Reads "Velmora.txt" from appDir into the record text. Never throws; see LoadResult. A file
// there that is marked hidden or system (Windows) counts as missing, as a directory does: the
// user did not put it there to be found. progress, when given, follows the reading.
LoadResult LoadRecordFile(const QString &appDir, const LoadProgress &progress = {});

// Reads a record file the user named by its path (velmora-cli's --records): it is read whatever
// its hidden or system marks, since the user named it; a directory still counts as missing.
// Otherwise the same rules as LoadRecordFile. The file is open only during the call and read
// once, in chunks of RecordReadChunk bytes.
LoadResult loadRecordFileAt(const QString &path);

// The record file is read and decoded in chunks of this many bytes, so the raw bytes are never
// held whole beside the text.
inline constexpr qsizetype RecordReadChunk = 256 * 1024;

// Reads device, already open for reading, from its current position until read() gives 0, with
// the same decoding and line rules. A failed read gives Unreadable with device's error text and an
// empty record text; path only names the file in the result. The caller keeps the device.
//
// The encoding is decided from the bytes (RecordEncoding) in the one pass that decodes them; a
// file first taken for UTF-8 that turns out not to be is read again from its start (a sequential
// device is read whole first, for that). A text that holds no account label is checked against the
// file's bytes once more: where they hold the label in another encoding, the file is refused
// (Unreadable, the reason from encodingProblem).
LoadResult readRecordDevice(QIODevice &device, const QString &path,
                            const LoadProgress &progress = {});

// The same over bytes in memory, decoded in chunks of RecordReadChunk; path only names the file.
LoadResult readRecordBytes(QByteArrayView bytes, const QString &path = {});

// readRecordBytes(bytes).text: the record text of the file's bytes, empty when it is refused.
RecordText recordTextFromBytes(QByteArrayView bytes);

} // namespace velmora
