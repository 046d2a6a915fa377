// pagebinder.exe: binds the page images of the job file in the fixed work
// directory into one PDF. Started by the add-on without arguments.
#include "page_binder.h"
#include "win/text.h"
#include "win/unique_handle.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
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

int replace_file(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return errno_of(GetLastError());
}

int create_new_file(const char* path)
{
    unique_file file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 0 : errno_of(GetLastError());
}

// Volume serial number and file index: the same for every spelling of a
// path (letter case, either separator, short names, "." and "..").
bool identify_file(const char* path, file_identity* identity)
{
    unique_file file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || !GetFileInformationByHandle(file.get(), &information))
        return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool lead_byte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

bool ansi_to_utf8(const char* text, char* utf8, std::size_t size)
{
    std::wstring wide = ansi_to_wide(text);
    if (wide.empty() && *text)
        return false;
    int written = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8, static_cast<int>(size), nullptr, nullptr);
    return written > 0;
}

}  // namespace

int main()
{
    binder_platform platform = {"D:\\tq_conf\\temp\\", stdout, stdin,       replace_file,
                                ansi_to_utf8,           create_new_file, identify_file, lead_byte};
    return bind_pages(platform);
}
