#pragma once

// The list reader's texts, exactly as the user sees them (%1, %2, ... as QString::arg fills them).
// Each is the reason why a list could not be read; the host names the file.

namespace velmora::list_texts {

inline constexpr char16_t NotXlsx[] = u"不是有效的 .xlsx 文件（%1）";
inline constexpr char16_t XlsxNotZip[] = u"不是 zip 文件";
inline constexpr char16_t XlsxPartMissing[] = u"缺少 %1";
inline constexpr char16_t XlsxPartUnreadable[] = u"%1 无法解压";
inline constexpr char16_t XlsxXmlBroken[] = u"%1 第 %2 行：%3";
inline constexpr char16_t XlsxRowBeyond[] = u"%1 中的行号 %2 超出 Excel 的 1048576 行";
inline constexpr char16_t XlsxColumnBeyond[] = u"%1 中的单元格 %2 超出 Excel 的 XFD 列";
inline constexpr char16_t XlsxTooLarge[] =
    u"解压后的内容超过上限（%1 MB，且不超过压缩文件大小的 %2 倍），不予读取：可能是压缩炸弹";
inline constexpr char16_t NoSheets[] = u"工作簿中没有工作表";
inline constexpr char16_t SheetMissing[] = u"工作簿中没有名为“%1”的工作表（有：%2）";
inline constexpr char16_t SheetWithoutXlsx[] = u"--sheet 只适用于 .xlsx 文件";
inline constexpr char16_t ColumnNameMissing[] = u"表头（第 1 行）中没有“%1”这一列";
inline constexpr char16_t ColumnIndexMissing[] = u"表中没有第 %1 列（最多 %2 列）";
inline constexpr char16_t NoAccountColumn[] =
    u"找不到用户编号列：没有表头为“用户编号”“户号”或“账号”的列，也没有多数单元格是用户编号的列"
    u"（可用 --column 指定）";

// How the chosen column is named: its number, its letter, its cell in the first row.
inline constexpr char16_t ColumnDescription[] = u"第 %1 列（%2 列，第 1 行为“%3”）";

} // namespace velmora::list_texts
