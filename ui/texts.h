#pragma once

namespace velmora::ui_texts {

// The window's own texts, exactly as the user sees them.

inline constexpr char16_t WindowTitle[] = u"Velmora - 程序设计:Quimbrel";
// The title of every message box: the program's title.
inline constexpr char16_t MessageTitle[] = u"Velmora";

inline constexpr char16_t Command4[] = u"查询并输出JPG截图至软件相同目录并以户号命名";
inline constexpr char16_t Text1[] = u"0308";
inline constexpr char16_t Label6[] = u"(双击文本栏粘贴复制的户号)";
inline constexpr char16_t Label4[] = u"查询用户编号:";
inline constexpr char16_t Label1[] = u"当前可查记录数:";
inline constexpr char16_t AllPic[] = u"0";
inline constexpr char16_t Command1[] = u"从剪贴板批量查询输出截图并以户号命名";
inline constexpr char16_t Label2[] =
    u"说明：如果您有个EXCEL报表，里面是需要查询的数据，其中有用户编号列，请选中整列并复制，"
    u"再到此点左边的批量处理按钮，即可批量导出截图到软件目录，并以用户编号命名。";

// Shown after start when the record file exists but could not be read; followed by the path and,
// on the next line, the reason.
inline constexpr char16_t RecordFileUnreadable[] = u"无法读取记录文件：";

// The small window a long load of the record file shows; %1 is the file's name.
inline constexpr char16_t LoadingRecords[] = u"正在读取记录文件 %1，请稍候…";

// A file dropped on the window that gives no list; %1 is the file.
inline constexpr char16_t DropSeveral[] = u"请一次只拖入一个用户编号列表文件。";
inline constexpr char16_t DropNotFound[] = u"找不到拖入的文件：%1";
inline constexpr char16_t DropFolder[] = u"拖入的是文件夹，不是用户编号列表文件：%1";
inline constexpr char16_t DropNotList[] =
    u"只能拖入 .txt、.csv、.tsv 或 .xlsx 格式的用户编号列表：%1";
// %2 is the reason.
inline constexpr char16_t DropUnreadable[] = u"用户编号列表无法读取：%1\n%2";
// A table in which no column could be told for the accounts, when none could be chosen.
inline constexpr char16_t DropNoAccountColumn[] = u"用户编号列表中找不到用户编号列：%1";
// The batch's message box: its two buttons beside OK, and the report's save dialog.
inline constexpr char16_t CopyNoRecord[] = u"复制未找到的户号";
inline constexpr char16_t SaveReport[] = u"保存报告…";
// Beside them when some accounts have several records: writes <account>-1.jpg … -n.jpg.
inline constexpr char16_t ExportEveryRecord[] = u"导出多条记录的全部截图";
inline constexpr char16_t SaveReportTitle[] = u"保存报告";
// The report's two types, the workbook first.
inline constexpr char16_t ReportFilterXlsx[] = u"Excel 工作簿 (*.xlsx)";
inline constexpr char16_t ReportFilterCsv[] = u"CSV 文件 (*.csv)";
// Asked before a report replaces a file; %1 is its name.
inline constexpr char16_t ReplaceReport[] = u"%1 已存在。\n要替换它吗？";
// Qt's own words that its simplified-Chinese translation leaves in English: the message box's
// button that shows or hides its detailed text.
inline constexpr char16_t ShowDetails[] = u"显示详细信息…";
inline constexpr char16_t HideDetails[] = u"隐藏详细信息…";

// The count's tooltip: where the record file is looked for (%1, its path) and, below, why it
// was not loaded.
inline constexpr char16_t RecordFileTip[] = u"记录文件：%1";
inline constexpr char16_t RecordFileTipMissing[] = u"没有找到这个文件，没有可查的记录。";
inline constexpr char16_t RecordFileTipEmpty[] = u"文件是空的，没有可查的记录。";
// %1 is the reason.
inline constexpr char16_t RecordFileTipUnreadable[] = u"文件未能读取：%1";

// The hint a command that ends at once shows at its button: why nothing was done. %1 is the
// record file's path, the search text or the dropped file, as each says.
inline constexpr char16_t HintNoRecordFile[] =
    u"没有可查的记录：找不到记录文件 %1\n请把 Velmora.txt "
    u"放在本程序所在的文件夹中，再重新打开本程序。";
inline constexpr char16_t HintRecordFileEmpty[] = u"没有可查的记录：记录文件是空的（%1）。";
// %2 is the reason the load gave.
inline constexpr char16_t HintRecordFileUnreadable[] =
    u"没有可查的记录：记录文件未能读取（%1）\n%2";
inline constexpr char16_t HintRecordsOneLine[] = u"没有可查的记录：记录文件只有一行（%1）。";
inline constexpr char16_t HintRecordsNoMarker[] =
    u"没有可查的记录：记录文件中没有“0308”，也就没有用户编号（%1）。";
inline constexpr char16_t HintSearchNoMarker[] =
    u"请在“查询用户编号”栏中输入用户编号：它应含有“0308”。";
inline constexpr char16_t HintFieldNoMarker[] =
    u"“查询用户编号”栏中没有“0308”：批量查询前请让它含有“0308”（如开始时的“0308”）。";
inline constexpr char16_t HintListEmpty[] =
    u"剪贴板中没有文字：请在 Excel 中选中用户编号列并复制，再点此按钮。";
inline constexpr char16_t HintListNoMarker[] = u"剪贴板的文字中没有含“0308”的用户编号。";
inline constexpr char16_t HintDroppedEmpty[] = u"拖入的用户编号列表是空的：%1";
inline constexpr char16_t HintDroppedNoMarker[] = u"拖入的用户编号列表中没有含“0308”的用户编号：%1";
// Below the two above: how account numbers lose their leading 0.
inline constexpr char16_t HintLeadingZero[] =
    u"Excel 把用户编号存成数字时会去掉开头的 0（如 03081659 变成 3081659）：\n"
    u"请把该列设为“文本”格式，或在 Excel 中查看原始数据后再复制。";
inline constexpr char16_t HintNotFound[] = u"没有找到包含“%1”的记录，未生成截图。";
// After a query whose search text several records hold: the picture shows the first.
inline constexpr char16_t HintMoreRecords[] =
    u"共有 %1 条记录包含“%2”，截图是第 1 "
    u"条。要每一条的截图：把该户号复制到剪贴板，点“从剪贴板批量查询"
    u"输出截图并以户号命名”，再在结束的提示框中点“导出多条记录的全部截图”。";
// Below it, when the search text holds a line break (a copied cell brings one).
inline constexpr char16_t HintSearchLineBreak[] =
    u"查询栏中的文字含有换行（↵），请删去换行后再查询。";

// The chooser of a dropped table's account column.
inline constexpr char16_t ChooserTitle[] = u"选择用户编号列";
// %1 is the file.
inline constexpr char16_t ChooserText[] =
    u"在 %1 中找不到用户编号列（表头为“用户编号”“户号”或“账号”，或多数单元格是用户编号的列）。"
    u"请选择用户编号所在的列：";
inline constexpr char16_t ChooserSheet[] = u"工作表：";
inline constexpr char16_t ChooserColumn[] = u"列";
inline constexpr char16_t ChooserHeader[] = u"第 1 行";
inline constexpr char16_t ChooserCells[] = u"下面几行";
inline constexpr char16_t ChooserRun[] = u"用这一列批量导出";

} // namespace velmora::ui_texts
