// The workbook-file route through ledgerfill.dll, as the add-on calls it on a
// machine without the spreadsheet application: 5,000 programs with 30 codes
// into a copy of the template, saved in place.
//   scripts/wine-do scripts/winerun build/win/bin/ledgerfill_file_bench.exe TEMPLATE [PROGRAMS]
#include "bench_clock.h"
#include "bench_job.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ledgerfill_file_bench TEMPLATE [PROGRAMS]\n");
        return 64;
    }
    int count = argc > 2 ? std::atoi(argv[2]) : 5000;
    std::string copy = std::string(argv[1]) + ".bench.xlsx";
    if (!CopyFileA(argv[1], copy.c_str(), FALSE))
        return 1;
    bench_job job(copy, count);
    HMODULE library = LoadLibraryA("ledgerfill.dll");
    auto fill = reinterpret_cast<void (*)(const sheet_request*, const program_entry*)>(
        GetProcAddress(library, "excel_file_2010"));
    if (!fill)
        return 1;
    double start = now_ms();
    fill(job.request.get(), job.first());
    double elapsed = now_ms() - start;
    PROCESS_MEMORY_COUNTERS memory = {sizeof memory};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    WIN32_FILE_ATTRIBUTE_DATA about = {};
    GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &about);
    std::printf("file route in ledgerfill.dll: %.3f s, peak working set %.1f MiB, %lu bytes\n", elapsed / 1000,
                memory.PeakWorkingSetSize / 1048576.0, about.nFileSizeLow);
    FreeLibrary(library);
    DeleteFileA(copy.c_str());
    return 0;
}
