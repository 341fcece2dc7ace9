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

} // namespace velmora::storage_texts
