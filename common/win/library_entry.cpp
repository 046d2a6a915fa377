// The entry point of every library: the run-time's own (DllMainCRTStartup,
// which runs DllMain and the constructors and destructors), then, when the
// host frees the library, the release of what the statically linked C++
// run-time took at start-up and never gives back by itself:
//   - libstdc++'s emergency pool for exceptions thrown when the heap is full
//     (about 18 KB of the C run-time's heap, which outlives the library);
//   - the semaphore libgcc's unwinder creates for the lock of its table of
//     unwind information when the library's table is registered at start-up.
// A host that loads and frees a library for each use would otherwise lose
// both on every cycle. The linker sets this entry and routes the unwinder's
// registration and its semaphore through here (add_deliverable).
#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++: frees the emergency pool
}

using create_semaphore_fn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);

extern "C" {
BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);
void __real___register_frame_info(const void* table, void* object);
extern create_semaphore_fn real_create_semaphore asm("___real__imp__CreateSemaphoreW@16");
}

namespace {

bool registering_unwind_table = false;
HANDLE unwind_registry_lock = nullptr;

HANDLE WINAPI create_semaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name)
{
    HANDLE semaphore = real_create_semaphore(attributes, initial, maximum, name);
    if (registering_unwind_table && !unwind_registry_lock)
        unwind_registry_lock = semaphore;
    return semaphore;
}

// After the run-time has shut down: nothing of the library runs any more.
void release_runtime()
{
    __gnu_cxx::__freeres();
    if (unwind_registry_lock) {
        CloseHandle(unwind_registry_lock);
        unwind_registry_lock = nullptr;
    }
}

}  // namespace

// Every call of CreateSemaphoreW in the library comes here (--wrap of its
// import); only the one made while the unwind table is registered is kept.
extern "C" create_semaphore_fn wrapped_create_semaphore asm("___wrap__imp__CreateSemaphoreW@16");
create_semaphore_fn wrapped_create_semaphore = create_semaphore;

// Called once, by the run-time's start-up (crtbegin), under the loader lock.
extern "C" void __wrap___register_frame_info(const void* table, void* object)
{
    registering_unwind_table = true;
    __real___register_frame_info(table, object);
    registering_unwind_table = false;
}

extern "C" BOOL WINAPI library_entry(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    BOOL result = DllMainCRTStartup(instance, reason, reserved);
    // A refused load has already shut the run-time down; at process exit
    // (reserved != NULL) other threads are gone mid-step and the heap may be
    // locked, and everything goes anyway.
    bool freed = reason == DLL_PROCESS_DETACH && reserved == nullptr;
    bool refused = reason == DLL_PROCESS_ATTACH && !result;
    if (freed || refused)
        release_runtime();
    return result;
}
