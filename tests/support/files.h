#pragma once
// Fixture files for the tests: record files as the export writes them, and plain bytes.

#include "records/record_encoding.h"
#include "tests/support/cp936_encoder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <map>

namespace velmora::test {

// text in code page 936, the record file's encoding. A fixture with a character that code page 936
// cannot write is a fault of the test itself, and ends it.
inline QByteArray recordBytes(const QString &text)
{
    const std::optional<QByteArray> bytes = encodeCp936(text);
    if (!bytes)
        qFatal("fixture text outside code page 936");
    return *bytes;
}

// text in UTF-16 with its byte-order mark, little- or big-endian, as Excel's 「Unicode 文本」 and
// Notepad's "Unicode" save it.
inline QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

// text as a record file in encoding holds it, its byte-order mark included.
inline QByteArray recordBytesIn(const QString &text, RecordEncoding encoding)
{
    switch (encoding) {
    case RecordEncoding::Cp936:
        return recordBytes(text);
    case RecordEncoding::Utf8:
        return text.toUtf8();
    case RecordEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case RecordEncoding::Utf16Le:
        return utf16(text, false);
    case RecordEncoding::Utf16Be:
        return utf16(text, true);
    }
    return {};
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes lines as the record file holds them: code page 936, CR LF after each.
inline bool writeRecords(const QString &path, const QStringList &lines)
{
    const QByteArray bytes = recordBytes(lines.join(u"\r\n") + u"\r\n"_qs);
    return !bytes.isEmpty() && writeBytes(path, bytes);
}

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in dir, folders included, sorted.
inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Every plain file in dir, hidden ones included, with its bytes, by name.
inline std::map<QString, QByteArray> fileBytesIn(const QString &dir)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = fileBytes(QDir(dir).filePath(name));
    return files;
}

// One record line as the export writes it, for account; extra ends the message, after the
// address.
inline QString recordLine(int id, const QString &account, const QString &number = u"13900000000"_qs,
                          const QString &extra = {})
{
    return uR"({"RecordID":%1,"Number":"%2","Message":"尊敬的用户，您本月水费已出账。用户编号：%3 地址：河西路%1号%4","Time":"2026-11-03 09:15:22","SendState":"发送成功"})"_qs
        .arg(QString::number(id), number, account, extra);
}

} // namespace velmora::test
