// The entry point of every library: the run-time's own (DllMainCRTStartup,
// which runs DllMain and the constructors and destructors), then, when the
// host frees the library, the release of what the statically linked C++
// run-time (win32 thread model) takes and never gives back by itself:
//   - libstdc++'s emergency pool for exceptions thrown when the heap is full,
//     about 18 KB of the C run-time's heap, which outlives the library;
//   - the semaphores of the locks libgcc and libstdc++ create once: the
//     unwinder's, for its table of unwind information (made when the
//     library's table is registered at start-up); the one of function-local
//     static initialisation (made by the first such initialisation);
//     emulated thread-local storage's (made by its first use, which the
//     first exception makes);
//   - emulated thread-local storage's TLS slot.
// A host that loads and frees a library for each use would otherwise lose
// them on every cycle. The lazily made ones are made here at start-up, so
// that they are known; the linker sets this entry and routes the run-time's
// start-up and its CreateSemaphoreW and TlsAlloc through here (link_library_entry).
// The start-up step hooked is the registration of the unwind tables
// (crtbegin's __register_frame_info) on i686; x86-64 unwinds through the
// image's own tables and has no such call, so there it is the run-time's
// relocation of the image (_pei386_runtime_relocator), which comes just
// before the constructors as well.
#include <windows.h>

#include <cxxabi.h>

namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++: frees the emergency pool
}

using create_semaphore_fn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);
using tls_alloc_fn = DWORD(WINAPI*)();

// The import pointers' symbols: decorated on i686, plain on x86-64.
#ifdef _WIN64
#define IMPORT_SYMBOL(wrap, name, decorated) "__" wrap "___imp_" name
#else
#define IMPORT_SYMBOL(wrap, name, decorated) "___" wrap "__imp__" decorated
#endif

extern "C" {
BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);
extern create_semaphore_fn real_create_semaphore asm(IMPORT_SYMBOL("real", "CreateSemaphoreW", "CreateSemaphoreW@16"));
extern tls_alloc_fn real_tls_alloc asm(IMPORT_SYMBOL("real", "TlsAlloc", "TlsAlloc@0"));
}

namespace {

// What the run-time makes at start-up (under the loader lock), kept while
// `starting_runtime`; anything beyond the room is left alone.
bool starting_runtime = false;
HANDLE runtime_locks[3] = {};
DWORD runtime_tls_slot = TLS_OUT_OF_INDEXES;

HANDLE WINAPI create_semaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name)
{
    HANDLE semaphore = real_create_semaphore(attributes, initial, maximum, name);
    if (starting_runtime)
        for (HANDLE& lock : runtime_locks)
            if (!lock) {
                lock = semaphore;
                break;
            }
    return semaphore;
}

DWORD WINAPI tls_alloc()
{
    DWORD slot = real_tls_alloc();
    if (starting_runtime && runtime_tls_slot == TLS_OUT_OF_INDEXES)
        runtime_tls_slot = slot;
    return slot;
}

// After the run-time has shut down (thread-local data of this thread freed
// by its TLS callback): nothing of the library runs any more.
void release_runtime()
{
    __gnu_cxx::__freeres();
    for (HANDLE& lock : runtime_locks)
        if (lock) {
            CloseHandle(lock);
            lock = nullptr;
        }
    if (runtime_tls_slot != TLS_OUT_OF_INDEXES) {
        TlsFree(runtime_tls_slot);
        runtime_tls_slot = TLS_OUT_OF_INDEXES;
    }
}

}  // namespace

// Every call of CreateSemaphoreW and TlsAlloc in the library comes here
// (--wrap of their imports); only those of the run-time's start-up are kept.
extern "C" create_semaphore_fn wrapped_create_semaphore asm(IMPORT_SYMBOL("wrap", "CreateSemaphoreW",
                                                                          "CreateSemaphoreW@16"));
create_semaphore_fn wrapped_create_semaphore = create_semaphore;
extern "C" tls_alloc_fn wrapped_tls_alloc asm(IMPORT_SYMBOL("wrap", "TlsAlloc", "TlsAlloc@0"));
tls_alloc_fn wrapped_tls_alloc = tls_alloc;

namespace {

// Runs the run-time's start-up step `real_step` and makes the lazily made
// parts while what the run-time creates is kept.
template <typename Step>
void start_runtime(Step real_step)
{
    starting_runtime = true;
    real_step();
    static const DWORD first_guarded_static = GetCurrentThreadId();  // a dynamic initialiser
    (void)first_guarded_static;
    // The exception state, in emulated thread-local storage (declared const:
    // only a use of its result makes the call).
    void* volatile exception_state = abi::__cxa_get_globals();
    (void)exception_state;
    starting_runtime = false;
}

}  // namespace

// Called once, by the run-time's start-up, under the loader lock, before any
// constructor of the library runs.
#ifdef _WIN64
extern "C" void __real__pei386_runtime_relocator();
extern "C" void __wrap__pei386_runtime_relocator()
{
    static bool started = false;  // the run-time calls it once; a second call relocates nothing
    if (started) {
        __real__pei386_runtime_relocator();
        return;
    }
    started = true;
    start_runtime([] { __real__pei386_runtime_relocator(); });
}
#else
extern "C" void __real___register_frame_info(const void* table, void* object);
extern "C" void __wrap___register_frame_info(const void* table, void* object)
{
    start_runtime([=] { __real___register_frame_info(table, object); });
}
#endif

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
