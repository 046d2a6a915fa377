#include "sheet_fill.h"

#include "header_items.h"
#include "picture.h"
#include "table_run.h"

bool fill_sheet(sheet& target, const sheet_request& request, const program_entry* first_program)
{
    if (!write_header(target, request))
        return false;
    if (!run_program_table(target, request, first_program))
        return false;
    if (request.picture_wanted) {
        if (!request.picture_trimmed)
            trim_picture();
        if (place_picture(field_text(request.picture_first_cell).c_str(), field_text(request.picture_last_cell).c_str(),
                          target) == placement::sheet_failed)
            return false;
    }
    return true;
}
