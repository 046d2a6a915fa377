// The fill of one worksheet, the same on both routes: header, program table
// and totals, part picture.
#pragma once

#include "ledgerfill.h"
#include "sheet.h"

// Stops at the first sheet operation that fails and returns its failure.
failure fill_sheet(sheet& target, const sheet_request& request, const program_entry* first_program);
