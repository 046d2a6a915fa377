// Soak test: the five libraries as a host that keeps them for hours sees them,
// and runtime_probe.dll, which uses the parts of the C++ run-time they may come
// to use (linked like them). For each library, many load/unload cycles (with and without calls) and many
// calls of every export in one load; what the process holds is counted before
// and after by probing. Kernel handles, TLS slots and GDI/USER objects must
// not grow at all, private memory only within a small bound.
//
//   soak_wine_test.exe [--cycles=N] [--calls=N]   (e.g. --cycles=10000 by hand)
//
// The system DLLs a library imports stay loaded in this program, as they are in
// the host: the library's own load must not pay for loading them (Wine's
// winspool.drv leaks a handle each time it is loaded anew).
//
// On x64 the same calls run once more with every record, buffer and text they
// pass above 4 GB (HighAddresses): a pointer cut to 32 bits somewhere in a
// library would point elsewhere there.
#include "double_model.h"
#include "glyphtrace.h"
#include "ledgerfill.h"
#include "loaded_library.h"
#include "message_box_catcher.h"
#include "process_counters.h"
#include "spoolmacro.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- the probes see what is created ----

// Objects of every counted kind, made and released again.
class counted_objects {
public:
    static constexpr int n = 8;
    static constexpr size_t committed = 1 << 20;

    counted_objects()
    {
        for (int i = 0; i < n; ++i) {
            slots_.push_back(TlsAlloc());
            events_.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            pens_.push_back(CreatePen(PS_SOLID, i + 1, RGB(i, 0, 0)));
            windows_.push_back(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
            menus_.push_back(CreateMenu());
        }
        message_only_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        child_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 5, 5, windows_[0], nullptr, nullptr, nullptr);
        block_ = VirtualAlloc(nullptr, committed, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    ~counted_objects()
    {
        VirtualFree(block_, 0, MEM_RELEASE);
        DestroyWindow(child_);
        DestroyWindow(message_only_);
        for (int i = 0; i < n; ++i) {
            TlsFree(slots_[i]);
            CloseHandle(events_[i]);
            DeleteObject(pens_[i]);
            DestroyWindow(windows_[i]);
            DestroyMenu(menus_[i]);
        }
    }
    counted_objects(const counted_objects&) = delete;
    counted_objects& operator=(const counted_objects&) = delete;

private:
    std::vector<DWORD> slots_;
    std::vector<HANDLE> events_;
    std::vector<HGDIOBJ> pens_;
    std::vector<HWND> windows_;
    std::vector<HMENU> menus_;
    HWND message_only_ = nullptr, child_ = nullptr;
    void* block_ = nullptr;
};

TEST(ProcessCounters, SeeObjectsCreatedAndReleased)
{
    // The first windows of a thread bring its message queue with them for good,
    // and its input-method window while it has any: one round before counting,
    // and one window held throughout.
    delete new counted_objects;
    HWND held = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const int n = counted_objects::n;
    process_counters before = read_process_counters();
    auto objects = std::make_unique<counted_objects>();
    process_counters holding = read_process_counters();
    objects.reset();
    process_counters after = read_process_counters();

    EXPECT_EQ(before.free_tls_slots - n, holding.free_tls_slots);
    EXPECT_EQ(before.kernel_handles + n, holding.kernel_handles);
    EXPECT_EQ(before.gdi_objects + n, holding.gdi_objects);
    EXPECT_EQ(before.user_objects + 2 * n + 2, holding.user_objects);  // windows, menus, message-only, child
    EXPECT_GE(holding.private_bytes, before.private_bytes + counted_objects::committed);

    EXPECT_EQ(before.free_tls_slots, after.free_tls_slots);
    EXPECT_EQ(before.kernel_handles, after.kernel_handles);
    EXPECT_EQ(before.gdi_objects, after.gdi_objects);
    EXPECT_EQ(before.user_objects, after.user_objects);
    EXPECT_LT(after.private_bytes, before.private_bytes + counted_objects::committed);
    DestroyWindow(held);
}

// ---- counts ----

int argument(const char* name, int fallback)
{
    std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < __argc; ++i)
        if (std::strncmp(__argv[i], prefix.c_str(), prefix.size()) == 0)
            return std::atoi(__argv[i] + prefix.size());
    return fallback;
}

int cycles() { return argument("cycles", 100); }
int calls() { return argument("calls", 100); }

const size_t private_growth_bound = 64 * 1024;

std::string library_path(const char* name) { return test_program_dir() + "\\" + name + ".dll"; }

// ---- where the calls' records, buffers and texts lie ----

// The block the export calls take what they pass from, in order, emptied
// before each call: on the heap, or above 4 GB for HighAddresses.
class call_memory {
public:
    static constexpr size_t size = 1 << 20;

