// The sheet interface over a workbook package: what the table run and the
// picture placement write through when the file itself is filled.
#pragma once

#include "sheet.h"
#include "workbook_package.h"

#include <functional>
#include <string>

class package_sheet : public sheet {
public:
    // How the platform turns a caller's text into UTF-8, and a picture file
    // into PNG bytes (false when it cannot).
    using text_converter = std::function<std::string(const char* text)>;
    using png_reader = std::function<bool(const char* path, std::string* png)>;

    package_sheet(workbook_package& package, text_converter to_utf8, png_reader read_png)
        : package_(package), to_utf8_(std::move(to_utf8)), read_png_(std::move(read_png))
    {
    }

    failure write_cell_text(int32_t row, int32_t column, const char* text) override
    {
        return package_.write_cell_text(row, column, to_utf8_(text));
    }
    failure frame_range(const char* first_cell, const char* last_cell, int16_t weight) override
    {
        return package_.frame_range(first_cell, last_cell, weight);
    }
    failure range_geometry(const char* first_cell, const char* last_cell, range_box* box) override
    {
        return package_.range_geometry(first_cell, last_cell, box);
    }
    failure add_picture(const char* path, float left, float top, float width, float height) override;

private:
    workbook_package& package_;
    text_converter to_utf8_;
    png_reader read_png_;
};
