#pragma once

// The texts of the snapshot module, exactly as the user sees them (%1 as QString::arg fills it).

namespace velmora::snapshot_texts {

// Why a picture was not encoded.
inline constexpr char16_t EncoderFailed[] = u"JPEG 编码失败：%1";
inline constexpr char16_t EncoderOutOfMemory[] = u"JPEG 编码失败：内存不足";
inline constexpr char16_t PictureEmpty[] = u"图像为空";
inline constexpr char16_t QualityOutOfRange[] = u"JPEG 质量 %1 不在 0 到 100 之间";

} // namespace velmora::snapshot_texts