    // `block`, of `size` bytes; null: the heap's own.
    void use(char* block)
    {
        block_ = block ? block : heap_.data();
        used_ = 0;
    }
    void empty() { used_ = 0; }

    // `count` zeroed objects of a type that a C caller could pass.
    template <typename T>
    T* take(size_t count = 1)
    {
        size_t at = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
        if (at + sizeof(T) * count > size) {
            std::fprintf(stderr, "soak: the calls need more than %zu bytes\n", size);
            std::abort();
        }
        used_ = at + sizeof(T) * count;
        void* place = block_ + at;
        std::memset(place, 0, sizeof(T) * count);
        return static_cast<T*>(place);
    }
    const char* text(const std::string& text)
    {
        char* copy = take<char>(text.size() + 1);
        std::memcpy(copy, text.c_str(), text.size());
        return copy;
    }

private:
    std::vector<char> heap_ = std::vector<char>(size);
    char* block_ = heap_.data();
    size_t used_ = 0;
};

call_memory& memory()
{
    static call_memory memory;
    return memory;
}

// ---- the exports, called with valid and harmless arguments ----

// One call of one export; a failed expectation is reported by the caller's test.
using export_call = std::function<void(FARPROC)>;

struct library_use {
    const char* name;
    std::vector<std::pair<const char*, export_call>> exports;
};

void get_ug_path(FARPROC entry)
{
    char* directory = memory().take<char>(256);
    EXPECT_EQ(0, reinterpret_cast<int (*)(char*)>(entry)(directory));
    EXPECT_EQ(test_program_dir(), directory);
}

void set_file_time_tq(FARPROC entry)
{
    static const std::string file = [] {
        std::string path = fresh_dir_on_d("soak_stampclock") + "\\stamped.txt";
        write_file(path, "x");
        return path;
    }();
    auto stamp = reinterpret_cast<int (*)(const char*, int, int, int, int, int, int)>(entry);
    EXPECT_EQ(999, stamp(memory().text(file), 2014, 7, 1, 12, 30, 0));
}

void get_print_list(FARPROC entry)
{
    char* slots = memory().take<char>(printer_name_slot_size * printer_name_slot_count);
    int* count = memory().take<int>();
    *count = -1;
    EXPECT_EQ(1, reinterpret_cast<int (*)(char*, int*)>(entry)(slots, count));
    EXPECT_GE(*count, 0);
}

void call_macro(FARPROC entry)
{
    auto* request = memory().take<macro_request>();
    request->request_code = macro_request_host_directory;
    EXPECT_EQ(0, reinterpret_cast<int (*)(macro_request*)>(entry)(request));
    EXPECT_EQ(test_program_dir(), request->reply_text);
}

void get_true_font_data(FARPROC entry)
{
    auto* points = memory().take<font_point>(2000);
    int* count = memory().take<int>();
    auto trace = reinterpret_cast<int (*)(const char*, const char*, double, double, font_point*, int*)>(entry);
    EXPECT_EQ(1, trace(memory().text("A"), memory().text("DejaVu Sans"), 10, 1, points, count));
    EXPECT_GT(*count, 0);
}

// A small fill of the spreadsheet double (registered for this program): a
// header text and two program rows (a list), saved into a fresh template.
void excel_file_2010(FARPROC entry)
{
    static const std::string workbook = fresh_dir_on_d("soak_ledgerfill") + "\\sheet.xlsx";
    EXPECT_TRUE(write_file(workbook, double_workbook().text()));
    auto* request = memory().take<sheet_request>();
    std::strcpy(request->workbook_path, workbook.c_str());
    request->header_items[0] = {1, 1, 2};
    std::strcpy(request->header_text_0, "soak");
    request->first_row = 10;
    request->border_weight = 2;
    request->group_name_column = 1;
    std::strcpy(request->column_codes, "abl");
    auto* programs = memory().take<program_entry>(2);
    for (int i = 0; i < 2; ++i) {
        std::strcpy(programs[i].group_name, "A");
        std::strcpy(programs[i].text_b, "O0001");
        programs[i].machining_minutes = 12;
    }
    programs[0].next = &programs[1];
    double_control("reset");
    reinterpret_cast<void (*)(const sheet_request*, const program_entry*)>(entry)(request, programs);
    EXPECT_EQ(1, double_control("saves"));
}

void use_runtime(FARPROC entry)
{
    EXPECT_EQ(10, reinterpret_cast<int (*)(const char*)>(entry)(memory().text("soak")));  // "probe:soak"
}

void class_object(FARPROC entry)
{
    auto* clsid = memory().take<CLSID>();
    auto* iid = memory().take<IID>();
    *iid = IID_IClassFactory;
    void** object = memory().take<void*>();
    *object = object;
    auto get = reinterpret_cast<HRESULT(WINAPI*)(REFCLSID, REFIID, void**)>(entry);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(*clsid, *iid, object));
    EXPECT_EQ(nullptr, *object);
}

