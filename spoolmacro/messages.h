// Every text spoolmacro.dll shows the user.
#pragma once

#include <string>

namespace message {

constexpr wchar_t host_path_unknown[] = L"Get file path Err!";
constexpr wchar_t library_missing[] = L"找不到函数库, 请与岚拓软件联系!";
constexpr wchar_t entry_missing[] = L"找不到回调函数, 请与岚拓软件联系!";
constexpr wchar_t library_not_freed[] = L"FreeLibrary Err!";
// Followed by a line saying what went wrong inside.
constexpr wchar_t request_failed[] = L"宏回放请求失败!";

inline std::wstring version_not_served(int nx_version)
{
    return L"这个功能目前还不能用在 NX" + std::to_wstring(nx_version) + L".0 上!";
}

}  // namespace message
