/*
 * Supplies binder_platform on Linux. rename does the replacing move, iconv turns GBK into UTF-8,
 * fopen's exclusive mode creates new files, and stat's device and inode give a file's identity.
 * native_platform gathers these with gbk_lead_byte, and remove_tree clears a test's directories.
 */
#include "native_platform.h"

#include "ansi_text.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

// On POSIX, rename replaces an existing target in one step. On failure the errno value is
// returned.
int native_replace_file(const char* from, const char* to) { return std::rename(from, to) == 0 ? 0 : errno; }

bool gbk_to_utf8(const char* text, char* utf8, std::size_t size)
{
    // A new converter is opened for every call and closed again whatever the result.
    iconv_t converter = iconv_open("UTF-8", "GBK");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): (iconv_t)-1 is iconv_open's documented failure value.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    char* in = const_cast<char*>(text);
    std::size_t in_left = std::strlen(text);
    char* out = utf8;
    // One byte is held back for the terminator.
    std::size_t out_left = size - 1;
    bool ok = iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    *out = '\0';
    return ok;
}

void remove_tree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::FILE* native_create_new_file(const char* path, int* error)
{
    // Fails with EEXIST when the name exists, so an existing file is never truncated.
    std::FILE* file = std::fopen(path, "wbx");  // C11's exclusive creation
    if (!file)
        *error = errno;
    return file;
}

bool native_identify_file(const char* path, file_identity* identity)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return false;
    // Two spellings of one file, such as a symlink and its target, give equal values here.
    identity->volume = status.st_dev;
    identity->index = status.st_ino;
    return true;
}

binder_platform native_platform(const char* work_dir, std::FILE* out, std::FILE* in)
{
    // The order must follow the field order of binder_platform.
    return {work_dir,     out, in, native_replace_file, gbk_to_utf8, native_create_new_file, native_identify_file,
            gbk_lead_byte};
}
