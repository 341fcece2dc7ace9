#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

class ZipEntryReader;

// A zip archive read through libzip from bytes that it keeps: its entries by name, each read a
// chunk at a time. Reading only; libzip checks the headers and each entry's CRC.
class ZipArchive
{
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // The archive in bytes; null when they are no zip archive libzip can read.
    static std::unique_ptr<ZipArchive> open(const QByteArray &bytes);

    // The entries' names as libzip reads them (UTF-8 when they are, else code page 437), in the
    // order of the central directory; an entry's index is its place here.
    const QStringList &entryNames() const { return m_names; }

    // A name as a package compares it: a backslash taken as a slash, a leading slash dropped,
    // case folded.
    static QString packageName(const QString &name);

    // The index of the first entry whose name is name as a package compares them; -1 when there
    // is none.
    qsizetype find(const QString &name) const;

    // The first name (as the entry has it) that two or more entries share as a package compares
    // them; empty when every entry's name is its own.
    QString sharedName() const;

    // The unpacked size that entry index claims in its header, -1 when unknown. Only a first
    // check: what the entry really unpacks to shows in the reading.
    qint64 claimedSize(qsizetype index) const;

    // A reader of entry index from its start; null when it cannot be opened: packed other than
    // stored or deflated, encrypted, or a damaged header. The reader must not outlive the archive.
    std::unique_ptr<ZipEntryReader> openEntry(qsizetype index);

private:
    struct Handle;
    explicit ZipArchive(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
    QStringList m_names;
    QStringList m_packageNames; // m_names as packageName() gives them
};

// One entry being unpacked.
class ZipEntryReader
{
public:
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader &) = delete;
    ZipEntryReader &operator=(const ZipEntryReader &) = delete;

    // Unpacks up to maxBytes into data: the bytes given, 0 at the end of the entry, -1 when the
    // entry is damaged. Bytes that fail the entry's CRC are damage: the read that reaches the end
    // of such an entry gives -1. So is an entry that unpacks to more than the size its header
    // claims, at the first byte beyond it: a bomb cannot hide behind a small claim. After -1
    // every read gives -1.
    qint64 read(char *data, qint64 maxBytes);

    // True once a read failed because the entry unpacked to more than its header claims.
    bool exceededClaim() const { return m_exceededClaim; }

private:
    friend class ZipArchive;
    struct File;
    ZipEntryReader(std::unique_ptr<File> file, qint64 claimedSize);
    std::unique_ptr<File> m_file;
    qint64 m_claimedSize = -1; // -1: unknown
    qint64 m_unpacked = 0;
    bool m_exceededClaim = false;
    bool m_failed = false;
};

} // namespace velmora
