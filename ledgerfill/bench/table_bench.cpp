// What a fill costs in automation calls and in time, through ledgerfill.dll
// and the spreadsheet double:
//   1. calls per fill for 50, 500 and 5,000 programs of 30 codes, in groups
//      of 50 and as one group, beside the one-call-per-cell way (two calls per
//      cell text, two per cell frame);
//   2. a table of [programs] (5,000) x 30 codes filled through the double in
//      process and then out of process (excel_double_server.exe, a local
//      server: each call a round trip between two processes, as with the
//      application): the one-call-per-cell way, replayed with every argument
//      prepared beforehand, beside the library's fill; the cost of one round
//      trip alone; the library's own work and the table run's share in it.
// The server ends with its last object; the benchmark waits for it and ends
// it by its process id if it has not.
//   scripts/wine-do scripts/winerun build/<win dir>/bin/ledgerfill_table_bench.exe [programs] [runs]
#include "ledgerfill.h"

#include "double_model.h"
#include "recording_sheet.h"
#include "table_run.h"

#include "bench_job.h"

#include "bench_clock.h"
#include "win/text.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts what the table run asks of a sheet and does nothing.
class null_sheet : public sheet {
public:
    long long writes = 0, frames = 0;
    failure write_cell_text(int32_t, int32_t, const char*) override { return ++writes, failure(); }
    failure frame_range(const char*, const char*, int16_t) override { return ++frames, failure(); }
    failure range_geometry(const char*, const char*, range_box*) override { return {"Range", "not counted"}; }
    failure add_picture(const char*, float, float, float, float) override
    {
        return {"Shapes.AddPicture", "not counted"};
    }
};

// One automation call on the double, arguments in the caller's order.
HRESULT invoke(IDispatch* object, DISPID id, WORD kind, std::vector<VARIANT>& arguments, VARIANT* result)
{
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID put_id = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()),
                             0};
    if (kind == DISPATCH_PROPERTYPUT) {
        parameters.rgdispidNamedArgs = &put_id;
        parameters.cNamedArgs = 1;
    }
    if (result)
        VariantInit(result);
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, nullptr, nullptr);
}

IDispatch* get_object(IDispatch* object, DISPID id, WORD kind, std::vector<VARIANT> arguments = {})
{
    VARIANT result;
    if (FAILED(invoke(object, id, kind, arguments, &result)) || result.vt != VT_DISPATCH)
        return nullptr;
    return result.pdispVal;
}

VARIANT text_variant(const std::string& ansi)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(ansi_to_wide(ansi).c_str());
    return v;
}

VARIANT number_variant(VARTYPE type, long value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    if (type == VT_I2)
        v.iVal = static_cast<SHORT>(value);
    else if (type == VT_UI4)
        v.ulVal = static_cast<ULONG>(value);
    else if (type == VT_BOOL)
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    else
        v.lVal = value;
    return v;
}

VARIANT omitted()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The calls the library makes for the job, every argument built in advance.
struct prepared_call {
    bool is_write;
    std::vector<VARIANT> first;   // Item(row, column) or Range(cell, cell)
    std::vector<VARIANT> second;  // Value2 text or BorderAround line
};

