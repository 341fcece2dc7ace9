#pragma once

// The texts of the storage module, exactly as the user sees them (%1, %2 as QString::arg fills
// them). Each is a reason alone: the caller names the path.

namespace velmora::storage_texts {

inline constexpr char16_t WriteCutShort[] = u"只写入了 %1 / %2 字节";
inline constexpr char16_t NotSupported[] = u"不支持";

// Why a file did not reach the disk whole.
inline constexpr char16_t SyncFailed[] = u"写入磁盘失败：%1";
inline constexpr char16_t RenameFailed[] = u"临时文件无法改名到位：%1";
// The system's reason, and how many seconds it was tried.
inline constexpr char16_t HeldTooLong[] =
    u"临时文件无法改名到位：%1（文件被其他程序占用，等了 %2 秒）";
// A replace the folder's or the file's permissions refuse (Windows), not another program.
inline constexpr char16_t NoPermissionToReplace[] = u"没有权限替换此文件";
inline constexpr char16_t FolderSyncFailed[] = u"文件夹写入磁盘失败：%1";
inline constexpr char16_t TemporaryNamesTaken[] = u"临时文件名都已被占用";
inline constexpr char16_t SaveAbandoned[] = u"保存在写入之前中断";
inline constexpr char16_t LockFileRemoved[] = u"锁文件刚建好就一再被删除";
// Why a save could not start (savePathProblem).
inline constexpr char16_t FolderMissing[] = u"文件夹不存在";
inline constexpr char16_t FolderNotFolder[] = u"所在的文件夹是一个文件";
inline constexpr char16_t PathIsFolder[] = u"该路径是一个文件夹";
inline constexpr char16_t LinkLoop[] = u"符号链接层层相指，找不到要写入的文件";

// The system's reasons (systemReason()); the first four as Qt's own translation words them.
inline constexpr char16_t ErrnoAccess[] = u"权限被拒绝";
inline constexpr char16_t ErrnoTooManyOpen[] = u"打开的文件太多";
inline constexpr char16_t ErrnoNoEntry[] = u"此文件或目录不存在";
inline constexpr char16_t ErrnoNoSpace[] = u"设备中已没有剩余空间";
inline constexpr char16_t ErrnoNotPermitted[] = u"不允许的操作";
inline constexpr char16_t ErrnoQuota[] = u"超出磁盘配额";
inline constexpr char16_t ErrnoFileTooLarge[] = u"文件太大";
inline constexpr char16_t ErrnoReadOnly[] = u"只读文件系统";
inline constexpr char16_t ErrnoInputOutput[] = u"输入/输出错误";
inline constexpr char16_t ErrnoTooManyOpenInSystem[] = u"系统中打开的文件太多";
inline constexpr char16_t ErrnoNameTooLong[] = u"文件名太长";
inline constexpr char16_t ErrnoNotFolder[] = u"路径中有一项不是文件夹";
inline constexpr char16_t ErrnoIsFolder[] = u"是一个文件夹";
inline constexpr char16_t ErrnoExists[] = u"文件已存在";
inline constexpr char16_t ErrnoCrossDevice[] = u"不能跨设备移动文件";
inline constexpr char16_t ErrnoBusy[] = u"设备或资源忙";
inline constexpr char16_t ErrnoLinkLoop[] = u"符号链接的层数过多";
inline constexpr char16_t ErrnoNoMemory[] = u"内存不足";
inline constexpr char16_t ErrnoInvalid[] = u"无效的参数";
inline constexpr char16_t ErrnoTryAgain[] = u"资源暂时不可用";
inline constexpr char16_t ErrnoInterrupted[] = u"被信号中断";
inline constexpr char16_t ErrnoFolderNotEmpty[] = u"文件夹不是空的";
inline constexpr char16_t ErrnoNotSupported[] = u"不支持该操作";
inline constexpr char16_t ErrnoStale[] = u"文件句柄已失效";
inline constexpr char16_t ErrnoNoDevice[] = u"没有这个设备";
// Another reason: the system's own text, and its number.
inline constexpr char16_t ErrnoOther[] = u"%1（错误 %2）";

} // namespace velmora::storage_texts
