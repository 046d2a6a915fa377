/*
 * The platform reads the picture file into PNG bytes, and the package places them.
 */
#include "package_sheet.h"

#include "messages.h"

failure package_sheet::add_picture(const char* path, float left, float top, float width, float height)
{
    std::string png;
    // A file the reader cannot turn into PNG fails as Shapes.AddPicture.
    if (!read_png_(path, &png))
        return {"Shapes.AddPicture", message::picture_not_png};
    return package_.add_png_picture(png, left, top, width, height);
}
