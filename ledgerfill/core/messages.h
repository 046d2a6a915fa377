// Every text ledgerfill.dll shows the user or writes into the sheet of its
// own. The Windows layer's texts are UTF-16; the core's reach the sheet as
// code page 936 bytes, each reading as its comment says.
#pragma once

#include <string>

namespace message {

// The core's.
constexpr char totals_label[] = "\xD7\xDC\xBC\xC6:";  // "总计:"
constexpr char split_ratio_below_divisor[] = "ori_number < dou_number, err!";

// The Windows layer's.
constexpr wchar_t excel_not_started[] = L"无法启动excel服务器!";
constexpr wchar_t no_picture_to_place[] = L"没有产生图片文件, 将不可以帖图!";

inline std::wstring template_missing(const std::wstring& path) { return L"模板文件“" + path + L"”, 不存在!"; }

inline std::wstring file_missing(const std::wstring& path) { return path + L" 文件不存在."; }

// Followed by a line with the server's description or the failure's code.
inline std::wstring excel_operation_failed(const std::wstring& operation)
{
    return L"excel操作“" + operation + L"”失败!";
}

}  // namespace message
