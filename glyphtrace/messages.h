// Every text glyphtrace.dll shows the user.
#pragma once

namespace message {

constexpr wchar_t height_refused[] = L"字体高度(大于)必需是大于0的数!";
constexpr wchar_t width_ratio_refused[] = L"字体的高宽比必需是大于0的数!";
constexpr wchar_t outline_unreadable[] = L"取出字体数据错误";

}  // namespace message
