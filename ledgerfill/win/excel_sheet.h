// The sheet the table and the picture write to, over the first worksheet of
// the open workbook and its cell range.
#pragma once

#include "automation.h"
#include "sheet.h"

class excel_sheet : public sheet {
public:
    // Both objects stay owned by the caller and must outlive this sheet.
    excel_sheet(automation& calls, IDispatch* worksheet, IDispatch* cells)
        : calls_(calls), worksheet_(worksheet), cells_(cells)
    {
    }

    failure write_cell_text(int32_t row, int32_t column, const char* text) override;
    failure frame_range(const char* first_cell, const char* last_cell, int16_t weight) override;
    failure range_geometry(const char* first_cell, const char* last_cell, range_box* box) override;
    failure add_picture(const char* path, float left, float top, float width, float height) override;

    // The worksheet's range between two cell references.
    failure range(const char* first_cell, const char* last_cell, com_ptr<IDispatch>* result);
    // Frames a range with BorderAround: line style 1, the weight, colour index 1, colour 0.
    failure border_around(IDispatch* area, const char* first_cell, const char* last_cell, int16_t weight);

private:
    automation& calls_;
    IDispatch* worksheet_;
    IDispatch* cells_;
    com_ptr<IDispatch> last_frame_;  // kept until the next frame takes its place
};
