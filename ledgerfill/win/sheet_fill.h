// The fill of one worksheet, the same on both routes: header, program table
// and totals, part picture.
#pragma once

#include "ledgerfill.h"
#include "sheet.h"

// False when a sheet operation failed; the sheet's route tells which.
bool fill_sheet(sheet& target, const sheet_request& request, const program_entry* first_program);
