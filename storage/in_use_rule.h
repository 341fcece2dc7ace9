#pragma once

namespace velmora {

// Whether a replace that the system refused is another program's doing, which lets go by itself,
// or the file's or the folder's, which does not. Written for Windows' answers; a pure table, so
// it is tested on every platform.

// What the rename answered.
enum class RenameRefusal { SharingViolation, LockViolation, AccessDenied, Other };
// What stands at the target.
enum class TargetKind { Missing, PlainFile, ReadOnlyFile, Folder };
// What opening the target for deletion with full sharing answered, tried after an access denial
// on a plain file: a sharing violation there means another program has the file open without
// delete sharing; an access denial means the permissions refuse it. NotTried otherwise.
enum class DeleteProbe { NotTried, Opened, SharingViolation, AccessDenied, Other };

enum class RefusalVerdict {
    InUse,        // tried again a moment later, up to the held files' limit
    NoPermission, // fails at once: the permissions refuse the replace
    Failed,       // fails at once with the system's reason
};

// True when the rule needs the probe's answer (an access denial on a plain file).
constexpr bool needsDeleteProbe(RenameRefusal refusal, TargetKind target)
{
    return refusal == RenameRefusal::AccessDenied && target == TargetKind::PlainFile;
}

RefusalVerdict judgeRefusal(RenameRefusal refusal, TargetKind target, DeleteProbe probe);

} // namespace velmora
