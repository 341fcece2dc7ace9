#pragma once

// The texts of the snapshot module, exactly as the user sees them (%1, %2 as QString::arg fills
// them).

namespace velmora::snapshot_texts {

// Why a picture was not encoded or written.
inline constexpr char16_t EncoderFailed[] = u"JPEG 编码失败：%1";
inline constexpr char16_t EncoderOutOfMemory[] = u"JPEG 编码失败：内存不足";
inline constexpr char16_t PictureEmpty[] = u"图像为空";
inline constexpr char16_t QualityOutOfRange[] = u"JPEG 质量 %1 不在 0 到 100 之间";
inline constexpr char16_t WriteCutShort[] = u"只写入了 %1 / %2 字节";
inline constexpr char16_t NotSupported[] = u"不支持";

// Why a picture of the batch did not reach the disk whole.
inline constexpr char16_t SyncFailed[] = u"写入磁盘失败：%1";
inline constexpr char16_t RenameFailed[] = u"临时文件无法改名到位：%1";
inline constexpr char16_t FolderSyncFailed[] = u"文件夹写入磁盘失败：%1";
inline constexpr char16_t TemporaryNamesTaken[] = u"临时文件名都已被占用";

} // namespace velmora::snapshot_texts
