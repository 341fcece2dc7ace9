/*
 * Opens a zip held in memory through libzip and hands out its entries as checked streams. Opening
 * lists the names once, in two parallel lists, as stored and folded for comparison, so that a
 * position in either is also libzip's entry index. Lookup and the duplicate check work on the
 * folded list alone, while sizes and data come from libzip by index. A reader counts what it
 * unpacks against the size claimed when it was opened.
 */
#include "lists/zip_archive.h"

#include <zip.h>

#include <QHash>

#include <algorithm>
#include <cstdint>

namespace velmora {

struct ZipArchive::Handle
{
    QByteArray bytes; // libzip reads them in place: they live as long as the archive
    zip_t *zip = nullptr;

    // The body runs before the members are destroyed, so libzip lets go of the buffer while bytes
    // still holds it. zip is null when opening failed.
    ~Handle()
    {
        if (zip)
            zip_discard(zip);
    }
};

struct ZipEntryReader::File
{
    zip_file_t *file = nullptr;

    ~File()
    {
        if (file)
            zip_fclose(file);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const QByteArray &bytes)
{
    auto handle = std::make_unique<Handle>();
    handle->bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which belongs to the QByteArray.
    zip_source_t *source = zip_source_buffer_create(handle->bytes.constData(),
                                                    zip_uint64_t(handle->bytes.size()), 0, &error);
    if (source)
        handle->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!handle->zip) {
        // Not taken by an archive: the source is still ours.
        if (source)
            zip_source_free(source);
        return nullptr;
    }

    std::unique_ptr<ZipArchive> archive(new ZipArchive(std::move(handle)));
    const zip_int64_t count = zip_get_num_entries(archive->m_handle->zip, 0);
    archive->m_names.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive->m_handle->zip, zip_uint64_t(i), 0);
        // An entry without a readable name still gets an empty one, or every later index would be
        // off by one.
        archive->m_names.append(name ? QString::fromUtf8(name) : QString());
        archive->m_packageNames.append(packageName(archive->m_names.back()));
    }
    return archive;
}

QString ZipArchive::packageName(const QString &name)
{
    QString folded = name.toCaseFolded();
    // Backslashes are turned first, so a leading one is dropped as well: "\XL\Workbook.xml"
    // becomes "xl/workbook.xml".
    folded.replace(u'\\', u'/');
    while (folded.startsWith(u'/'))
        folded.remove(0, 1);
    return folded;
}

qsizetype ZipArchive::find(const QString &name) const
{
    return m_packageNames.indexOf(packageName(name));
}

QString ZipArchive::sharedName() const
{
    QHash<QString, qsizetype> seen;
    seen.reserve(m_packageNames.size());
    for (qsizetype i = 0; i < m_packageNames.size(); ++i) {
        // The spelling returned is the later entry's: with "a.xml" before "/A.xml" it is "/A.xml".
        if (seen.contains(m_packageNames[i]))
            return m_names[i];
        seen.insert(m_packageNames[i], i);
    }
    return {};
}

qint64 ZipArchive::claimedSize(qsizetype index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // A size beyond qint64 counts as unknown, since the cast would turn it negative.
    if (zip_stat_index(m_handle->zip, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(INT64_MAX))
        return -1;
    return qint64(stat.size);
}

std::unique_ptr<ZipEntryReader> ZipArchive::openEntry(qsizetype index)
{
    // Stored and deflated only, the methods every zip writer of workbooks uses: Debian's libzip
    // also unpacks bzip2 and xz, the Windows build's does not, and a workbook must read the same
    // on both.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle->zip, zip_uint64_t(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_COMP_METHOD) ||
        (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE))
        return nullptr;
    zip_file_t *file = zip_fopen_index(m_handle->zip, zip_uint64_t(index), 0);
    if (!file)
        return nullptr;
    auto owned = std::make_unique<ZipEntryReader::File>();
    owned->file = file;
    const qint64 claimed = (stat.valid & ZIP_STAT_SIZE) && stat.size <= zip_uint64_t(INT64_MAX)
                               ? qint64(stat.size)
                               : -1;
    return std::unique_ptr<ZipEntryReader>(new ZipEntryReader(std::move(owned), claimed));
}

ZipEntryReader::ZipEntryReader(std::unique_ptr<File> file, qint64 claimedSize)
    : m_file(std::move(file)), m_claimedSize(claimedSize)
{
}

ZipEntryReader::~ZipEntryReader() = default;

qint64 ZipEntryReader::read(char *data, qint64 maxBytes)
{
    if (m_failed)
        return -1;
    // libzip compares the CRC once the last byte has come out: a failure there is the read's.
    const zip_int64_t got =
        zip_fread(m_file->file, data, zip_uint64_t(std::max<qint64>(maxBytes, 0)));
    // A failed read gives -1 and must not lower the count.
    m_unpacked += std::max<zip_int64_t>(got, 0);
    // With a claim of 10 and reads of 8, the second read brings the count to 16 and gives -1,
    // though data has been written to. An unknown claim sets no bound here.
    m_exceededClaim = m_claimedSize >= 0 && m_unpacked > m_claimedSize;
    m_failed = got < 0 || m_exceededClaim;
    return m_failed ? -1 : qint64(got);
}

} // namespace velmora
