// The spreadsheet double out of process: registered as the local server of
// "Excel.Application" (register_excel_double_server), so that every call the
// library makes is a round trip between two processes, as it is with the
// application. It serves the class of excel_double.dll beside it and ends
// when the last object it handed out is released, or after a minute in which
// nobody asked for one. For benchmarks; it never ships.
#include "double_model.h"

#include <objbase.h>

#include <cstdio>

namespace {

using get_class_object_fn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using control_fn = int (*)(const char*);

}  // namespace

int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    int status = 1;
    {
        loaded_library library(excel_double_path());
        auto get_class_object = library.entry<get_class_object_fn>("DllGetClassObject");
        auto control = library.entry<control_fn>("double_control");
        CLSID in_process, local;
        IClassFactory* factory = nullptr;
        DWORD cookie = 0;
        if (get_class_object && control && SUCCEEDED(CLSIDFromString(excel_double_clsid, &in_process)) &&
            SUCCEEDED(CLSIDFromString(excel_double_server_clsid, &local)) &&
            SUCCEEDED(get_class_object(in_process, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(CoRegisterClassObject(local, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
            control("quiet");  // benchmarks time the calls, not the double's files
            write_file(excel_double_server_pid_path(), std::to_string(GetCurrentProcessId()));
            const DWORD started = GetTickCount();
            for (;;) {
                // Calls arrive as window messages of this apartment.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
                const bool served = control("starts") > 0;
                if (served && control("live_objects") == 0)
                    break;
                if (!served && GetTickCount() - started > 60000)
                    break;
            }
            CoRevokeClassObject(cookie);
            status = 0;
        }
        if (factory)
            factory->Release();
    }
    DeleteFileA(excel_double_server_pid_path().c_str());
    CoUninitialize();
    return status;
}
