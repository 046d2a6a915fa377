#include "process_counters.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

int count_free_tls_slots()
{
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(slot);
    for (DWORD slot : taken)
        TlsFree(slot);
    return static_cast<int>(taken.size());
}

// Kernel handle values are multiples of 4, handed out lowest free first; a
// long run of unused values means the table ends.
int count_kernel_handles()
{
    const UINT_PTR run_that_ends_the_table = 4 * 4096;
    int count = 0;
    UINT_PTR last_used = 0;
    for (UINT_PTR value = 4; value <= last_used + run_that_ends_the_table; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            last_used = value;
        }
    }
    return count;
}

// A GDI handle's low word is its index in the process's handle table; a
// handle given by its index alone names whatever that entry holds.
int count_gdi_objects()
{
    int count = 0;
    for (UINT_PTR index = 1; index <= 0xFFFF; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
            ++count;
    return count;
}

struct window_count {
    DWORD process = GetCurrentProcessId();
    int windows = 0;
};

BOOL CALLBACK count_child(HWND, LPARAM param)
{
    ++reinterpret_cast<window_count*>(param)->windows;
    return TRUE;
}

BOOL CALLBACK count_top_level(HWND window, LPARAM param)
{
    auto* count = reinterpret_cast<window_count*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == count->process) {
        ++count->windows;
        EnumChildWindows(window, count_child, param);  // all descendants
    }
    return TRUE;
}

int count_user_objects()
{
    window_count count;
    EnumWindows(count_top_level, reinterpret_cast<LPARAM>(&count));
    for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));)
        count_top_level(window, reinterpret_cast<LPARAM>(&count));
    // Menus, like windows, live in the USER handle table: even indexes from 0x20.
    int menus = 0;
    for (UINT_PTR value = 0x20; value <= 0xFFFF; value += 2)
        if (IsMenu(reinterpret_cast<HMENU>(value)))
            ++menus;
    return count.windows + menus;
}

size_t count_private_bytes()
{
    size_t bytes = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            bytes += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return bytes;
}

}  // namespace

process_counters read_process_counters()
{
    process_counters counters;
    counters.free_tls_slots = count_free_tls_slots();
    counters.kernel_handles = count_kernel_handles();
    counters.gdi_objects = count_gdi_objects();
    counters.user_objects = count_user_objects();
    counters.private_bytes = count_private_bytes();
    return counters;
}

std::string describe(const process_counters& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "tls %d free, %d handles, %d gdi, %d user, %zu KB private", c.free_tls_slots,
                  c.kernel_handles, c.gdi_objects, c.user_objects, c.private_bytes / 1024);
    return text;
}
