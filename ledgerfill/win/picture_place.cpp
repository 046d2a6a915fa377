/*
 * Places the picture file on a sheet. It first reads the bitmap's pixel size, then asks the sheet
 * for the target range's position and size in points, fits the picture into that box and adds it.
 * A missing or undecodable picture, or one that fit_picture rejects, ends quietly with an empty
 * failure. Only sheet operations return real failures.
 */
#include "picture.h"
#include "picture_files.h"
#include "picture_fit.h"

#include "file_present.h"
#include "messages.h"

#include "win/app.h"
#include "win/text.h"

#include <cstdio>

const char picture_file_path[] = "D:\\tq_conf\\temp\\ledgerfill_pictrue.bmp";

bool read_bitmap_size(long* width, long* height)
{
    if (!file_opens_for_reading(picture_file_path)) {
        app::message_box(message::file_missing(ansi_to_wide(picture_file_path)));
        return false;
    }
    // The bitmap is loaded only to learn its size, so the GDI object is deleted straight after
    // GetObjectA and before the result is checked.
    HANDLE image = LoadImageA(nullptr, picture_file_path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!image)
        return false;
    BITMAP description = {};
    int got = GetObjectA(image, sizeof description, &description);
    DeleteObject(image);
    // A failed GetObjectA, or a zero or negative width or height, counts the same as an unreadable
    // file.
    if (got == 0 || description.bmWidth <= 0 || description.bmHeight <= 0)
        return false;
    *width = description.bmWidth;
    *height = description.bmHeight;
    return true;
}

failure place_picture(const char* first_cell, const char* last_cell, sheet& target)
{
    if (!file_opens_for_reading(picture_file_path)) {
        app::message_box(message::no_picture_to_place);
        return {};
    }
    long width = 0, height = 0;
    if (!read_bitmap_size(&width, &height))
        return {};

    range_box range;
    if (failure failed = target.range_geometry(first_cell, last_cell, &range))
        return failed;
    picture_place place;
    if (!fit_picture(range, width, height, &place))
        return {};
    // Single precision only here: the parameter type of AddPicture.
    return target.add_picture(picture_file_path, static_cast<float>(place.left), static_cast<float>(place.top),
                              static_cast<float>(place.width), static_cast<float>(place.height));
}
