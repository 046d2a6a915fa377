/*
 * Fills one sheet in a fixed order (header, program table, then the optional picture) and stops at
 * the first failure.
 */
#include "sheet_fill.h"

#include "header_items.h"
#include "picture.h"
#include "table_run.h"

failure fill_sheet(sheet& target, const sheet_request& request, const program_entry* first_program)
{
    if (failure failed = write_header(target, request))
        return failed;
    if (failure failed = run_program_table(target, request, first_program))
        return failed;
    if (!request.picture_wanted)
        return {};
    // The trim result is not checked. When trimming fails, the picture file is left as it was and
    // is placed untrimmed.
    if (!request.picture_trimmed)
        trim_picture();
    return place_picture(field_text(request.picture_first_cell).c_str(), field_text(request.picture_last_cell).c_str(),
                         target);
}
