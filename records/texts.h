#pragma once

// The texts of the records module, exactly as the user sees them.

namespace velmora::record_texts {

// Why a record file that exists could not be read; the system's reason follows.
inline constexpr char16_t CannotOpen[] = u"无法打开文件：";
inline constexpr char16_t ReadFailed[] = u"读取文件时出错：";

// The encodings a record file is read in, as Notepad names them.
inline constexpr char16_t EncodingCp936[] = u"GBK";
inline constexpr char16_t EncodingUtf8[] = u"UTF-8";
inline constexpr char16_t EncodingUtf16Le[] = u"UTF-16 LE";
inline constexpr char16_t EncodingUtf16Be[] = u"UTF-16 BE";

// Which encoding the record file was read in, when not GBK; %1 is its name.
inline constexpr char16_t ReadInEncoding[] = u"记录文件按 %1 编码读取";

// Why a record file whose text would hold no "用户编号：" in the encoding it is read in, while its
// bytes hold it in another, is not read.
// Bytes beyond ASCII that are not all UTF-8, while the label is UTF-8.
inline constexpr char16_t LabelUtf8NotWhollyUtf8[] =
    u"文件中的“用户编号：”是 UTF-8 编码，但文件中另有不是 UTF-8 的字节，无法确定它的编码，"
    u"没有读取任何记录。请用记事本把它另存为 UTF-8 编码后再试。";
// UTF-16 without a mark; %1 is UTF-16 LE or BE.
inline constexpr char16_t LabelUtf16WithoutMark[] =
    u"文件中的“用户编号：”是 %1 编码，但文件开头没有字节顺序标记（BOM），无法确定它的编码，"
    u"没有读取任何记录。请用记事本把它另存为 UTF-8 编码后再试。";
// A mark that says %1 while the label is %2.
inline constexpr char16_t LabelDisagreesWithMark[] =
    u"文件开头的字节顺序标记（BOM）表示 %1 编码，但文件中的“用户编号：”是 %2 编码，"
    u"无法确定它的编码，没有读取任何记录。请用记事本把它另存为 UTF-8 编码后再试。";

} // namespace velmora::record_texts