void returns_s_ok(FARPROC entry) { EXPECT_EQ(S_OK, reinterpret_cast<HRESULT(WINAPI*)()>(entry)()); }

const std::vector<library_use>& libraries()
{
    static const std::vector<library_use> table = {
        {"homelocator", {{"get_ug_path", get_ug_path}}},
        {"stampclock", {{"set_file_time_tq", set_file_time_tq}}},
        {"spoolmacro", {{"get_print_list", get_print_list}, {"call_macro", call_macro}}},
        {"glyphtrace",
         {{"get_true_font_data", get_true_font_data},
          {"DllGetClassObject", class_object},
          {"DllCanUnloadNow", returns_s_ok},
          {"DllRegisterServer", returns_s_ok}}},
        {"ledgerfill",
         {{"excel_file_2010", excel_file_2010},
          {"DllGetClassObject", class_object},
          {"DllCanUnloadNow", returns_s_ok},
          {"DllRegisterServer", returns_s_ok},
          {"DllUnregisterServer", returns_s_ok}}},
        {"runtime_probe", {{"use_runtime", use_runtime}}},
    };
    return table;
}

// ---- what a library brings with it ----

// One data directory of a loaded image, or null when it has none.
template <typename Entry>
const Entry* image_directory(HMODULE module, int index)
{
    auto base = reinterpret_cast<const BYTE*>(module);
    auto nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[index];
    return dir.Size ? reinterpret_cast<const Entry*>(base + dir.VirtualAddress) : nullptr;
}

template <typename T>
const T* at_rva(HMODULE module, DWORD rva)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

// The names a loaded image exports.
std::set<std::string> export_names(HMODULE module)
{
    std::set<std::string> names;
    if (auto exports = image_directory<IMAGE_EXPORT_DIRECTORY>(module, IMAGE_DIRECTORY_ENTRY_EXPORT))
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(at_rva<char>(module, at_rva<DWORD>(module, exports->AddressOfNames)[i]));
    return names;
}

// The DLLs a loaded image imports, by name.
std::vector<std::string> import_names(HMODULE module)
{
    std::vector<std::string> names;
    auto imports = image_directory<IMAGE_IMPORT_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (; imports && imports->Name != 0; ++imports)
        names.push_back(at_rva<char>(module, imports->Name));
    return names;
}

void PrintTo(const library_use& use, std::ostream* out) { *out << use.name; }

// Calls each export of the loaded library once.
void call_each_export(const library_use& use, HMODULE library)
{
    for (const auto& [name, call] : use.exports) {
        FARPROC entry = GetProcAddress(library, name);
        ASSERT_TRUE(entry) << name;
        memory().empty();
        call(entry);
    }
}

class Soak : public testing::TestWithParam<library_use> {
protected:
    void SetUp() override
    {
        const library_use& use = GetParam();
        ASSERT_EQ(nullptr, GetModuleHandleA(use.name)) << "already loaded: cycles would not unload it";
        loaded_library library(library_path(use.name));
        ASSERT_TRUE(library) << library_path(use.name);
        for (const std::string& name : import_names(library.get()))
            imports_.emplace_back(name);
        std::set<std::string> called;
        for (const auto& [name, call] : use.exports)
            called.insert(name);
        EXPECT_EQ(export_names(library.get()), called) << "every export is called";
    }

    void call_each(HMODULE library) { call_each_export(GetParam(), library); }

    // Loads the library, calls each of its exports `calls` times, frees it.
    void use_once(int calls)
    {
        loaded_library library(library_path(GetParam().name));
        ASSERT_TRUE(library);
        for (int i = 0; i < calls; ++i)
            call_each(library.get());
    }

