/* ledgerfill.dll: fills a program sheet workbook through the spreadsheet
   application's OLE Automation interface.

   The add-on fills one sheet_request and a singly linked list of
   program_entry records and calls excel_file_2010. Both records belong to the
   caller and are only read. Their layouts are shared byte for byte with the
   add-on: every offset and size is checked below, for 32-bit and 64-bit
   callers.

   Texts are NUL-terminated ANSI (code page 936) strings inside fixed fields;
   a field's size is its whole room, NUL included. Rows and columns are
   1-based sheet coordinates (row 1, column 1 is A1). */
#ifndef LEDGERFILL_H
#define LEDGERFILL_H

#include "camtools_abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The cell that receives one header text. */
#pragma pack(push, 8)
struct header_item {
    camtools_int32 enabled; /* nonzero: the text is written */
    camtools_int32 row;
    camtools_int32 column;
};
#pragma pack(pop)

enum { header_item_count = 26 };

#pragma pack(push, 8)
struct sheet_request {
    camtools_int32 picture_wanted;                      /* place the part picture after the table */
    struct header_item header_items[header_item_count]; /* item k names the cell of header_text_<k> */
    camtools_int32 border_weight;                       /* frame weight of the table cells; low 16 bits, signed */
    camtools_int32 first_row;                           /* sheet row where the program table starts */
    camtools_int32 reserved_324;                        /* not read */
    camtools_int32 group_name_column;                   /* column of the group name in a group row */
    camtools_int32 time_as_hours;                       /* nonzero: times as hours:minutes; zero: whole minutes */
    camtools_int32 picture_trimmed;                     /* nonzero: the picture file needs no trimming */
    /* The header texts, back to back in the order they are written. */
    char header_text_0[256];
    char header_text_1[128];
    char header_text_14[256];
    char header_text_15[80];
    char header_text_2[133];
    char header_text_3[512];
    char header_text_4[512];
    char header_text_5[133];
    char header_text_6[133];
    char header_text_7[80];
    char header_text_8[256];
    char header_text_9[256];
    char header_text_10[133];
    char header_text_11[80];
    char header_text_12[80];
    char header_text_16[80];
    char header_text_17[80];
    char header_text_18[80];
    char header_text_19[30];
    char header_text_20[30];
    char header_text_21[30];
    char header_text_13[80]; /* written only when not empty */
    char header_text_22[80];
    char header_text_23[80];
    char header_text_24[80];
    char header_text_25[80];
    char workbook_path[512];     /* opened, filled and saved in place */
    char column_codes[80];       /* one code character per table column */
    char picture_first_cell[80]; /* one corner of the picture range, e.g. "B30" */
    char picture_last_cell[80];  /* the opposite corner */
    char reserved_4850[6];       /* not read */
    double level_base;           /* reference for the program's level (codes e, j) */
    double e_addend;             /* added by code e */
    double x_addend;             /* added by code x */
    double y_addend;             /* added by code y */
};
#pragma pack(pop)

/* Marks a missing level or machining time. */
#define PROGRAM_VALUE_MISSING (-10000.0)

/* One NC program, one row of the table. Fields are named after the column
   code that writes them. */
#pragma pack(push, 8)
struct program_entry {
    camtools_int32 reserved_0; /* not read */
    char group_name[128];
    char text_b[384];
    char text_5[500];
    char text_c[128];
    char text_g[256];
    camtools_int32 tool_number;   /* d */
    camtools_int32 reserved_1404; /* not read */
    double tool_diameter;         /* s */
    double corner_radius;         /* s */
    double value_f;               /* f, x */
    double value_t;
    double value_n;
    double value_m;
    double value_p;
    double value_o;
    double value_h;
    double value_i;
    double level;             /* e, j, k; PROGRAM_VALUE_MISSING when missing */
    double machining_minutes; /* l; PROGRAM_VALUE_MISSING when missing */
    camtools_int32 number_z;
    camtools_int32 flag_1;
    double value_u;
    double value_v;
    double value_y;
    double x_subtrahend; /* x */
    char text_w[256];
    char text_6[256];
    char text_7[512]; /* 7 and 8 */
    char text_q[260];
    char text_2[81];
    char text_3[1000];
    char text_4[263];
    /* The following entry, null in the last one: at byte 4172 where
       pointers are 4 bytes (the record is then 4176 bytes); at 4176 where
       they are 8 (bytes 4172 to 4175 are alignment, the record 4184 bytes). */
    const struct program_entry* next;
};
#pragma pack(pop)

