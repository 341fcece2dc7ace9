// The file-name guard: a name it lets through stays a plain file name inside the folder.
#include "fuzz/fuzz_input.h"
#include "queries/output_names.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = velmora::fuzz::utf16Of(data, size);
    // A refused name ends the run here, so the checks below bind accepted names only.
    if (!velmora::refusedNameReason(name).isEmpty())
        return 0;

    VELMORA_FUZZ_CHECK(!name.isEmpty());
    VELMORA_FUZZ_CHECK(name != u"." && name != u"..");
    for (const QChar c : name) {
        VELMORA_FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F);
        // With both slashes in this set, an accepted name cannot lead into another folder.
        VELMORA_FUZZ_CHECK(!QStringView(u"/\\:*?\"<>|").contains(c));
    }
    const QString dir = QStringLiteral("/velmora/out");
    const QFileInfo path(velmora::picturePath(dir, name));
    VELMORA_FUZZ_CHECK(path.fileName() == name + QStringLiteral(".jpg"));
    // cleanPath resolves "." and ".." first, so the comparison fails if the name moved the picture
    // out of dir.
    VELMORA_FUZZ_CHECK(QDir::cleanPath(path.absolutePath()) == dir);
    return 0;
}
