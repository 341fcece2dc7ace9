/*
 * Holds the Chinese wording of the command-line program as zero-terminated UTF-16 constants, with
 * one helper that turns such a constant into a QString. A message takes shape in two steps: the
 * helper copies the constant, then QString::arg puts values in place of the numbered markers. Some
 * constants are whole sentences, while others are fragments worded to fill a marker in another
 * constant. The markers are therefore part of each text's contract: renumbering one changes which
 * argument lands where.
 */
#pragma once

// velmora-cli's own texts, exactly as the user sees them (%1, %2, ... as QString::arg fills them).

#include <QString>

namespace velmora::cli {

// One of the texts below (or of another module's texts.h) as a QString.
inline QString text(const char16_t *utf16)
{
    // No length is passed, so the pointer must lead to a zero-terminated string, as the literals
    // below do. The QString owns its copy, so filling markers leaves the constant untouched.
    return QString::fromUtf16(utf16);
}

} // namespace velmora::cli

namespace velmora::cli_texts {

// The command line.
inline constexpr char16_t NoCommand[] = u"缺少命令：query 或 batch。";
inline constexpr char16_t UnknownCommand[] = u"未知命令“%1”：应为 query 或 batch。";
inline constexpr char16_t UnknownOption[] = u"未知选项“%1”。";
inline constexpr char16_t OptionWithoutValue[] = u"选项 %1 缺少参数。";
// The rejected text is %1 although it stands last, and the upper limit is %2. With 8 cores and an
// argument of 0 it reads 1 到 32 and “0”. Pass both values in one arg(a, b) call: with chained
// calls, a typed %2 would itself be replaced by the limit.
inline constexpr char16_t JobsNotANumber[] = u"--jobs 须为 1 到 %2 之间的整数，而不是“%1”。";
// Unlike OptionWithoutValue, this is for an argument that is present but has no characters, as in
// --out "".
inline constexpr char16_t OptionValueEmpty[] = u"选项 %1 的参数为空。";
inline constexpr char16_t OptionTakesNoValue[] = u"选项 %1 不带参数。";
inline constexpr char16_t QueryWithoutText[] = u"query 缺少查询文本。";
inline constexpr char16_t QueryTextsExtra[] = u"query 只接受一个查询文本，多余的参数：“%1”。";
inline constexpr char16_t BatchListsExtra[] = u"batch 只接受一个列表文件，多余的参数：“%1”。";
inline constexpr char16_t ReportSuffix[] =
    u"--report 的文件名须以 .xlsx（工作簿）或 .csv 结尾，而不是“%1”。";
inline constexpr char16_t UsageError[] = u"velmora-cli：%1";
// Has no marker, so it is used as it stands.
inline constexpr char16_t SeeHelp[] = u"用 velmora-cli --help 查看用法。";

// The help text; %1 is the largest --jobs.
inline constexpr char16_t Help[] =
    u"用法：\n"
    u"  velmora-cli query [--records 文件] [--out 文件夹] 查询文本\n"
    u"  velmora-cli batch [--records 文件] [--out 文件夹] [--jobs N] [--report 文件]\n"
    u"                    [--column 列] [--sheet 工作表] [--every-record] [列表文件]\n"
    u"  velmora-cli --version\n"
    u"\n"
    u"query  查找第一条包含查询文本的记录，以该记录的用户编号命名保存截图，并输出图片路径。\n"
    u"batch  按用户编号列表（每行一个；省略或为 - 时读标准输入）批量导出截图，\n"
    u"       每张以列表中的用户编号命名，并输出汇总；各项的结果计数写到标准错误。\n"
    u"       列表可以是文本（UTF-8、带 BOM 的 UTF-16 或 GBK）、.csv/.tsv 表格或 .xlsx\n"
    u"       工作簿；表格取用户编号列：表头为用户编号、户号或账号的列，否则为多数单元格\n"
    u"       是用户编号的第一列。\n"
    u"\n"
    u"选项：\n"
    u"  --records 文件   记录文件，默认为程序所在目录的 Velmora.txt（Windows 上该默认文件\n"
    u"                   标为隐藏或系统时视为不存在；用 --records 指定的文件不论属性都读取）\n"
    u"                   编码可以是 GBK、UTF-8（带或不带 BOM）或带 BOM 的 UTF-16；\n"
    u"                   不是 GBK 时在标准错误上说明按哪种编码读取\n"
    u"  --out 文件夹     截图保存到的文件夹，默认为程序所在目录；不存在时自动创建\n"
    u"  --jobs N         batch 使用的线程数，1 到 %1（处理器核数的 4 倍），默认为核数\n"
    u"  --report 文件    batch 结束后把每个用户编号的结果写成报告：文件名以 .xlsx 结尾时\n"
    u"                   写成工作簿（用电子表格打开，户号保留开头的 0，截图可点开），\n"
    u"                   以 .csv 结尾时写成 CSV（给其他程序读取）；有编号截图时，工作簿\n"
    u"                   另有工作表“多条记录”，CSV 在空行之后另有同样的一段\n"
    u"  --column 列      把列表当作表格（逗号或制表符分隔），取表头为该文字的列，\n"
    u"                   或第几列（从 1 数起）\n"
    u"  --sheet 工作表   .xlsx 中要读的工作表，默认为第一个\n"
    u"  --every-record   有多条记录的户号另存每一条的截图：户号-1.jpg 至 户号-n.jpg，\n"
    u"                   按记录文件中的顺序；-1 与 query 所得的截图相同，-n 与 户号.jpg\n"
    u"                   （最后一条记录）相同；户号.jpg 照常保存\n"
    u"  --version        显示版本\n"
    u"  -h, --help       显示本帮助\n"
    u"\n"
    u"输出：在 Windows 控制台中直接显示中文，与控制台的代码页无关（不更改代码页）；\n"
    u"重定向到文件或管道时为 UTF-8。\n"
    u"\n"
    u"退出状态：0 全部截图已保存；1 未执行或未找到记录；2 开始前发现的问题，什么都没有写：\n"
    u"用法错误，记录文件、列表文件不存在或无法读取，输出文件夹无法创建，或报告无法写入；\n"
    u"3 有文件未写入：至少一张截图或报告未保存，或无法启动导出线程；130 被 Ctrl+C 中断，\n"
    u"143 被终止（SIGTERM）：已保存的截图完整保留，正在保存的完成或撤回，并输出已保存的数量。\n";

// The input files.
inline constexpr char16_t RecordsMissingDefault[] = u"找不到记录文件：%1（可用 --records 指定）";
inline constexpr char16_t RecordsMissing[] = u"找不到记录文件：%1";
// %1 is the path and %2 the reason, the same order as in ListUnreadable and OutputFolderNotMade.
inline constexpr char16_t RecordsUnreadable[] = u"记录文件无法读取：%1：%2";
inline constexpr char16_t TemplateUnreadable[] = u"程序内的模板图片无法读取。";
inline constexpr char16_t ListMissing[] = u"找不到用户编号列表文件：%1";
inline constexpr char16_t ListIsFolder[] = u"用户编号列表是一个文件夹，不是文件：%1";
inline constexpr char16_t ListUnreadable[] = u"用户编号列表无法读取：%1：%2";
// A noun rather than a sentence, so it can stand where a path would: in ListUnreadable it gives
// 用户编号列表无法读取：标准输入：, followed by the reason.
inline constexpr char16_t StandardInput[] = u"标准输入";
inline constexpr char16_t ListColumnTaken[] = u"用户编号列：%1";

// The output folder.
inline constexpr char16_t OutputFolderMade[] = u"已创建输出文件夹：%1";
inline constexpr char16_t OutputFolderNotMade[] = u"无法创建输出文件夹：%1：%2";
// A reason without a closing full stop, worded to fit %2 of OutputFolderNotMade.
inline constexpr char16_t OutputPathNotFolder[] = u"该路径已存在，但不是文件夹";

// The outcome of a command.
inline constexpr char16_t RefusedWithRecords[] = u"未执行：%1（记录文件：%2）。";
// Supplies the full stop itself, so the reason put into %1 must not end with one: ListEmpty gives
// 未执行：用户编号列表为空。
inline constexpr char16_t Refused[] = u"未执行：%1。";
inline constexpr char16_t NotFound[] = u"没有找到包含“%1”的记录（记录文件：%2）。";
// %1 counts what was found and %2 the pictures saved. The text also says that no report was
// written, so it holds only where the report is skipped.
inline constexpr char16_t BatchInterrupted[] =
    u"已中断：共找到%1条，已保存%2张截图；其余未导出，也未写报告。";
// States that nothing was saved, so it is true only for a stop before the picture is stored.
inline constexpr char16_t QueryInterrupted[] = u"已中断：未保存截图。";
// The query's picture shows the first of several records: how many.
inline constexpr char16_t QueryMoreRecords[] =
    u"共有 %1 条记录包含查询文本，截图为第 1 条；用 batch --every-record 可输出每一条。";

// Which opening test refused the command.
inline constexpr char16_t RecordsEmpty[] = u"记录为空";
inline constexpr char16_t RecordsOneLine[] = u"记录只有一行";
inline constexpr char16_t RecordsNoMarker[] = u"记录中没有“0308”";
// The same missing 0308 has its own wording for the records, the query text, the list and the
// input box, so the message tells which input lacks it.
inline constexpr char16_t SearchNoMarker[] = u"查询文本中没有“0308”";
inline constexpr char16_t ListEmpty[] = u"用户编号列表为空";
inline constexpr char16_t ListNoMarker[] = u"用户编号列表中没有“0308”";
inline constexpr char16_t FieldNoMarker[] = u"用户编号框中没有“0308”";

} // namespace velmora::cli_texts
