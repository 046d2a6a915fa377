// The workbook-file route: where the spreadsheet application cannot be
// started, the fill writes the workbook file (Office Open XML) itself.
#pragma once

#include "ledgerfill.h"

#include <string>

enum class workbook_file_result {
    not_a_package,  // not an Office Open XML workbook with a worksheet: nothing was done or shown
    filled,         // saved in place and handed to the program that opens workbooks
    failed,         // one message box said what failed; the file is as it was
};

workbook_file_result fill_workbook_file(const std::string& path, const sheet_request& request,
                                        const program_entry* first_program);
