// What a process holds, counted by probing: under Wine, GetGuiResources,
// GetProcessHandleCount and the private-bytes figure of GetProcessMemoryInfo
// all return 0.
#pragma once

#include <cstddef>
#include <string>

struct process_counters {
    int free_tls_slots = 0;     // TlsAlloc succeeds this many times more
    int kernel_handles = 0;     // handle values GetHandleInformation accepts
    int gdi_objects = 0;        // GDI handle-table entries GetObjectType names
    int user_objects = 0;       // this process's windows (message-only included) and menus
    size_t private_bytes = 0;   // committed private pages
};

process_counters read_process_counters();

// "tls 1080 free, 23 handles, 31 gdi, 2 user, 2432 KB private"
std::string describe(const process_counters& counters);
