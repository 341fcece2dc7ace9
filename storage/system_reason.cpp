/*
 * Turns an error number into a sentence for the user in two steps: a switch picks a fixed text for
 * the errno values it lists, and the rest fall back to the system's wording with the number added.
 * The std::error_code overload joins this path only when the code's category says its value is an
 * errno.
 */
#include "storage/system_reason.h"

#include "storage/texts.h"

#include <cerrno>

namespace velmora {

namespace {

// Returns null for an unlisted value, which systemReason() takes as the sign to use its fallback.
const char16_t *chineseReason(int error)
{
    using namespace storage_texts;
    switch (error) {
    case EACCES:
        return ErrnoAccess;
    case EPERM:
        return ErrnoNotPermitted;
    case ENOENT:
        return ErrnoNoEntry;
    case ENOSPC:
        return ErrnoNoSpace;
#ifdef EDQUOT
    case EDQUOT:
        return ErrnoQuota;
#endif
    case EFBIG:
        return ErrnoFileTooLarge;
    case EROFS:
        return ErrnoReadOnly;
    case EIO:
        return ErrnoInputOutput;
    case EMFILE:
        return ErrnoTooManyOpen;
    case ENFILE:
        return ErrnoTooManyOpenInSystem;
    case ENAMETOOLONG:
        return ErrnoNameTooLong;
    case ENOTDIR:
        return ErrnoNotFolder;
    case EISDIR:
        return ErrnoIsFolder;
    case EEXIST:
        return ErrnoExists;
    case EXDEV:
        return ErrnoCrossDevice;
    case EBUSY:
        return ErrnoBusy;
#ifdef ETXTBSY
    case ETXTBSY:
        return ErrnoBusy;
#endif
    case ELOOP:
        return ErrnoLinkLoop;
    case ENOMEM:
        return ErrnoNoMemory;
    case EINVAL:
        return ErrnoInvalid;
    case EAGAIN:
        return ErrnoTryAgain;
    case EINTR:
        return ErrnoInterrupted;
    case ENOTEMPTY:
        return ErrnoFolderNotEmpty;
    case ENOTSUP:
    case ENOSYS:
        return ErrnoNotSupported;
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
    // Where both names share one value, as on Linux, a second case label would not compile.
    case EOPNOTSUPP:
        return ErrnoNotSupported;
#endif
#ifdef ESTALE
    case ESTALE:
        return ErrnoStale;
#endif
    case ENXIO:
    case ENODEV:
        return ErrnoNoDevice;
    default:
        return nullptr;
    }
}

} // namespace

QString systemReason(int error)
{
    if (const char16_t *reason = chineseReason(error))
        return QString::fromUtf16(reason);
    // EPIPE, 32 on Linux, is not listed, so its text ends in "（错误 32）".
    return QString::fromUtf16(storage_texts::ErrnoOther).arg(qt_error_string(error)).arg(error);
}

} // namespace velmora

namespace velmora {

QString systemReason(const std::error_code &error)
{
    // The number alone is ambiguous: 5 is EIO as an errno on Linux but access denied as a Windows
    // code.
    if (error.category() == std::generic_category())
        return systemReason(error.value());
    return QString::fromLocal8Bit(error.message());
}

} // namespace velmora
