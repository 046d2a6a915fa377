#include "package_sheet.h"

#include "messages.h"

bool package_sheet::add_picture(const char* path, float left, float top, float width, float height)
{
    std::string png;
    if (!read_png_(path, &png))
        return package_.refuse("Shapes.AddPicture", message::picture_not_png);
    return package_.add_png_picture(png, left, top, width, height);
}
