#include "storage/in_use_rule.h"

namespace velmora {

RefusalVerdict judgeRefusal(RenameRefusal refusal, TargetKind target, DeleteProbe probe)
{
    switch (refusal) {
    case RenameRefusal::SharingViolation:
    case RenameRefusal::LockViolation:
        return RefusalVerdict::InUse;
    case RenameRefusal::Other:
        return RefusalVerdict::Failed;
    case RenameRefusal::AccessDenied:
        break;
    }
    switch (target) {
    case TargetKind::ReadOnlyFile:
    case TargetKind::Folder:
        // The file's own doing: a read-only file or a folder in the picture's place stays so.
    case TargetKind::Missing:
        // Nothing to hold, and nothing to replace: the folder refuses the new name, in the
        // system's words.
        return RefusalVerdict::Failed;
    case TargetKind::PlainFile:
        break;
    }
    switch (probe) {
    case DeleteProbe::SharingViolation:
        return RefusalVerdict::InUse;
    case DeleteProbe::Opened:
        // The holder let go between the rename and the probe: the next try tells.
        return RefusalVerdict::InUse;
    case DeleteProbe::AccessDenied:
        return RefusalVerdict::NoPermission;
    case DeleteProbe::NotTried:
    case DeleteProbe::Other:
        break;
    }
    return RefusalVerdict::Failed;
}

} // namespace velmora
