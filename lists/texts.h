/*
 * Supplies message templates as UTF-16 arrays, which the table and workbook readers turn into a
 * QString and fill by chained arg calls. Since arg fills the lowest marker left, the numbering
 * here must match the order of values at the call. Some texts are whole messages, while others are
 * fragments set inside another.
 */
#pragma once

// The list reader's texts, exactly as the user sees them (%1, %2, ... as QString::arg fills them).
// Each is the reason why a list could not be read; the host names the file.

namespace velmora::list_texts {

// Takes another text as its reason: with XlsxNotZip it reads "不是有效的 .xlsx 文件（不是 zip 文件）".
inline constexpr char16_t NotXlsx[] = u"不是有效的 .xlsx 文件（%1）";
inline constexpr char16_t XlsxNotZip[] = u"不是 zip 文件";
// %1 is the part's path, or the relation id when the chosen sheet has no internal relation.
inline constexpr char16_t XlsxPartMissing[] = u"缺少 %1";
inline constexpr char16_t XlsxPartUnreadable[] = u"%1 无法解压";
inline constexpr char16_t XlsxPartBeyondClaim[] =
    u"%1 解压后比压缩包里声明的大小更大，可能是压缩炸弹";
inline constexpr char16_t XlsxXmlBroken[] = u"%1 第 %2 行：%3";
inline constexpr char16_t XmlNotWellFormed[] = u"XML 格式有误";
inline constexpr char16_t XmlCutShort[] = u"XML 内容提前结束";
inline constexpr char16_t XlsxDoctype[] =
    u"%1 含有文档类型声明（DOCTYPE）或实体，Excel 写的工作簿不会有，视为损坏";
inline constexpr char16_t XlsxDuplicateEntry[] =
    u"压缩包中有两个名为 %1 的条目，无法确定该读哪一个";
inline constexpr char16_t XlsxValueTooLong[] = u"%1 第 %2 行的文字超过 %3 个字符（Excel 的上限）";
// Each string weighs its length plus 2 units for its end offset, so empty ones count too.
inline constexpr char16_t SharedStringsTooLarge[] = u"%1 的共享字符串超过上限（%2 MB）";
inline constexpr char16_t XlsxRowNumberBad[] = u"%1 中的行号“%2”无效";
inline constexpr char16_t XlsxRowOutOfOrder[] = u"%1 中的第 %2 行不在前一行之后";
inline constexpr char16_t XlsxCellOutsideRow[] = u"%1 中有不在任何行内的单元格%2";
inline constexpr char16_t XlsxReferenceBad[] = u"%1 中的单元格引用“%2”无效";
inline constexpr char16_t XlsxReferenceOtherRow[] = u"%1 中的单元格 %2 不在它所在的行";
inline constexpr char16_t XlsxCellOutOfOrder[] = u"%1 中的单元格 %2 不在同一行前一个单元格之后";
inline constexpr char16_t XlsxSharedIndexBad[] = u"%1 中的单元格 %2 的共享字符串编号“%3”不是数字";
inline constexpr char16_t XlsxSharedIndexBeyond[] =
    u"%1 中的单元格 %2 引用第 %3 个共享字符串，但只有 %4 个（从 0 数起）";
inline constexpr char16_t XlsxRowBeyond[] = u"%1 中的行号 %2 超出 Excel 的 1048576 行";
// XFD is 24*676 + 6*26 + 4 = 16384, which must agree with MaxColumns.
inline constexpr char16_t XlsxColumnBeyond[] = u"%1 中的单元格 %2 超出 Excel 的 XFD 列";
// The smaller bound applies, so a small file can be refused well below %1 MB.
inline constexpr char16_t XlsxTooLarge[] =
    u"解压后的内容超过上限（%1 MB，且不超过压缩文件大小的 %2 倍），不予读取：可能是压缩炸弹";
inline constexpr char16_t XlsFile[] =
    u"这是旧版 Excel 工作簿（.xls），无法读取：请在 Excel 中另存为 .xlsx";
inline constexpr char16_t OdsFile[] =
    u"这是 OpenDocument 表格（.ods），无法读取：请在 Excel 中另存为 .xlsx";
inline constexpr char16_t EncryptedWorkbook[] =
    u"工作簿设有打开密码（已加密），无法读取：请在 Excel 中去掉密码，另存为 .xlsx";
inline constexpr char16_t EmptyFile[] = u"文件是空的（0 字节）";
inline constexpr char16_t NoSheets[] = u"工作簿中没有工作表";
inline constexpr char16_t SheetMissing[] = u"工作簿中没有名为“%1”的工作表（有：%2）";
inline constexpr char16_t SheetWithoutXlsx[] = u"--sheet 只适用于 .xlsx 文件";
inline constexpr char16_t ColumnNameMissing[] = u"表头（第 1 行）中没有“%1”这一列";
inline constexpr char16_t ColumnIndexMissing[] = u"表中没有第 %1 列（最多 %2 列）";
// Reached by "0" but not "-1", which is not all digits and is looked up as a header.
inline constexpr char16_t ColumnFromOne[] = u"没有第 %1 列：列从 1 数起（第 1 列即 A 列）";
inline constexpr char16_t CellTooLong[] = u"第 %1 行 %2 列的单元格超过 %3 个字符（Excel 的上限）";
inline constexpr char16_t ColumnTooLong[] = u"用户编号列的文字超过上限（%1 MB），不予读取";
// The majority is strict: 5 passing cells of 10 are too few, 6 are enough.
inline constexpr char16_t NoAccountColumn[] =
    u"找不到用户编号列：没有表头为“用户编号”“户号”或“账号”的列，也没有多数单元格是用户编号的列"
    u"（可用 --column 指定）";

// How the chosen column is named: its number, its letter, its cell in the first row.
inline constexpr char16_t ColumnDescription[] = u"第 %1 列（%2 列，第 1 行为“%3”）";

} // namespace velmora::list_texts
