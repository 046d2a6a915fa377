#include "package_sheet.h"

bool package_sheet::add_picture(const char* path, float left, float top, float width, float height)
{
    std::string png;
    if (!read_png_(path, &png))
        return package_.refuse("Shapes.AddPicture", "图片文件无法转换为 PNG");
    return package_.add_png_picture(png, left, top, width, height);
}
