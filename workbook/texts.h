#pragma once

// The texts of the workbook module, exactly as the user sees them.

namespace velmora::workbook_texts {

// Why a workbook could not be made: the reason.
inline constexpr char16_t WorkbookFailed[] = u"无法生成工作簿：%1";
inline constexpr char16_t WorkbookNoMemory[] = u"内存不足";
// A part of the workbook (its name in the archive) too large for the zip format.
inline constexpr char16_t WorkbookPartTooLarge[] =
    u"工作簿中的“%1”超过 4 GB，zip 格式容纳不下（可改存为 .csv）";
inline constexpr char16_t WorkbookTooLarge[] =
    u"工作簿超过 4 GB，zip 格式容纳不下（可改存为 .csv）";

} // namespace velmora::workbook_texts
