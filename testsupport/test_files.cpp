/*
 * File and process helpers for the Windows tests. Paths are ANSI strings with backslashes, and
 * most failures are reported through a return value of false, empty or -1 rather than an
 * exception. fresh_dir_on_d deletes a per-test directory under D:\t and creates it again.
 * run_program starts a command in a given directory and waits for it to end.
 */
#include "test_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

std::string test_program_dir()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    // With no backslash, find_last_of gives npos and the whole path is returned.
    return dir.substr(0, dir.find_last_of('\\'));
}

bool write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, since a buffered write may fail only when it is flushed.
    return std::fclose(f) == 0 && ok;
}

std::string read_file(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[65536];
    size_t n;
    // Reads in chunks until fread returns 0, at end of file or on error.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return out;
}

bool make_dirs(const std::string& path)
{
    // Starts past a drive root such as "D:\" and creates each prefix ending at a backslash, then
    // the whole path. For "D:\t\a" that is "D:\t" at i=4, then "D:\t\a" at i=6. Failures, such as
    // for directories that already exist, are ignored; the attribute check decides the result.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static void remove_tree(const std::string& dir)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = dir + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(child);
            } else {
                // Clears read-only and other attributes so DeleteFileA can remove the file.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Runs after the children are gone, since only an empty directory can be removed; failures are
    // ignored.
    RemoveDirectoryA(dir.c_str());
}

std::set<std::string> files_in(const std::string& dir)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.insert(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

std::string fresh_dir_on_d(const std::string& name)
{
    std::string dir = "D:\\t\\" + name;
    // Works when the directory is missing too: remove_tree then ignores every failure.
    remove_tree(dir);
    make_dirs(dir);
    return dir;
}

int run_program(const std::string& command_line, const std::string& dir, std::string* error, unsigned long timeout_ms)
{
    // Copied because CreateProcessA may write into its command-line buffer.
    std::string command = command_line;
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup, &process)) {
        if (error)
            *error = "cannot start " + command_line + " (error " + std::to_string(GetLastError()) + ")";
        return -1;
    }
    WaitForSingleObject(process.hProcess, timeout_ms);
    // Starts at 1, so a failed GetExitCodeProcess reports failure.
    DWORD exit_code = 1;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exit_code);
}
