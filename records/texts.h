#pragma once

// The texts of the records module, exactly as the user sees them.

namespace velmora::record_texts {

// Why a record file that exists could not be read; the system's reason follows.
inline constexpr char16_t CannotOpen[] = u"无法打开文件：";
inline constexpr char16_t ReadFailed[] = u"读取文件时出错：";

} // namespace velmora::record_texts
