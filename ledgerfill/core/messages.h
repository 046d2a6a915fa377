// Every text ledgerfill.dll shows the user or writes into the sheet of its
// own. The Windows layer's texts are UTF-16; the core's reach the sheet as
// code page 936 bytes, each reading as its comment says; the workbook-file
// route's are UTF-8, as its package is.
#pragma once

#include <string>

namespace message {

// The core's.
constexpr char totals_label[] = "\xD7\xDC\xBC\xC6:";  // "总计:"
constexpr char split_ratio_below_divisor[] = "ori_number < dou_number, err!";

// The workbook-file route's reasons for a failed operation, UTF-8 as the
// package is; the Windows layer shows them after workbook_operation_failed().
constexpr char picture_not_png[] = "图片文件无法转换为 PNG";
constexpr char not_a_workbook[] = "不是 Office Open XML 工作簿";
constexpr char duplicate_part[] = "工作簿文件重复的部件: ";
constexpr char no_content_types[] = "工作簿文件没有内容类型";
constexpr char no_workbook_part[] = "工作簿文件没有工作簿部件";
constexpr char no_writable_sheet[] = "工作簿没有可写的工作表";
constexpr char cell_beyond_sheet[] = "行或列超出工作表范围";
constexpr char bad_cell_reference[] = "单元格引用无效";
constexpr char styles_unreadable[] = "工作簿的样式部件无法读取";
constexpr char picture_without_room[] = "图片没有可放的大小";
constexpr char drawing_unreadable[] = "工作表的绘图部件无法读取";
constexpr char drawing_relations_unreadable[] = "绘图部件的关系无法读取";
constexpr char package_not_created[] = "无法建立工作簿文件";
constexpr char part_not_written[] = "无法写入工作簿部件 ";
constexpr char package_not_written[] = "无法写入工作簿文件";
constexpr char first_sheet_unreadable[] = "第一个工作表无法读取: ";
constexpr char out_of_memory[] = "内存不足";
constexpr char formats_protected[] = "工作表受保护, 不允许设置单元格格式";
constexpr char objects_protected[] = "工作表受保护, 不允许插入图片";

inline std::string megabytes(unsigned long long bytes) { return std::to_string(bytes >> 20) + " MB"; }

inline std::string part_too_large(const std::string& part, unsigned long long limit)
{
    return "工作簿部件 " + part + " 超过 " + megabytes(limit) + " 的上限";
}

inline std::string cell_locked(const std::string& cell) { return "单元格 " + cell + " 已锁定, 工作表受保护"; }

inline std::string template_too_large(unsigned long long limit)
{
    return "工作簿文件超过 " + megabytes(limit) + " 的上限";
}

// The Windows layer's.
constexpr wchar_t excel_not_started[] = L"无法启动excel服务器!";
constexpr wchar_t no_picture_to_place[] = L"没有产生图片文件, 将不可以帖图!";
// What went wrong inside follows on a line of its own.
constexpr wchar_t fill_failed[] = L"程序单没有填写!";

inline std::wstring template_missing(const std::wstring& path) { return L"模板文件“" + path + L"”, 不存在!"; }

inline std::wstring file_missing(const std::wstring& path) { return path + L" 文件不存在."; }

// Followed by a line with the server's description or the failure's code.
inline std::wstring excel_operation_failed(const std::wstring& operation)
{
    return L"excel操作“" + operation + L"”失败!";
}

// The workbook-file route's failure, followed by a line with its reason.
inline std::wstring workbook_operation_failed(const std::wstring& operation)
{
    return L"工作簿操作“" + operation + L"”失败!";
}

}  // namespace message
