// The workbook-file route: where the spreadsheet application cannot be
// started, the fill writes the workbook file (Office Open XML) itself.
#pragma once

#include "failure.h"
#include "ledgerfill.h"

#include <string>

enum class workbook_file_result {
    not_a_package,  // not an Office Open XML workbook whose first worksheet reads: nothing was done
    filled,         // saved in place and handed to the program that opens workbooks
    failed,         // the file is as it was; the outcome's message says what failed
};

struct workbook_file_outcome {
    workbook_file_result result = workbook_file_result::not_a_package;
    failure failed;  // what failed; the caller tells it once all the fill took is released
};

workbook_file_outcome fill_workbook_file(const std::string& path, const sheet_request& request,
                                         const program_entry* first_program);
