/*
 * Keeps the demo parts that other files register through static demo_part objects; main finds the
 * library and output directories, then runs each part, in order of name, with both.
 */
#include "demo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Built on first use, so registrations made during other files' static initialization find the
// vector ready.
static std::vector<demo_part*>& parts()
{
    static std::vector<demo_part*> all;
    return all;
}

demo_part::demo_part(const char* part_name, void (*part_run)(const std::string&, const std::string&))
    : name(part_name), run(part_run)
{
    parts().push_back(this);
}

loaded_library demo_load(const std::string& bin_dir, const char* library)
{
    std::string path = bin_dir + "\\" + library;
    loaded_library loaded(path);
    if (!loaded)
        std::printf("  %s: cannot load (error %lu)\n", path.c_str(), loaded.load_error());
    return loaded;
}

int main(int argc, char** argv)
{
    SetConsoleOutputCP(CP_UTF8);
    // TZ is removed from both the C runtime's environment and the process's, so the C runtime
    // takes its time zone from the system.
    _putenv("TZ=");
    SetEnvironmentVariableA("TZ", nullptr);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string bin_dir = self;
    bin_dir = bin_dir.substr(0, bin_dir.find_last_of('\\'));
    std::string out_dir = argc > 1 ? argv[1] : bin_dir;
    CreateDirectoryA(out_dir.c_str(), nullptr);
    std::printf("camtools demo: libraries from %s, output to %s\n", bin_dir.c_str(), out_dir.c_str());
    // Registration order across files is unspecified; sorting by name fixes the run order.
    std::sort(parts().begin(), parts().end(),
              [](const demo_part* a, const demo_part* b) { return std::strcmp(a->name, b->name) < 0; });
    for (demo_part* part : parts()) {
        std::printf("\n== %s\n", part->name);
        part->run(bin_dir, out_dir);
    }
    std::fflush(stdout);
    return 0;
}