/* Fills the workbook request->workbook_path names and leaves the spreadsheet
   application running and visible with it. Returns nothing; problems are
   shown in message boxes. Needs COM initialised on the calling thread. */
void CAMTOOLS_CALL excel_file_2010(const struct sheet_request* request, const struct program_entry* first_program);

#ifdef __cplusplus
}
#endif

/* The layout checks. */

CAMTOOLS_SIZE_CHECK(ledgerfill, header_item, 12);
CAMTOOLS_OFFSET_CHECK(ledgerfill, header_item, enabled, 0);
CAMTOOLS_OFFSET_CHECK(ledgerfill, header_item, row, 4);
CAMTOOLS_OFFSET_CHECK(ledgerfill, header_item, column, 8);

CAMTOOLS_SIZE_CHECK(ledgerfill, sheet_request, 4888);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, picture_wanted, 0);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_items, 4);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, border_weight, 316);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, first_row, 320);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, reserved_324, 324);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, group_name_column, 328);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, time_as_hours, 332);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, picture_trimmed, 336);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_0, 340);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_1, 596);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_14, 724);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_15, 980);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_2, 1060);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_3, 1193);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_4, 1705);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_5, 2217);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_6, 2350);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_7, 2483);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_8, 2563);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_9, 2819);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_10, 3075);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_11, 3208);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_12, 3288);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_16, 3368);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_17, 3448);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_18, 3528);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_19, 3608);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_20, 3638);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_21, 3668);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_13, 3698);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_22, 3778);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_23, 3858);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_24, 3938);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, header_text_25, 4018);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, workbook_path, 4098);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, column_codes, 4610);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, picture_first_cell, 4690);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, picture_last_cell, 4770);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, reserved_4850, 4850);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, level_base, 4856);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, e_addend, 4864);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, x_addend, 4872);
CAMTOOLS_OFFSET_CHECK(ledgerfill, sheet_request, y_addend, 4880);

CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, reserved_0, 0);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, group_name, 4);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_b, 132);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_5, 516);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_c, 1016);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_g, 1144);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, tool_number, 1400);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, reserved_1404, 1404);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, tool_diameter, 1408);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, corner_radius, 1416);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_f, 1424);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_t, 1432);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_n, 1440);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_m, 1448);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_p, 1456);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_o, 1464);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_h, 1472);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_i, 1480);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, level, 1488);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, machining_minutes, 1496);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, number_z, 1504);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, flag_1, 1508);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_u, 1512);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_v, 1520);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, value_y, 1528);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, x_subtrahend, 1536);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_w, 1544);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_6, 1800);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_7, 2056);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_q, 2568);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_2, 2828);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_3, 2909);
CAMTOOLS_OFFSET_CHECK(ledgerfill, program_entry, text_4, 3909);

/* 32-bit layout (x86) and 64-bit layout (x64), by the size of a pointer. */
CAMTOOLS_LAYOUT_CHECK(ledgerfill_program_entry_next_at_4172_or_4176,
                      offsetof(struct program_entry, next) == (sizeof(void*) == 4 ? 4172 : 4176));
CAMTOOLS_LAYOUT_CHECK(ledgerfill_program_entry_is_4176_or_4184_bytes,
                      sizeof(struct program_entry) == (sizeof(void*) == 4 ? 4176 : 4184));
CAMTOOLS_LAYOUT_CHECK(ledgerfill_pointers_are_4_or_8_bytes, sizeof(void*) == 4 || sizeof(void*) == 8);

#endif
