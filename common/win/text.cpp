/*
 * Converts text between the ANSI code page, UTF-8 and UTF-16 through the system's
 * MultiByteToWideChar and WideCharToMultiByte. Each direction first asks the system for the
 * length, then converts into a string of exactly that size.
 */
#include "win/text.h"

#include <windows.h>

namespace {

std::wstring to_wide(UINT code_page, const std::string& text)
{
    // Returning at once keeps a zero size from reaching the system call, which reports failure for
    // it.
    if (text.empty())
        return std::wstring();
    // A failed measurement gives 0, and the result is then an empty string.
    int length = MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(length, L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), &out[0], length);
    return out;
}

std::string from_wide(UINT code_page, const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int length = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string out(length, '\0');
    WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr,
                        nullptr);
    return out;
}

}  // namespace

std::wstring ansi_to_wide(const std::string& text) { return to_wide(CP_ACP, text); }

std::wstring ansi_to_wide(const char* text) { return ansi_to_wide(std::string(text ? text : "")); }

std::string wide_to_ansi(const std::wstring& text) { return from_wide(CP_ACP, text); }

std::wstring utf8_to_wide(const std::string& text) { return to_wide(CP_UTF8, text); }

std::string wide_to_utf8(const std::wstring& text) { return from_wide(CP_UTF8, text); }
