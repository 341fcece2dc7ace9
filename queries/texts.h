#pragma once

// The texts the two commands show, exactly as the user sees them.

namespace velmora::texts {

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

// Failures the commands report (%1, %2, ... as QString::arg fills them).
inline constexpr char16_t NoAccountNumber[] =
    u"序号 %1 的记录行没有用户编号（“用户编号：”与“ 地址：”之间为空），截图未保存。";
inline constexpr char16_t RefusedName[] = u"用户编号“%1”不能用作文件名：%2。截图未保存。";
inline constexpr char16_t SaveFailed[] = u"截图未能保存到 %1：%2";
inline constexpr char16_t BatchNotWritten[] = u"有 %1 张截图未保存，第一张 %2：%3";

// Why an opening test ended a command (for velmora-cli; the window stays silent).
inline constexpr char16_t RecordsEmpty[] = u"记录为空";
inline constexpr char16_t RecordsOneLine[] = u"记录只有一行";
inline constexpr char16_t RecordsNoMarker[] = u"记录中没有“0308”";
inline constexpr char16_t SearchNoMarker[] = u"查询文本中没有“0308”";
inline constexpr char16_t ListEmpty[] = u"用户编号列表为空";
inline constexpr char16_t ListNoMarker[] = u"用户编号列表中没有“0308”";
inline constexpr char16_t FieldNoMarker[] = u"用户编号框中没有“0308”";

} // namespace velmora::texts
