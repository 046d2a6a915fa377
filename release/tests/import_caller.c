/* An add-on that links against the import libraries (MSVC-style .lib or
   MinGW .dll.a) instead of binding the exports by name, and calls through
   them. Every export is imported, so the program only starts when the loader
   found each name in its DLL. Exits 0 when every call gave what the headers
   promise. */
/* clang-format off */
#ifdef IMPORT_CALLER_WITHOUT_SDK
/* Built as an MSVC caller is (clang for the MSVC target, linked by lld-link)
   where no Windows SDK or MSVC run-time is at hand: what it uses of them. */
#define WINAPI __stdcall
#define MAX_PATH 260
#define NULL ((void*)0)
typedef unsigned long DWORD;
typedef void* HMODULE;
__declspec(dllimport) DWORD WINAPI GetModuleFileNameA(HMODULE module, char* name, DWORD size);
__declspec(dllimport) HMODULE WINAPI GetModuleHandleA(const char* name);
__declspec(dllimport) DWORD WINAPI GetTempPathA(DWORD size, char* path);
__declspec(dllimport) unsigned WINAPI GetTempFileNameA(const char* path, const char* prefix, unsigned unique, char* name);
__declspec(dllimport) int WINAPI DeleteFileA(const char* name);
__declspec(dllimport) void WINAPI ExitProcess(unsigned code);
__declspec(dllimport) int __cdecl printf(const char* format, ...);
__declspec(dllimport) int __cdecl strcmp(const char* a, const char* b);
__declspec(dllimport) char* __cdecl strrchr(const char* text, int c);
void* __cdecl memset(void* to, int c, __SIZE_TYPE__ count);
int _fltused; /* the MSVC run-time's mark that floating point is used */
#else
#include <windows.h>
#include <stdio.h>
#include <string.h>
#endif

#include "glyphtrace.h"
#include "homelocator.h"
#include "ledgerfill.h"
#include "spoolmacro.h"
#include "stampclock.h"

static int failures;

static void expect(int holds, const char* what)
{
    printf("%s: %s\n", holds ? "ok" : "FAIL", what);
    if (!holds)
        ++failures;
}

int main(void)
{
    char program_directory[MAX_PATH] = "";
    char directory[256] = "";
    struct macro_request request;
    static char name_slots[printer_name_slot_count * printer_name_slot_size];
    int name_count = -1;
    char temp_directory[MAX_PATH], stamped[MAX_PATH];
    static struct font_point points[2000];
    int point_count = 0;
    /* Called only by an add-on with a workbook; here its import is what counts. */
    void (CAMTOOLS_CALL *volatile fill)(const struct sheet_request*, const struct program_entry*) = excel_file_2010;

    GetModuleFileNameA(NULL, program_directory, sizeof program_directory);
    *strrchr(program_directory, '\\') = '\0';

    expect(get_ug_path(directory) == 0 && strcmp(directory, program_directory) == 0,
           "get_ug_path gives the host program's directory");

    memset(&request, 0, sizeof request);
    request.request_code = macro_request_host_directory;
    expect(call_macro(&request) == 0 && strcmp(request.reply_text, program_directory) == 0,
           "call_macro 2000 gives the host program's directory");

    expect(get_print_list(name_slots, &name_count) == 1 && name_count >= 0 && name_count <= printer_name_slot_count,
           "get_print_list returns 1 and a count");

    GetTempPathA(sizeof temp_directory, temp_directory);
    GetTempFileNameA(temp_directory, "imp", 0, stamped);
    expect(set_file_time_tq(stamped, 2014, 7, 1, 12, 30, 0) == 999, "set_file_time_tq stamps an existing file");
    DeleteFileA(stamped);
    expect(set_file_time_tq(stamped, 2014, 7, 1, 12, 30, 0) == 0, "set_file_time_tq refuses a missing file");

    expect(get_true_font_data("A", "DejaVu Sans", 10.0, 1.0, points, &point_count) == 1 && point_count > 0
               && points[0].is_start == 1,
           "get_true_font_data traces A");

    expect(fill != NULL && GetModuleHandleA("ledgerfill.dll") != NULL, "excel_file_2010 imported from ledgerfill.dll");

    printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}

#ifdef IMPORT_CALLER_WITHOUT_SDK
/* The entry point, in place of the run-time's. */
void __cdecl caller_entry(void)
{
    ExitProcess((unsigned)main());
}
#endif
