/* glyphtrace.dll: one character of an installed outline font as a list of
   outline points, scaled to a character height and width ratio and fitted to
   the character cell.

   The caller owns an array of font_point records and passes its first
   element; get_true_font_data writes records 0 to *point_count - 1. The
   record layout is shared byte for byte with the add-on, the same for 32-bit
   and 64-bit callers: every offset and size is checked below. A caller array
   of 2000 records is always enough. */
#ifndef GLYPHTRACE_H
#define GLYPHTRACE_H

#include "camtools_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One outline point. The alignment bytes are spelled out: 32-bit MSVC
   under /Zp4 or less does not widen the packing to 8 for #pragma pack. */
#pragma pack(push, 8)
struct font_point {
    unsigned char is_start;     /* 1: first point of a contour; 0: further point of the same contour */
    unsigned char alignment[7]; /* never written */
    double x;                   /* horizontal, in the caller's length unit */
    double y;                   /* vertical, upward; 0 is the base line */
    double z;                   /* always 0.0 */
};
#pragma pack(pop)

/* Traces the first character of `char_text` (ANSI) in the font `face_name`
   (ANSI), scaled to the cell height `height` (> 0) and the horizontal factor
   `width_ratio` (> 0). Curve control points are further points of their
   contour. Returns 1 when the outline was read (a character without outline
   gives no record), 0 after a refused argument or an unreadable outline; a
   message box has then told the user. *point_count is 0 on every failure. */
int CAMTOOLS_CALL get_true_font_data(const char* char_text, const char* face_name, double height, double width_ratio,
                                     struct font_point* points, int* point_count);

#ifdef __cplusplus
}
#endif

/* The layout checks. */
CAMTOOLS_SIZE_CHECK(glyphtrace, font_point, 32);
CAMTOOLS_OFFSET_CHECK(glyphtrace, font_point, is_start, 0);
CAMTOOLS_OFFSET_CHECK(glyphtrace, font_point, x, 8);
CAMTOOLS_OFFSET_CHECK(glyphtrace, font_point, y, 16);
CAMTOOLS_OFFSET_CHECK(glyphtrace, font_point, z, 24);

#endif
