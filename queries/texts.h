#pragma once

// The texts of the queries module, exactly as the user sees them.

namespace velmora::query_texts {

// Progress title of the single-account query: i "/" caption QueryProgressMiddle search
// ProgressTail.
inline constexpr char16_t QueryProgressMiddle[] = u")正在查找用户编号:";
inline constexpr char16_t ProgressTail[] = u"(未响应是正常现象，请耐心等待..)";

// Progress title of the batch: found "/" i "/" caption BatchProgressTail.
inline constexpr char16_t BatchProgressTail[] =
    u")正在批量导出截图(未响应是正常现象，请耐心等待..)";

// Summary of the batch: SummaryHead found SummaryMiddle caption SummaryTail.
inline constexpr char16_t SummaryHead[] = u"执行完成，共找到";
inline constexpr char16_t SummaryMiddle[] = u"条/共";
inline constexpr char16_t SummaryTail[] = u"条！";

// The words the hosts give a picture not written (QueryOutcome::firstFailure) and a batch whose
// threads could not start (%1, %2, ... as QString::arg fills them).
// The matched line's index.
inline constexpr char16_t NoAccountNumber[] =
    u"序号 %1 的记录行没有用户编号（“用户编号：”与“ 地址：”之间为空），截图未保存。";
// The name, and why it is refused.
inline constexpr char16_t RefusedName[] = u"用户编号“%1”不能用作文件名：%2。截图未保存。";
// The picture's path, and the reason.
inline constexpr char16_t SaveFailed[] = u"截图未能保存到 %1：%2";
// The batch: how many, the first one's path, its reason.
inline constexpr char16_t BatchNotWritten[] = u"有 %1 张截图未保存，第一张 %2：%3";
// What went wrong while a picture was drawn or encoded.
inline constexpr char16_t PictureFailed[] = u"生成截图时出错：%1";
// The system's reason.
inline constexpr char16_t ThreadsFailed[] = u"无法启动导出线程：%1";

// Why a picture's name is refused (refusedNameReason).
inline constexpr char16_t NameEmpty[] = u"文件名为空";
inline constexpr char16_t NameHasControl[] = u"文件名含有控制字符";
inline constexpr char16_t NameHasForbidden[] = u"文件名含有不允许的字符";
inline constexpr char16_t NameIsDots[] = u"文件名不能是“.”或“..”";
inline constexpr char16_t NameIsDevice[] = u"文件名是系统保留的设备名";

// What became of each entry of the batch (EntryOutcome), in its report and the window's message.
inline constexpr char16_t ResultWritten[] = u"已导出";
inline constexpr char16_t ResultNoRecord[] = u"未找到记录";
inline constexpr char16_t ResultNotAccount[] = u"不是户号";
inline constexpr char16_t ResultNotWritten[] = u"未保存";
inline constexpr char16_t WhyNotNumber[] = u"不是数字";
inline constexpr char16_t WhyNoMarker[] = u"不含0308";

// The counts line: how many entries, then "，"-joined counts of each result that is not zero.
inline constexpr char16_t CountsHead[] = u"列表共 %1 项：";
inline constexpr char16_t CountOf[] = u"%1 %2";
inline constexpr char16_t CountsSeparator[] = u"，";

// The details: a heading for each result listed, then a line per entry.
inline constexpr char16_t DetailsHeading[] = u"%1：";
inline constexpr char16_t DetailsEntry[] = u"第 %1 行：%2";
inline constexpr char16_t DetailsEntryWhy[] = u"第 %1 行：%2（%3）";

// The numbered pictures of the accounts with several records (exportEveryRecord()): how many
// accounts, how many pictures written, then how many not written when there are any.
inline constexpr char16_t EveryRecordCounts[] = u"多条记录的户号 %1 个，已另存编号截图 %2 张";
inline constexpr char16_t EveryRecordNotWritten[] = u"，%1 张未保存";
// The details: a heading, then a line per account (the entry, its first and last picture's
// names, how many) and one per picture not written (SaveFailed's words).
inline constexpr char16_t EveryRecordHeading[] =
    u"多条记录的截图（按记录文件中的顺序；-1 即查询所得，最后一张与 户号.jpg 相同）：";
inline constexpr char16_t EveryRecordAccount[] = u"%1：%2 至 %3，共 %4 张";

// The report's header row and its default name (%1 the date, %2 the time).
inline constexpr char16_t ReportHeader[] = u"行号,户号,结果,说明,记录数,截图记录行,截图";
inline constexpr char16_t ReportName[] = u"批量导出报告-%1-%2.xlsx";
// The workbook's sheets and title.
inline constexpr char16_t ReportSheet[] = u"报告";
inline constexpr char16_t NoRecordSheet[] = u"未找到记录";
// The numbered pictures' sheet, and its header row (the CSV's second section's too).
inline constexpr char16_t EveryRecordSheet[] = u"多条记录";
inline constexpr char16_t EveryRecordHeader[] = u"行号,户号,第几条,记录行,截图,说明";
inline constexpr char16_t WorkbookTitle[] = u"批量导出报告";
// The report could not be saved: its path, the reason.
inline constexpr char16_t ReportNotSaved[] = u"报告未能保存到 %1：%2";

} // namespace velmora::query_texts
