// pagebinder.exe: binds the page images of the job file in the fixed work
// directory into one PDF. Started by the add-on without arguments.
#include "page_binder.h"
#include "win/text.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int replace_file(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

// False when the text does not convert or its UTF-8 does not fit `size` bytes.
bool ansi_to_utf8_into(const char* text, char* utf8, std::size_t size)
{
    std::string converted = ansi_to_utf8(text);
    if ((converted.empty() && *text) || converted.size() >= size)
        return false;
    std::memcpy(utf8, converted.c_str(), converted.size() + 1);
    return true;
}

}  // namespace

int main()
{
    binder_platform platform = {"D:\\tq_conf\\temp\\", stdout, stdin, replace_file, ansi_to_utf8_into};
    return bind_pages(platform);
}
