#include "storage/save_file.h"

#include "storage/group_saver.h"

namespace velmora {

SaveResult saveFile(const QString &path, const QByteArray &bytes)
{
    // The same durability, clean-up and reasons as the batch's saves.
    const GroupSaver::Result saved = GroupSaver::saveOne(path, bytes);
    return {saved.error.isEmpty(), saved.error};
}

} // namespace velmora
