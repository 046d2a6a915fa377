/*
 * Works out where a range of cells sits on the first worksheet, in points from the sheet's top
 * left corner. prepare_geometry runs once per package and caches the default font's digit width,
 * the default row height and column width, and the pixel width of each `col` span. column_width
 * and row_height answer for one column or row from that cache and the indexed rows. columns_left
 * and rows_top add them up, and range_geometry turns two cell references into a box.
 */
#include "package_parts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double points_per_pixel = 0.75;  // 96 pixels to the inch

// the digit advance of the common faces as a share of their em.
int max_digit_width(const std::string& face, double size)
{
    static const std::pair<const char*, double> digit_share[] = {
        {"Calibri", 0.507},       {"Arial", 0.556},          {"Liberation Sans", 0.556}, {"Helvetica", 0.556},
        {"Times New Roman", 0.5}, {"Liberation Serif", 0.5}, {"Cambria", 0.556},         {"Verdana", 0.636},
        {"Tahoma", 0.546},        {"Segoe UI", 0.559},       {"DejaVu Sans", 0.636},     {"Aptos Narrow", 0.52},
    };
    double share = 0.5;  // the CJK faces (宋体, 等线, 微软雅黑) have half-width digits
    // The last matching entry wins, and a face not in the table keeps the share of 0.5.
    for (const auto& known : digit_share)
        if (face == known.first)
            share = known.second;
    // Points times 96/72 gives the em in pixels. For example, size 11 with share 0.5 gives 11 *
    // 1.333 * 0.5 = 7.33, which rounds to 7.
    int width = static_cast<int>(std::lround(size * 96.0 / 72.0 * share));
    return std::max(width, 1);
}

}  // namespace

void workbook_package::parts::prepare_geometry()
{
    if (geometry_ready)
        return;
    // The flag is set before the work, so later calls return at once whatever this call finds.
    geometry_ready = true;
    // An already loaded styles part is used first. Otherwise the workbook's relationship whose
    // type ends in "/styles" names the part to load, and with neither the defaults below stand.
    std::string name = related(workbook->name, nullptr, "/styles");
    xml_part* style_part = styles ? styles : (name.empty() ? nullptr : load(name));
    std::string face = "Calibri";
    double size = 11;
    if (style_part) {
        // The first font of the style sheet is the one whose digits size the columns.
        pugi::xml_node font = style_part->document.child("styleSheet").child("fonts").child("font");
        if (font.child("name"))
            face = font.child("name").attribute("val").value();
        size = font.child("sz").attribute("val").as_double(size);
    }
    // A size outside (0, 410) is treated as 11.
    digit_width = max_digit_width(face, size > 0 && size < 410 ? size : 11);

    pugi::xml_node worksheet = sheet->document.child("worksheet");
    pugi::xml_node format = worksheet.child("sheetFormatPr");
    default_row_height = format.attribute("defaultRowHeight").as_double(15);
    auto width_pixels = [this](double width) {
        // For example, width 8.43 with digit width 7: trunc(128/7) = 18, then (2158.08 + 18) / 256
        // * 7 = 59.5, which truncates to 59 pixels.
        return static_cast<int>(std::trunc((256 * width + std::trunc(128.0 / digit_width)) / 256 * digit_width));
    };
    if (pugi::xml_attribute width = format.attribute("defaultColWidth")) {
        default_column_pixels = width_pixels(width.as_double());
    } else {
        // The base width in digits, its padding, rounded up to 8 pixels.
        int pixels = static_cast<int>(format.attribute("baseColWidth").as_double(8) * digit_width + 5);
        // For example, base 8 with digit width 7 gives 8 * 7 + 5 = 61, and rounding up to a
        // multiple of 8 gives 64.
        default_column_pixels = (pixels + 7) / 8 * 8;
    }
    for (pugi::xml_node col : worksheet.child("cols").children("col")) {
        column_span span{col.attribute("min").as_int(), col.attribute("max").as_int(), 0};
        // Spans with a min below 1 or a max below their min are dropped. A span lying wholly past
        // sheet_columns is kept, but after clamping it covers no column.
        if (span.min < 1 || span.max < span.min)
            continue;
        span.max = std::min(span.max, sheet_columns);
        bool hidden = col.attribute("hidden").as_bool();
        // A hidden column is 0 pixels wide whatever its width says. A column without a width takes
        // the default column width.
        span.pixels = hidden                   ? 0
                      : col.attribute("width") ? width_pixels(col.attribute("width").as_double())
                                               : default_column_pixels;
        column_spans.push_back(span);
    }
}

double workbook_package::parts::column_width(int32_t column) const
{
    // The first span holding the column wins, in the order the `col` elements were read.
    for (const column_span& span : column_spans)
        if (column >= span.min && column <= span.max)
            return span.pixels * points_per_pixel;
    return default_column_pixels * points_per_pixel;
}

double workbook_package::parts::row_height(int32_t row) const
{
    // Rows that have no stored element have the default height.
    auto found = rows.find(row);
    if (found == rows.end())
        return default_row_height;
    if (found->second.attribute("hidden").as_bool())
        return 0;
    return found->second.attribute("ht").as_double(default_row_height);
}

double workbook_package::parts::columns_left(int32_t column) const
{
    double left = 0;
    // This walks each column from 1, so its cost grows with the column number.
    for (int32_t c = 1; c < column; ++c)
        left += column_width(c);
    return left;
}

double workbook_package::parts::rows_top(int32_t row) const
{
    // Every row above is first counted at the default height, and each stored row above is then
    // corrected by its difference. For example, row 5 with default 15 and row 2 at 30 gives 4 * 15
    // + 15 = 75.
    double top = (row - 1) * default_row_height;
    for (auto it = rows.begin(); it != rows.end() && it->first < row; ++it)
        top += row_height(it->first) - default_row_height;
    return top;
}

failure workbook_package::range_geometry(const char* first_cell, const char* last_cell, range_box* box)
{
    auto operation_text = [&] { return range_operation(first_cell, last_cell); };
    // guarded turns a shortage of memory inside the body into an out_of_memory failure named by
    // the range.
    return guarded(operation_text, [&]() -> failure {
        cell_position a, b;
        if (!parse_cell_reference(first_cell, &a) || !parse_cell_reference(last_cell, &b))
            return fail(operation_text(), message::bad_cell_reference);
        parts& p = *parts_;
        p.prepare_geometry();
        // The corners are sorted, so "C5","A1" gives the same box as "A1","C5".
        int32_t top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
        int32_t left = std::min(a.column, b.column), right = std::max(a.column, b.column);
        box->left = p.columns_left(left);
        box->top = p.rows_top(top);
        // Measuring to the column after the last one takes the last column in. For example, A to B
        // gives columns_left(3) - columns_left(1), the width of both columns.
        box->width = p.columns_left(right + 1) - box->left;
        box->height = p.rows_top(bottom + 1) - box->top;
        return failure{};
    });
}
