// excel_file_2010: opens the workbook in the spreadsheet application, writes
// the header, the program table and the picture, shows it and saves it.
#include "ledgerfill.h"

#include "automation.h"
#include "batched_sheet.h"
#include "excel_sheet.h"
#include "messages.h"
#include "sheet_fill.h"
#include "workbook_file.h"

#include "ansi_text.h"
#include "file_present.h"
#include "win/app.h"
#include "win/export_barrier.h"
#include "win/text.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

com_ptr<IDispatch> start_application()
{
    com_ptr<IDispatch> application;
    CLSID class_id;
    // In-process or local server: the real application is a local server.
    if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &class_id)))
        CoCreateInstance(class_id, nullptr, CLSCTX_SERVER, IID_IDispatch, application.put_void());
    return application;
}

// The objects of one fill, released on every path out in the one order
// written in the destructor.
struct fill_objects {
    fill_objects() = default;
    fill_objects(const fill_objects&) = delete;
    fill_objects& operator=(const fill_objects&) = delete;
    ~fill_objects()
    {
        workbook.reset();
        workbooks.reset();
        application.reset();  // keeps running: it is the user's now
        sheet.reset();        // the range of the last frame
        cells.reset();
        worksheets.reset();
        worksheet.reset();
    }

    com_ptr<IDispatch> application;
    com_ptr<IDispatch> workbooks;
    com_ptr<IDispatch> workbook;
    com_ptr<IDispatch> worksheets;
    com_ptr<IDispatch> worksheet;
    com_ptr<IDispatch> cells;
    std::optional<excel_sheet> sheet;  // over worksheet and cells
};

failure open_first_worksheet(automation& calls, fill_objects& objects, const std::string& path)
{
    if (failure failed = calls.get_object(objects.application.get(), member::workbooks, DISPATCH_PROPERTYGET,
                                          L"Workbooks", {}, &objects.workbooks))
        return failed;
    argument_list open;
    open.push_back(unique_variant::text(ansi_to_wide(path)));  // Filename
    open.push_back(unique_variant::omitted());                 // UpdateLinks
    open.push_back(unique_variant::i2(0));                     // ReadOnly: no
    for (int i = 0; i < 12; ++i)                               // Format ... Local
        open.push_back(unique_variant::omitted());
    if (failure failed = calls.get_object(objects.workbooks.get(), member::open, DISPATCH_METHOD, L"Workbooks.Open",
                                          std::move(open), &objects.workbook))
        return failed;
    if (failure failed = calls.get_object(objects.workbook.get(), member::worksheets, DISPATCH_PROPERTYGET,
                                          L"Worksheets", {}, &objects.worksheets))
        return failed;
    argument_list first;
    first.push_back(unique_variant::i2(1));
    if (failure failed = calls.get_object(objects.worksheets.get(), member::item, DISPATCH_PROPERTYGET,
                                          L"Worksheets.Item(1)", std::move(first), &objects.worksheet))
        return failed;
    return calls.get_object(objects.worksheet.get(), member::cells, DISPATCH_PROPERTYGET, L"Cells", {}, &objects.cells);
}

failure show_and_save(automation& calls, fill_objects& objects)
{
    if (failure failed =
            calls.put(objects.application.get(), member::visible, L"Visible", unique_variant::boolean(true)))
        return failed;
    if (failure failed = calls.put(objects.application.get(), member::display_alerts, L"DisplayAlerts",
                                   unique_variant::boolean(false)))
        return failed;
    if (failure failed = calls.call(objects.workbook.get(), member::save, L"Save", {}))
        return failed;
    return calls.put(objects.workbook.get(), member::saved, L"Saved", unique_variant::boolean(true));
}

// The application route; the first failure, empty when the workbook is saved.
failure fill_through_application(fill_objects& objects, const std::string& path, const sheet_request& request,
                                 const program_entry* first_program)
{
    automation calls;
    first_failure result;
    if (!result.note(open_first_worksheet(calls, objects, path))) {
        objects.sheet.emplace(calls, objects.worksheet.get(), objects.cells.get());
        // Texts and frames go out a block of cells at a time, all of them
        // before the workbook is shown and saved.
        batched_sheet batched(*objects.sheet, calls);
        if (!result.note(fill_sheet(batched, request, first_program)) && !result.note(batched.flush()))
            result.note(show_and_save(calls, objects));
    }
    if (result) {
        // Nothing was saved; leave no hidden instance behind for the user.
        // Should this fail too, the first failure stays the one told.
        result.note(calls.put(objects.application.get(), member::visible, L"Visible", unique_variant::boolean(true)));
    }
    return result.get();
}

// The system's words for an error code, with the code.
std::wstring system_message(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    wchar_t code[24];
    std::swprintf(code, 24, L"0x%08lX", static_cast<unsigned long>(error));
    return message.empty() ? code : message + L" (" + code + L")";
}

// The application's failure: its description, or else its code.
std::wstring application_failure_text(const failure& failed)
{
    wchar_t code[24];
    std::swprintf(code, 24, L"0x%08lX", static_cast<unsigned long>(failed.code));
    return message::excel_operation_failed(utf8_to_wide(failed.operation)) + L"\n" +
           (failed.reason.empty() ? std::wstring(code) : utf8_to_wide(failed.reason));
}

// The workbook file's failure: its reason, or else the system's words for its code.
std::wstring file_failure_text(const failure& failed)
{
    return message::workbook_operation_failed(utf8_to_wide(failed.operation)) + L"\n" +
           (failed.reason.empty() ? system_message(failed.code) : utf8_to_wide(failed.reason));
}

void fill_program_sheet(const sheet_request* request, const program_entry* first_program)
{
    std::string path = field_text(request->workbook_path);
    if (!file_opens_for_reading(path.c_str())) {
        app::message_box(message::template_missing(ansi_to_wide(path)));
        return;
    }
    failure failed;
    {
        // Everything the fill takes is released before the user is told.
        fill_objects objects;
        objects.application = start_application();
        if (!objects.application) {
            // Without the application, an Office Open XML workbook is filled as a file.
            workbook_file_outcome outcome = fill_workbook_file(path, *request, first_program);
            if (outcome.result == workbook_file_result::not_a_package)
                app::message_box(message::excel_not_started);
            else if (outcome.failed)
                app::message_box(file_failure_text(outcome.failed));
            return;
        }
        failed = fill_through_application(objects, path, *request, first_program);
    }
    if (failed)
        app::message_box(application_failure_text(failed));
}

}  // namespace

extern "C" void excel_file_2010(const sheet_request* request, const program_entry* first_program)
{
    if (!request || !first_program)
        return;
    export_barrier(message::fill_failed, MB_OK, [&] { fill_program_sheet(request, first_program); });
}
