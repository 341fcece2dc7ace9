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
// The batch's message box: its two buttons beside OK, and the report's save dialog.
inline constexpr char16_t CopyNoRecord[] = u"复制未找到的户号";
inline constexpr char16_t SaveReport[] = u"保存报告…";
// Beside them when some accounts have several records: writes <account>-1.jpg … -n.jpg.
inline constexpr char16_t ExportEveryRecord[] = u"导出多条记录的全部截图";
inline constexpr char16_t SaveReportTitle[] = u"保存报告";
// The report's two types, the workbook first.
inline constexpr char16_t ReportFilterXlsx[] = u"Excel 工作簿 (*.xlsx)";
inline constexpr char16_t ReportFilterCsv[] = u"CSV 文件 (*.csv)";
// Qt's own words that its simplified-Chinese translation leaves in English: the message box's
// button that shows or hides its detailed text.
inline constexpr char16_t ShowDetails[] = u"显示详细信息…";
inline constexpr char16_t HideDetails[] = u"隐藏详细信息…";

} // namespace velmora::ui_texts