std::vector<prepared_call> prepare_calls(const recording_sheet& recorded)
{
    std::vector<prepared_call> calls;
    calls.reserve(recorded.log.size());
    size_t frame = 0;
    for (const std::string& line : recorded.log) {
        prepared_call call;
        if (line.compare(0, 6, "write ") == 0) {
            call.is_write = true;
            int row = 0, column = 0, offset = 0;
            std::sscanf(line.c_str() + 6, "%d,%d %n", &row, &column, &offset);
            call.first = {number_variant(VT_I4, row), number_variant(VT_I4, column)};
            call.second = {text_variant(line.substr(6 + offset))};
        } else {
            const auto& f = recorded.frames[frame++];
            call.is_write = false;
            call.first = {text_variant(f.first), text_variant(f.last)};
            call.second = {number_variant(VT_I2, 1), number_variant(VT_I4, f.weight), number_variant(VT_I4, 1),
                           number_variant(VT_UI4, 0)};
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// Opens, fills, shows and saves as the library did one call per cell; false
// on any failure.
bool replay(const std::string& workbook, std::vector<prepared_call>& calls)
{
    CLSID class_id;
    IDispatch* application = nullptr;
    if (FAILED(CLSIDFromProgID(L"Excel.Application", &class_id)) ||
        FAILED(
            CoCreateInstance(class_id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&application))))
        return false;
    IDispatch* workbooks = get_object(application, 0x23C, DISPATCH_PROPERTYGET);
    std::vector<VARIANT> open = {text_variant(workbook), omitted(), number_variant(VT_I2, 0)};
    for (int i = 0; i < 12; ++i)
        open.push_back(omitted());
    IDispatch* book = workbooks ? get_object(workbooks, 0x783, DISPATCH_METHOD, open) : nullptr;
    IDispatch* worksheets = book ? get_object(book, 0x1EE, DISPATCH_PROPERTYGET) : nullptr;
    IDispatch* worksheet =
        worksheets ? get_object(worksheets, 0xAA, DISPATCH_PROPERTYGET, {number_variant(VT_I2, 1)}) : nullptr;
    IDispatch* cells = worksheet ? get_object(worksheet, 0xEE, DISPATCH_PROPERTYGET) : nullptr;
    bool ok = cells != nullptr;
    IDispatch* last_frame = nullptr;
    for (prepared_call& call : calls) {
        if (!ok)
            break;
        if (call.is_write) {
            IDispatch* cell = get_object(cells, 0xAA, DISPATCH_PROPERTYGET, call.first);
            ok = cell && SUCCEEDED(invoke(cell, 0x56C, DISPATCH_PROPERTYPUT, call.second, nullptr));
            if (cell)
                cell->Release();
        } else {
            IDispatch* range = get_object(worksheet, 0xC5, DISPATCH_PROPERTYGET, call.first);
            if (last_frame)
                last_frame->Release();
            last_frame = range;
            VARIANT ignored;
            ok = range && SUCCEEDED(invoke(range, 0x42B, DISPATCH_METHOD, call.second, &ignored));
            VariantClear(&ignored);
        }
    }
    std::vector<VARIANT> yes = {number_variant(VT_BOOL, 1)}, no = {number_variant(VT_BOOL, 0)}, none;
    ok = ok && SUCCEEDED(invoke(application, 0x22E, DISPATCH_PROPERTYPUT, yes, nullptr)) &&
         SUCCEEDED(invoke(application, 0x157, DISPATCH_PROPERTYPUT, no, nullptr)) &&
         SUCCEEDED(invoke(book, 0x11B, DISPATCH_METHOD, none, nullptr)) &&
         SUCCEEDED(invoke(book, 0x12A, DISPATCH_PROPERTYPUT, yes, nullptr));
    for (IDispatch* object : {book, workbooks, application, last_frame, cells, worksheets, worksheet})
        if (object)
            object->Release();
    return ok;
}

bool write_template(const std::string& workbook)
{
    const std::string text = double_workbook().text();
    FILE* f = std::fopen(workbook.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

using fill_fn = void (*)(const sheet_request*, const program_entry*);

// The calls of the one-call-per-cell way: opening, showing and saving take
// nine; each cell text two (Item, Value2) and each frame two (Range, BorderAround).
long long one_by_one_calls(const recording_sheet& recorded)
{
    return 9 + 2LL * recorded.writes + 2LL * static_cast<long long>(recorded.frames.size());
}

// Milliseconds per round trip: Application.Visible put, many times.
double round_trip_ms()
{
    CLSID class_id;
    IDispatch* application = nullptr;
    if (FAILED(CLSIDFromProgID(L"Excel.Application", &class_id)) ||
        FAILED(
            CoCreateInstance(class_id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&application))))
        return -1;
    constexpr int count = 2000;
    std::vector<VARIANT> yes = {number_variant(VT_BOOL, 1)};
    const double start = now_ms();
    for (int i = 0; i < count; ++i)
        invoke(application, 0x22E, DISPATCH_PROPERTYPUT, yes, nullptr);
    const double each = (now_ms() - start) / count;
    application->Release();
    return each;
}

struct timed_fills {
    double one_by_one_ms = 1e300, library_ms = 1e300;
};

// Best of `runs`: the one-call-per-cell replay, then the library's fill.
bool time_fills(const std::string& workbook, const bench_job& job, std::vector<prepared_call>& calls,
                fill_fn excel_file_2010, int one_by_one_runs, int runs, timed_fills* t)
{
    for (int run = 0; run < one_by_one_runs; ++run) {
        if (!write_template(workbook))
            return false;
        const double start = now_ms();
        if (!replay(workbook, calls))
            return false;
        t->one_by_one_ms = std::min(t->one_by_one_ms, now_ms() - start);
    }
    for (int run = 0; run < runs; ++run) {
        if (!write_template(workbook))
            return false;
        const double start = now_ms();
        excel_file_2010(job.request.get(), job.first());
        t->library_ms = std::min(t->library_ms, now_ms() - start);
    }
    return true;
}

void print_times(const char* where, const timed_fills& t, long long one_by_one, double round_trip)
{
    std::printf("%s: one round trip %.2f us; one call per cell %.1f ms (%lld calls, %.2f us a call); "
                "the library %.1f ms; ratio %.0f : 1\n",
                where, 1000.0 * round_trip, t.one_by_one_ms, one_by_one, 1000.0 * t.one_by_one_ms / one_by_one,
                t.library_ms, t.one_by_one_ms / t.library_ms);
}

// COM finds a running local server through RpcSs; Wine starts it on demand
// and gives up after a while. Starts it and waits up to a minute.
bool rpcss_running()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, L"RpcSs", SERVICE_START | SERVICE_QUERY_STATUS) : nullptr;
    bool running = false;
    if (service) {
        StartServiceW(service, 0, nullptr);
        for (int i = 0; i < 600 && !running; ++i) {
            SERVICE_STATUS status;
            running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
            if (!running)
                Sleep(100);
        }
        CloseServiceHandle(service);
    }
    if (manager)
        CloseServiceHandle(manager);
    return running;
}

// Ends the server by its process id if it has not ended by itself.
void end_server(DWORD id)
{
    HANDLE process = id ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id) : nullptr;
    if (!process)
        return;
    if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) {
        std::printf("the server did not end by itself; ending it\n");
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    HKEY registered = register_excel_double();
    loaded_library library("ledgerfill.dll");
    auto excel_file_2010 = library.entry<fill_fn>("excel_file_2010");
    if (!registered || !excel_file_2010) {
        std::printf("cannot register the double or load ledgerfill.dll\n");
        return 1;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string workbook = std::string(temp) + "ledgerfill_table_bench.xlsx";

    // 1. Calls per fill.
    std::printf("automation calls per fill, %d codes:\n", static_cast<int>(std::strlen(codes)));
    std::printf("%9s %7s %14s %9s %22s\n", "programs", "groups", "one per cell", "library", "library per 50 programs");
    for (int programs : {50, 500, 5000}) {
        for (int per_group : {programs_per_group, programs}) {
            if (per_group == programs_per_group && programs == programs_per_group && per_group != programs)
                continue;
            const bench_job job(workbook, programs, per_group);
            recording_sheet recorded;
            run_program_table(recorded, *job.request, job.first());
            double_control("reset");
            if (!write_template(workbook))
                return 1;
            excel_file_2010(job.request.get(), job.first());
            const int calls = double_control("calls");
            if (double_control("saves") != 1) {
                std::printf("the fill of %d programs did not save\n", programs);
                return 1;
            }
            std::printf("%9d %7d %14lld %9d %22.2f\n", programs, (programs + per_group - 1) / per_group,
                        one_by_one_calls(recorded), calls, 50.0 * calls / programs);
            if (programs == 50)
                break;  // one group either way
        }
    }

    // 2. Time, in process and out of process. The double keeps no log and
    // writes no files from here on: what is timed is the calls.
    double_control("quiet");
    const bench_job job(workbook, count);
    const bench_job one_group(workbook, count, count);
    recording_sheet recorded;
    run_program_table(recorded, *job.request, job.first());
    std::vector<prepared_call> calls = prepare_calls(recorded);
    const long long cells = recorded.writes;
    const long long one_by_one = one_by_one_calls(recorded);
    double table_only = 1e300;
    for (int run = 0; run < runs; ++run) {
        null_sheet nothing;
        const double start = now_ms();
        run_program_table(nothing, *job.request, job.first());
        table_only = std::min(table_only, now_ms() - start);
    }
    std::printf("\ntable: %d programs x %d codes in groups of %d: %lld cell texts, %lld frames; best of %d runs\n",
                count, static_cast<int>(std::strlen(codes)), programs_per_group, cells,
                static_cast<long long>(recorded.frames.size()), runs);
    double_control("reset");
    timed_fills in_process, in_process_one_group;
    if (!time_fills(workbook, job, calls, excel_file_2010, runs, runs, &in_process) ||
        !time_fills(workbook, one_group, calls, excel_file_2010, 0, runs, &in_process_one_group)) {
        std::printf("the fill in process failed\n");
        return 1;
    }
    print_times("in process", in_process, one_by_one, round_trip_ms());
    std::printf("in process, one group: the library %.1f ms\n", in_process_one_group.library_ms);
    std::printf("in process: the library's own work %.3f us a cell (the table run %.3f us)\n",
                1000.0 * in_process.library_ms / cells, 1000.0 * table_only / cells);
    unregister_excel_double(registered);

    if (!rpcss_running()) {
        std::printf("out of process: not measured, RpcSs does not start (run ledgerfill/bench/table_bench.sh)\n");
        return 0;
    }
    HKEY server_registered = register_excel_double_server();
    if (!server_registered) {
        std::printf("cannot register %s\n", excel_double_server_path().c_str());
        return 1;
    }
    // One application held for the whole measurement keeps the server
    // running, so that no fill pays for its start.
    CLSID class_id;
    IDispatch* keeper = nullptr;
    const double start = now_ms();
    if (FAILED(CLSIDFromProgID(L"Excel.Application", &class_id)) ||
        FAILED(CoCreateInstance(class_id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&keeper)))) {
        std::printf("cannot start %s\n", excel_double_server_path().c_str());
        unregister_excel_double(server_registered, excel_double_server_clsid);
        return 1;
    }
    const double server_start = now_ms() - start;
    const DWORD server =
        static_cast<DWORD>(std::strtoul(read_file(excel_double_server_pid_path()).c_str(), nullptr, 10));
    // The one-call-per-cell way takes minutes here: it is timed on the calls
    // of its first programs and its whole time projected from their cost.
    std::vector<prepared_call> sample(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), 1500));
    const long long sample_calls = 9 + 2LL * static_cast<long long>(sample.size());
    timed_fills out_of_process, out_of_process_one_group;
    const bool timed = time_fills(workbook, job, sample, excel_file_2010, 1, runs, &out_of_process) &&
                       time_fills(workbook, one_group, sample, excel_file_2010, 0, runs, &out_of_process_one_group);
    const double round_trip = round_trip_ms();
    keeper->Release();
    end_server(server);
    unregister_excel_double(server_registered, excel_double_server_clsid);
    if (!timed) {
        std::printf("the fill out of process failed\n");
        return 1;
    }
    const double per_call = out_of_process.one_by_one_ms / sample_calls;
    std::printf(
        "out of process (server started in %.0f ms, not counted): one round trip %.1f us; one call per cell "
        "%.2f us a call (timed on %lld calls), so %.1f s for its %lld calls; the library %.1f ms; ratio %.0f : 1\n",
        server_start, 1000.0 * round_trip, 1000.0 * per_call, sample_calls, per_call * one_by_one / 1000.0, one_by_one,
        out_of_process.library_ms, per_call * one_by_one / out_of_process.library_ms);
    std::printf("out of process, one group: the library %.1f ms\n", out_of_process_one_group.library_ms);
    DeleteFileA(workbook.c_str());
    CoUninitialize();
    return 0;
}
