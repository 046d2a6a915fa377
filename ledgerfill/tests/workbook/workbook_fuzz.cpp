// Any bytes as a workbook: the package editor either refuses them or fills
// and saves them, never reading out of bounds or crashing. The first byte
// chooses what the rest is: 0 a whole package; 1 to 5 one part of a small
// package (content types, package relationships, workbook, its
// relationships, the worksheet), so that the XML behind the zip is reached.
#include "small_package.h"
#include "workbook_package.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    if (data[0] % 6 == 0) {
        bytes = rest;
    } else {
        static const char* const names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                            "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"};
        small_package::part_map parts = small_package::minimal();
        parts[names[data[0] % 6 - 1]] = rest;
        bytes = small_package::zipped(parts);
    }
    workbook_package package;
    if (package.open(bytes))
        return 0;
    range_box box;
    package.write_cell_text(3, 2, "text");
    package.write_cell_text(1, 1, "");
    package.frame_range("B3", "C4", 2);
    package.range_geometry("A1", "C4", &box);
    package.add_png_picture(std::string("\x89PNG", 4), 10, 10, 20, 20);
    std::string saved;
    package.save(&saved);
    return 0;
}
