// The Linux side of binder_platform, for the native tests and the benchmark:
// rename() for the replacing move, iconv for code page 936 (GBK) text, device
// and inode for a file's identity.
#pragma once

#include "page_binder.h"

#include <cstddef>
#include <string>

int native_replace_file(const char* from, const char* to);
bool gbk_to_utf8(const char* text, char* utf8, std::size_t size);
std::FILE* native_create_new_file(const char* path, int* error);
bool native_identify_file(const char* path, file_identity* identity);

// The whole Linux platform for a work directory ending in '/'.
binder_platform native_platform(const char* work_dir, std::FILE* out, std::FILE* in);

// Removes a directory and everything in it; nothing when it is not there.
void remove_tree(const std::string& path);
