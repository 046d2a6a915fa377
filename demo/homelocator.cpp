/*
 * Calls homelocator.dll's get_ug_path into a zeroed 255-byte buffer and prints its return code and
 * the directory it wrote.
 */
#include "demo.h"

#include <cstdio>

static void run(const std::string& bin_dir, const std::string&)
{
    loaded_library library = demo_load(bin_dir, "homelocator.dll");
    if (!library)
        return;
    auto get_ug_path = library.entry<int (*)(char*)>("get_ug_path");
    char directory[255] = {};
    int result = get_ug_path(directory);
    std::printf("  get_ug_path -> %d, host directory \"%s\"\n", result, directory);
}

static demo_part part("homelocator: host directory", run);
