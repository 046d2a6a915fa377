/* A C caller of every export, compiled against the public headers in each
   language mode an add-on may use (C89 to C11, C++98 to C++20, pedantic,
   warnings as errors). It binds each export to a pointer of its exact type,
   calling convention included; it is never run. */
/* clang-format off */

/* A caller with packing of its own in force: CALLER_PACKING names it, set
   here by #pragma pack (CALLER_PACKING_PRAGMA) or by the compiler's option
   (/Zp, -fpack-struct). The headers must lay out their records as always and
   leave the caller's packing as they found it. */
#if defined(CALLER_PACKING) && defined(CALLER_PACKING_PRAGMA)
/* Spelled out: GCC does not expand macros in #pragma pack. */
#if CALLER_PACKING == 1
#pragma pack(push, 1)
#elif CALLER_PACKING == 2
#pragma pack(push, 2)
#elif CALLER_PACKING == 4
#pragma pack(push, 4)
#endif
#endif

#include "glyphtrace.h"
#include "homelocator.h"
#include "ledgerfill.h"
#include "spoolmacro.h"
#include "stampclock.h"

int (CAMTOOLS_CALL *bound_get_true_font_data)(const char*, const char*, double, double, struct font_point*,
                                              int*) = get_true_font_data;
int (CAMTOOLS_CALL *bound_get_ug_path)(char*) = get_ug_path;
void (CAMTOOLS_CALL *bound_excel_file_2010)(const struct sheet_request*, const struct program_entry*) = excel_file_2010;
int (CAMTOOLS_CALL *bound_get_print_list)(char*, int*) = get_print_list;
int (CAMTOOLS_CALL *bound_call_macro)(struct macro_request*) = call_macro;
int (CAMTOOLS_CALL *bound_set_file_time_tq)(const char*, int, int, int, int, int, int) = set_file_time_tq;

#ifdef CALLER_PACKING
struct caller_record {
    char c;
    double d;
};
CAMTOOLS_LAYOUT_CHECK(caller_packing_left_as_it_was, offsetof(struct caller_record, d) == CALLER_PACKING);
#endif

/* Proof that a layout check fails the compilation when it does not hold. */
#ifdef PROBE_WRONG_LAYOUT
CAMTOOLS_OFFSET_CHECK(wrong, font_point, x, 12);
#endif

#if defined(CALLER_PACKING) && defined(CALLER_PACKING_PRAGMA)
#pragma pack(pop)
#endif

int main(void)
{
    return 0;
}
