/*
 * Implements the sheet operations over an Excel worksheet through the `calls_` automation helper:
 * each method builds an argument list, resolves a property or method by dispatch id on the
 * worksheet, the cells object or a range, and returns the first failure it meets. Text arguments
 * come in as ANSI strings and are converted to wide strings before they are wrapped. frame_range
 * and range_geometry both go through range, and frame_range then hands the range to border_around.
 * The worksheet and cells pointers are only borrowed. The last framed range is kept in
 * last_frame_.
 */
#include "excel_sheet.h"

#include "win/text.h"

failure excel_sheet::write_cell_text(int32_t row, int32_t column, const char* text)
{
    // Cells.Item takes the row and then the column, both as 4-byte integers, so the cell is looked
    // up on the cells object given to the constructor and not on the worksheet.
    argument_list position;
    position.push_back(unique_variant::i4(row));
    position.push_back(unique_variant::i4(column));
    com_ptr<IDispatch> cell;
    if (failure failed = calls_.get_object(cells_, member::item, DISPATCH_PROPERTYGET,
                                           operation_name::cell(row, column), std::move(position), &cell))
        return failed;
    // The text is set through Value2 as a wide string. The cell's object is released when `cell`
    // leaves scope after the put.
    return calls_.put(cell.get(), member::value2, operation_name::cell(row, column, L"Value2"),
                      unique_variant::text(ansi_to_wide(text)));
}

failure excel_sheet::range(const char* first_cell, const char* last_cell, com_ptr<IDispatch>* result)
{
    argument_list corners;
    corners.push_back(unique_variant::text(ansi_to_wide(first_cell)));
    corners.push_back(unique_variant::text(ansi_to_wide(last_cell)));
    // Both corners go in as reference text, so a call with A1 and D9 names the whole rectangle
    // between them.
    return calls_.get_object(worksheet_, member::range, DISPATCH_PROPERTYGET,
                             operation_name::range(first_cell, last_cell), std::move(corners), result);
}

failure excel_sheet::frame_range(const char* first_cell, const char* last_cell, int16_t weight)
{
    com_ptr<IDispatch> framed;
    if (failure failed = range(first_cell, last_cell, &framed))
        return failed;
    // The range is moved into last_frame_ before BorderAround runs, so it stays held until the
    // next frame_range replaces it, even when the border call fails.
    last_frame_ = std::move(framed);
    return border_around(last_frame_.get(), first_cell, last_cell, weight);
}

failure excel_sheet::border_around(IDispatch* area, const char* first_cell, const char* last_cell, int16_t weight)
{
    argument_list line;
    line.push_back(unique_variant::i2(1));       // LineStyle: continuous
    line.push_back(unique_variant::i4(weight));  // Weight
    line.push_back(unique_variant::i4(1));       // ColorIndex
    line.push_back(unique_variant::ui4(0));      // Color
    return calls_.call(area, member::border_around, operation_name::range(first_cell, last_cell, L"BorderAround"),
                       std::move(line));
}

failure excel_sheet::range_geometry(const char* first_cell, const char* last_cell, range_box* box)
{
    com_ptr<IDispatch> area;
    if (failure failed = range(first_cell, last_cell, &area))
        return failed;
    auto name = [&](const wchar_t* member) { return operation_name::range(first_cell, last_cell, member); };
    // The table ties each property's dispatch id and its name for failure messages to the box
    // field it fills, so a single loop reads all four values.
    const struct {
        DISPID id;
        const wchar_t* member;
        double* value;
    } sides[] = {{member::height, L"Height", &box->height},
                 {member::width, L"Width", &box->width},
                 {member::left, L"Left", &box->left},
                 {member::top, L"Top", &box->top}};
    // Properties are read in the order Height, Width, Left, Top. On the first failure the loop
    // returns it, and the fields already read stay written into box.
    for (const auto& side : sides)
        if (failure failed = calls_.get_double(area.get(), side.id, name(side.member), side.value))
            return failed;
    return {};
}

failure excel_sheet::add_picture(const char* path, float left, float top, float width, float height)
{
    com_ptr<IDispatch> shapes;
    // Shapes is read as a property with no arguments. "Shapes" only labels the operation in a
    // failure.
    if (failure failed = calls_.get_object(worksheet_, member::shapes, DISPATCH_PROPERTYGET, L"Shapes", {}, &shapes))
        return failed;
    argument_list picture;
    picture.push_back(unique_variant::text(ansi_to_wide(path)));
    picture.push_back(unique_variant::i4(0));  // LinkToFile: no
    picture.push_back(unique_variant::i4(1));  // SaveWithDocument: embedded
    picture.push_back(unique_variant::r4(left));
    picture.push_back(unique_variant::r4(top));
    picture.push_back(unique_variant::r4(width));
    picture.push_back(unique_variant::r4(height));
    // The shape it returns is not used and is released at once.
    return calls_.call(shapes.get(), member::add_picture, L"Shapes.AddPicture", std::move(picture));
}
