#pragma once

namespace velmora::app_texts {

// The program's texts before its window exists, exactly as the user sees them.

inline constexpr char16_t MessageTitle[] = u"Velmora";
// Shown when Qt's Windows platform cannot start on this Windows; ThisWindows and the system's
// version ("10.0（内部版本 10240）") follow.
inline constexpr char16_t WindowsTooOld[] =
    u"Velmora 需要 64 位的 Windows 10（1809 或更高版本）或 Windows 11，无法在此 Windows 上运行。";
inline constexpr char16_t ThisWindows[] = u"\n此电脑的 Windows 版本：";
inline constexpr char16_t BuildBefore[] = u"（内部版本 ";
inline constexpr char16_t BuildAfter[] = u"）";

} // namespace velmora::app_texts
