// homelocator.dll: reports the host executable's directory; starts Windows
// Sockets when it is loaded and refuses to load when that fails.
#include "homelocator.h"

#include "host_path.h"
#include "resource.h"
#include "socket_startup.h"
#include "win/app.h"
#include "win/export_barrier.h"
#include "win/text.h"

#include <winsock2.h>
#include <windows.h>

namespace {

bool sockets_started = false;

bool start_sockets()
{
    WSADATA data = {};
    int result = WSAStartup(MAKEWORD(1, 1), &data);
    switch (judge_socket_startup(result, data.wVersion)) {
    case socket_startup::ready: sockets_started = true; return true;
    case socket_startup::release_and_fail: WSACleanup(); break;
    case socket_startup::failed: break;
    }
    app::message_box(app::load_string(IDS_SOCKETS_INIT_FAILED), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void host_directory_of_process(char* directory)
{
    // Room for the longest path the system can report, so that a directory
    // that fits the caller's 255 bytes is never taken from a shortened path.
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    bool ok = length > 0 && length < sizeof path;
    host_directory(ok ? path : nullptr, directory, 255, ansi_lead_byte);
}

}  // namespace

extern "C" int get_ug_path(char* directory)
{
    if (!directory)
        return 0;
    directory[0] = '\0';
    return export_barrier(nullptr, 0, 0, [&] {
        host_directory_of_process(directory);
        return 0;
    });
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // The loader's call, not an export, but NX's thread all the same.
    if (reason == DLL_PROCESS_ATTACH)
        return export_barrier(nullptr, 0, FALSE, [] { return start_sockets() ? TRUE : FALSE; });
    if (reason == DLL_PROCESS_DETACH && sockets_started)
        WSACleanup();
    return TRUE;
}
