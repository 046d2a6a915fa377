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
#include "win/text.h"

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

bool open_first_worksheet(automation& calls, fill_objects& objects, const std::string& path)
{
    if (!calls.get_object(objects.application.get(), member::workbooks, DISPATCH_PROPERTYGET, L"Workbooks", {},
                          &objects.workbooks))
        return false;
    argument_list open;
    open.push_back(unique_variant::text(ansi_to_wide(path)));  // Filename
    open.push_back(unique_variant::omitted());                 // UpdateLinks
    open.push_back(unique_variant::i2(0));                     // ReadOnly: no
    for (int i = 0; i < 12; ++i)                               // Format ... Local
        open.push_back(unique_variant::omitted());
    if (!calls.get_object(objects.workbooks.get(), member::open, DISPATCH_METHOD, L"Workbooks.Open", std::move(open),
                          &objects.workbook))
        return false;
    if (!calls.get_object(objects.workbook.get(), member::worksheets, DISPATCH_PROPERTYGET, L"Worksheets", {},
                          &objects.worksheets))
        return false;
    argument_list first;
    first.push_back(unique_variant::i2(1));
    if (!calls.get_object(objects.worksheets.get(), member::item, DISPATCH_PROPERTYGET, L"Worksheets.Item(1)",
                          std::move(first), &objects.worksheet))
        return false;
    return calls.get_object(objects.worksheet.get(), member::cells, DISPATCH_PROPERTYGET, L"Cells", {}, &objects.cells);
}

bool show_and_save(automation& calls, fill_objects& objects)
{
    return calls.put(objects.application.get(), member::visible, L"Visible", unique_variant::boolean(true)) &&
           calls.put(objects.application.get(), member::display_alerts, L"DisplayAlerts",
                     unique_variant::boolean(false)) &&
           calls.call(objects.workbook.get(), member::save, L"Save", {}) &&
           calls.put(objects.workbook.get(), member::saved, L"Saved", unique_variant::boolean(true));
}

}  // namespace

extern "C" void excel_file_2010(const sheet_request* request, const program_entry* first_program)
{
    if (!request || !first_program)
        return;
    std::string path = field_text(request->workbook_path);
    if (!file_opens_for_reading(path.c_str())) {
        app::message_box(message::template_missing(ansi_to_wide(path)));
        return;
    }
    automation calls;
    {
        fill_objects objects;
        objects.application = start_application();
        if (!objects.application) {
            // Without the application, an Office Open XML workbook is filled as a file.
            if (fill_workbook_file(path, *request, first_program) == workbook_file_result::not_a_package)
                app::message_box(message::excel_not_started);
            return;
        }
        bool filled = false;
        if (open_first_worksheet(calls, objects, path)) {
            objects.sheet.emplace(calls, objects.worksheet.get(), objects.cells.get());
            batched_sheet batched(*objects.sheet, calls, objects.worksheet.get());
            filled = fill_sheet(batched, *request, first_program) && batched.flush() && show_and_save(calls, objects);
        }
        if (!filled) {
            // Nothing was saved; leave no hidden instance behind for the user.
            // Every way here is a failed call, and the first failure stays
            // the one told, whatever this call does.
            calls.put(objects.application.get(), member::visible, L"Visible", unique_variant::boolean(true));
        }
    }
    if (calls.failed())
        app::message_box(calls.failure_message());
}
