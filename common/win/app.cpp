#include "win/app.h"

#include <cwchar>

// The linker's symbol for the start of the image this code is part of.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace app {

namespace {

// The module's file name without directory and extension, in fixed room.
const wchar_t* file_name(wchar_t (&path)[MAX_PATH + 1]) noexcept
{
    DWORD length = GetModuleFileNameW(module(), path, MAX_PATH);
    path[length < MAX_PATH ? length : MAX_PATH] = L'\0';
    wchar_t* name = path;
    for (wchar_t* at = path; *at; ++at)
        if (*at == L'\\' || *at == L'/')
            name = at + 1;
    if (wchar_t* dot = std::wcsrchr(name, L'.'))
        *dot = L'\0';
    return name;
}

}  // namespace

HINSTANCE module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

std::wstring name()
{
    wchar_t path[MAX_PATH + 1];
    return file_name(path);
}

int message_box(const std::wstring& text, UINT flags) { return message_box_noexcept(text.c_str(), flags); }

int message_box_noexcept(const wchar_t* text, UINT flags) noexcept
{
    wchar_t path[MAX_PATH + 1];
    return MessageBoxW(nullptr, text, file_name(path), flags | MB_TASKMODAL);
}

std::wstring load_string(UINT id)
{
    const wchar_t* text = nullptr;
    // Length 0 asks for a read-only pointer into the resource itself.
    int length = LoadStringW(module(), id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 && text ? std::wstring(text, length) : std::wstring();
}

}  // namespace app
