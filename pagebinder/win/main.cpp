// pagebinder.exe: binds the page images of the job file in the fixed work
// directory into one PDF. Started by the add-on without arguments.
#include "page_binder.h"
#include "win/text.h"
#include "win/unique_handle.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    default: return EIO;
    }
}

int replace_file(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return errno_of(GetLastError());
}

std::FILE* create_new_file(const char* path, int* error)
{
    unique_file file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        *error = errno_of(GetLastError());
        return nullptr;
    }
    // The descriptor, and then the stream, take the handle over one by one.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        *error = EMFILE;
        return nullptr;
    }
    file.release();
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (!stream) {
        *error = errno;
        _close(descriptor);
    }
    return stream;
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
    binder_platform platform = {"D:\\tq_conf\\temp\\", stdout,          stdin,         replace_file,
                                ansi_to_utf8_into,     create_new_file, identify_file, ansi_lead_byte};
    return bind_pages(platform);
}