    // Runs `step` a few times to settle what the first use starts for good
    // (caches of the system DLLs), then `count` times between two readings.
    void expect_flat(const char* what, int count, const std::function<void()>& step)
    {
        for (int i = 0; i < 3; ++i)
            step();
        process_counters before = read_process_counters();
        for (int i = 0; i < count && !HasFailure(); ++i)
            step();
        process_counters after = read_process_counters();
        ASSERT_FALSE(HasFailure());
        std::printf("%-11s %-17s x%-6d before: %s\n%-37s after:  %s\n", GetParam().name, what, count,
                    describe(before).c_str(), "", describe(after).c_str());
        std::printf("%-37s each:   %+.3f tls, %+.3f handles, %+.3f gdi, %+.3f user, %+.1f bytes\n", "",
                    (before.free_tls_slots - after.free_tls_slots) / double(count),
                    (after.kernel_handles - before.kernel_handles) / double(count),
                    (after.gdi_objects - before.gdi_objects) / double(count),
                    (after.user_objects - before.user_objects) / double(count),
                    (double(after.private_bytes) - double(before.private_bytes)) / count);
        EXPECT_EQ(before.free_tls_slots, after.free_tls_slots) << what;
        EXPECT_LE(after.kernel_handles, before.kernel_handles) << what;
        EXPECT_LE(after.gdi_objects, before.gdi_objects) << what;
        EXPECT_LE(after.user_objects, before.user_objects) << what;
        EXPECT_LE(after.private_bytes, before.private_bytes + private_growth_bound) << what;
    }

    void TearDown() override
    {
        EXPECT_TRUE(catcher_.boxes().empty()) << "harmless calls showed: " << catcher_.boxes().front().text;
        EXPECT_EQ(nullptr, GetModuleHandleA(GetParam().name)) << "still loaded";
    }

private:
    std::vector<loaded_library> imports_;
    message_box_catcher catcher_;
};

TEST_P(Soak, LoadUnloadCycles)
{
    expect_flat("load/unload", cycles(), [&] { use_once(0); });
}

TEST_P(Soak, LoadCallUnloadCycles)
{
    expect_flat("load/call/unload", cycles(), [&] { use_once(1); });
}

TEST_P(Soak, CallsInOneLoad)
{
    loaded_library library(library_path(GetParam().name));
    ASSERT_TRUE(library);
    expect_flat("calls", calls(), [&] { call_each(library.get()); });
}

INSTANTIATE_TEST_SUITE_P(Libraries, Soak, testing::ValuesIn(libraries()),
                         [](const testing::TestParamInfo<library_use>& info) { return info.param.name; });

#ifdef _WIN64
constexpr uintptr_t four_gb = uintptr_t{1} << 32;

// Every free region below 4 GB reserved while it lives, so that what is
// allocated meanwhile (new heap blocks, large buffers, thread stacks) lies
// above 4 GB too.
class low_memory_taken {
public:
    low_memory_taken()
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        const uintptr_t granularity = system.dwAllocationGranularity;
        MEMORY_BASIC_INFORMATION region;
        for (uintptr_t at = granularity;
             at < four_gb && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region);
             at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize) {
            if (region.State != MEM_FREE)
                continue;
            uintptr_t start =
                (reinterpret_cast<uintptr_t>(region.BaseAddress) + granularity - 1) / granularity * granularity;
            uintptr_t end = std::min(reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize, four_gb);
            if (end > start)
                if (void* taken = VirtualAlloc(reinterpret_cast<void*>(start), end - start, MEM_RESERVE, PAGE_NOACCESS))
                    taken_.push_back(taken);
        }
    }
    ~low_memory_taken()
    {
        for (void* taken : taken_)
            VirtualFree(taken, 0, MEM_RELEASE);
    }
    low_memory_taken(const low_memory_taken&) = delete;
    low_memory_taken& operator=(const low_memory_taken&) = delete;

private:
    std::vector<void*> taken_;
};

TEST(HighAddresses, EveryExportTakesRecordsBuffersAndTextsAbove4GB)
{
    message_box_catcher catcher;
    low_memory_taken low;
    std::unique_ptr<void, void (*)(void*)> block(
        VirtualAlloc(nullptr, call_memory::size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE),
        [](void* p) { VirtualFree(p, 0, MEM_RELEASE); });
    ASSERT_TRUE(block);
    ASSERT_GE(reinterpret_cast<uintptr_t>(block.get()), four_gb);
    memory().use(static_cast<char*>(block.get()));
    std::unique_ptr<call_memory, void (*)(call_memory*)> back_to_the_heap(&memory(),
                                                                          [](call_memory* m) { m->use(nullptr); });
    for (const library_use& use : libraries()) {
        loaded_library library(library_path(use.name));
        ASSERT_TRUE(library) << use.name;
        call_each_export(use, library.get());
    }
    EXPECT_TRUE(catcher.boxes().empty()) << "the calls showed: " << catcher.boxes().front().text;
}
#endif

}  // namespace
