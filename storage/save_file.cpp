#include "storage/save_file.h"

#include "storage/group_saver.h"

namespace velmora {

SaveResult saveFile(const QString &path, const QByteArray &bytes)
{
    SaveResult result;
    {
        // A group of one: the same durability, clean-up and reasons as the batch's saves.
        GroupSaver saver([&result](const GroupSaver::Result &saved) {
            result = {saved.error.isEmpty(), saved.error};
        });
        saver.announce(0, path).stage(bytes);
        saver.flush();
    }
    return result;
}

} // namespace velmora
