/*
 * Edits one worksheet's XML in place so cell text can be written while rows and cells stay in the
 * ascending order the sheet format expects. index_sheet() must run first. It checks that order,
 * fills in missing r references, and records each row node in rows, which cell(), write_refused()
 * and replace_shared_formula() rely on. write_cell_text() checks bounds and protection, then finds
 * or inserts the cell through cell(). It strips the old value and formula and writes an inline
 * string. cell() widens a box of created rows and columns, which update_dimension() later merges
 * into the dimension element.
 */
#include "package_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// underscores that would read as such an escape, become _xHHHH_.
std::string stored_text(const std::string& text)
{
    // Each control character other than tab and newline becomes _x, four uppercase hex digits and
    // _, so a carriage return is stored as _x000D_. An underscore that starts an _xHHHH_ pattern
    // becomes _x005F_, so "_x0041_" is stored as "_x005F_x0041_".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The pattern needs six characters after i. The test i + 6 < size keeps text[i + 6] in
        // range, so a pattern cut short by the end of the text is copied as is.
        bool escape_like = c == '_' && i + 6 < text.size() + 0 && text[i + 1] == 'x' && text[i + 6] == '_' &&
                           std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 6,
                                       [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; });
        if ((c < 0x20 && c != '\t' && c != '\n') || escape_like) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "_x%04X_", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int32_t column_of_cell(pugi::xml_node c)
{
    // Relies on every cell having r, which index_sheet() and cell() ensure.
    const char* r = c.attribute("r").value();
    return column_number(r);
}

}  // namespace

bool workbook_package::parts::index_sheet()
{
    pugi::xml_node worksheet = sheet->document.child("worksheet");
    sheet_data = worksheet.child("sheetData");
    if (!sheet_data)
        return false;
    int32_t last_row = 0;
    for (pugi::xml_node row : sheet_data.children("row")) {
        // A row without r takes the number after the previous row. Because number <= last_row is
        // rejected, the first row must be at least 1 and every later one strictly higher.
        int32_t number = row.attribute("r").as_int(last_row + 1);
        if (number <= last_row || number > sheet_rows)
            return false;  // rows out of order: not a sheet the application wrote
        // The inferred number is written so the row keeps it when rows are later inserted before
        // it.
        if (!row.attribute("r"))
            add_attribute(row, "r", number);
        rows.emplace(number, row);
        last_row = number;
        int32_t last_column = 0;
        for (pugi::xml_node c : row.children("c")) {
            // A cell without r sits just right of the previous one: after C3 it is D3.
            cell_position at{number, last_column + 1};
            if (pugi::xml_attribute r = c.attribute("r")) {
                // An explicit reference must be on this row and strictly right of the previous
                // cell.
                if (!cell_of_reference(r.value(), &at) || at.row != number || at.column <= last_column)
                    return false;
            } else {
                if (at.column > sheet_columns)
                    return false;
                add_attribute(c, "r", reference_text(number, at.column).c_str());
            }
            last_column = at.column;
        }
    }
    return true;
}

pugi::xml_node workbook_package::parts::cell(int32_t row, int32_t column)
{
    // lower_bound yields either the row itself or the first higher row; a new row is inserted
    // before that one to keep sheetData ascending.
    auto found = rows.lower_bound(row);
    pugi::xml_node row_node;
    if (found != rows.end() && found->first == row) {
        row_node = found->second;
    } else {
        row_node = checked(found == rows.end() ? sheet_data.append_child("row")
                                               : sheet_data.insert_child_before("row", found->second));
        add_attribute(row_node, "r", row);
        // found is still the following row, so it is a correct hint for the map.
        rows.emplace_hint(found, row, row_node);
    }
    row_node.remove_attribute("spans");  // a hint; the written cells may widen it
    // Tables are written left to right: look from the end.
    pugi::xml_node after;
    // Example: for a row holding A, C and D and column 2, the scan sets after to D and then C, and
    // stops at A, so the new cell goes before C.
    for (pugi::xml_node c = row_node.last_child(); c; c = c.previous_sibling()) {
        if (std::strcmp(c.name(), "c") != 0)
            continue;
        int32_t at = column_of_cell(c);
        if (at == column)
            return c;
        if (at < column)
            break;
        after = c;
    }
    pugi::xml_node c;
    if (after) {
        c = checked(row_node.insert_child_before("c", after));
    } else {
        pugi::xml_node ext = row_node.child("extLst");
        // A new last cell goes before extLst, which must remain the row's final child.
        c = checked(ext ? row_node.insert_child_before("c", ext) : row_node.append_child("c"));
    }
    add_attribute(c, "r", reference_text(row, column).c_str());
    // The new cell takes the style it would already show while empty.
    if (unsigned format = new_cell_format(row_node, column))
        add_attribute(c, "s", format);
    // min_row 0 means no cell has been created yet. Found cells return above, so the box covers
    // only created cells.
    if (min_row == 0 || row < min_row)
        min_row = row;
    max_row = std::max(max_row, row);
    if (min_column == 0 || column < min_column)
        min_column = column;
    max_column = std::max(max_column, column);
    return c;
}

// For a cell not yet stored, the style is the row's s when the row has customFormat. Otherwise it
// is the style of the first col whose min..max covers the column, else 0. With the null row
// write_refused() passes for a missing row, the row test reads false and only the columns decide.
unsigned workbook_package::parts::new_cell_format(pugi::xml_node row, int32_t column) const
{
    if (row.attribute("customFormat").as_bool())
        return row.attribute("s").as_uint();
    for (pugi::xml_node col : sheet->document.child("worksheet").child("cols").children("col"))
        if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int())
            return col.attribute("style").as_uint();
    return 0;
}

namespace {

// Whether the cell is in one of the ranges ("A1 C1:C3") of a space-separated
// list.
bool in_ranges(const char* ranges, int32_t row, int32_t column)
{
    // Each space-separated entry is a cell or a pair. A pair whose second half fails to parse
    // counts as one cell, and an entry whose first half fails is skipped. Corners are ordered with
    // min/max, so C3:A1 covers the same cells as A1:C3.
    std::string list = ranges;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        std::string range = list.substr(at, end - at);
        size_t colon = range.find(':');
        cell_position a, b;
        if (parse_cell_reference(range.substr(0, colon).c_str(), &a)) {
            if (colon == std::string::npos || !parse_cell_reference(range.substr(colon + 1).c_str(), &b))
                b = a;
            if (row >= std::min(a.row, b.row) && row <= std::max(a.row, b.row) &&
                column >= std::min(a.column, b.column) && column <= std::max(a.column, b.column))
                return true;
        }
        // end + 1 steps past the space; after the last entry it passes size and ends the loop.
        at = end + 1;
    }
    return false;
}

}  // namespace

// True only when sheetProtection has sheet set and the named flag is true, or absent while
// by_default is true.
bool workbook_package::parts::protects(const char* what, bool by_default) const
{
    pugi::xml_node protection = sheet->document.child("worksheet").child("sheetProtection");
    return protection.attribute("sheet").as_bool() && protection.attribute(what).as_bool(by_default);
}

// A cell is refused only on a protected sheet, outside every open protectedRange, when
// format_locked() holds for its style. That is the stored cell's s, or for a cell not stored the
// style cell() would give it.
bool workbook_package::parts::write_refused(int32_t row, int32_t column)
{
    pugi::xml_node worksheet = sheet->document.child("worksheet");
    if (!protects("sheet", false))
        return false;
    // A range anyone may edit has no password and no list of users.
    for (pugi::xml_node range : worksheet.child("protectedRanges").children("protectedRange"))
        if (!range.attribute("password") && !range.attribute("hashValue") && !range.attribute("securityDescriptor") &&
            !range.child("securityDescriptor") && in_ranges(range.attribute("sqref").value(), row, column))
            return false;
    unsigned format = 0;
    auto found = rows.find(row);
    if (found == rows.end()) {
        format = new_cell_format(pugi::xml_node(), column);
    } else {
        pugi::xml_node stored = found->second.find_child(
            [&](pugi::xml_node c) { return std::strcmp(c.name(), "c") == 0 && column_of_cell(c) == column; });
        format = stored ? stored.attribute("s").as_uint() : new_cell_format(found->second, column);
    }
    return format_locked(format);
}

// A shared formula whose master cell gets a text: the cells that shared it
// keep their last values as constants, as the formula text cannot be moved
// to another cell without rewriting its references.
void workbook_package::parts::replace_shared_formula(pugi::xml_node master)
{
    // master is the f element, so master.parent() is the cell being overwritten. Every other
    // shared f with the same si is removed, leaving that cell's v in place.
    std::string si = master.attribute("si").value();
    for (const auto& row : rows)
        for (pugi::xml_node c : row.second.children("c")) {
            pugi::xml_node f = c.child("f");
            if (f && c != master.parent() && std::strcmp(f.attribute("t").value(), "shared") == 0 &&
                si == f.attribute("si").value())
                c.remove_child(f);
        }
}

failure workbook_package::write_cell_text(int32_t row, int32_t column, const std::string& text)
{
    auto operation_text = [&] { return "Cells.Item(" + std::to_string(row) + ", " + std::to_string(column) + ")"; };
    return guarded(operation_text, [&]() -> failure {
        // Rejected before any node is created, so an out-of-range write leaves the sheet
        // untouched.
        if (row < 1 || row > sheet_rows || column < 1 || column > sheet_columns)
            return fail(operation_text(), message::cell_beyond_sheet);
        parts& p = *parts_;
        if (p.write_refused(row, column))
            return fail(operation_text(), message::cell_locked(reference_text(row, column)));
        std::string written = p.text_in_tables(row, column, text);
        pugi::xml_node c = p.cell(row, column);
        // Checked before the loop below deletes f. Only an f with ref is a shared master; any
        // other formula is simply dropped.
        if (pugi::xml_node f = c.child("f")) {
            p.formula_replaced = true;
            if (std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref"))
                p.replace_shared_formula(f);
        }
        // One find per pass, so repeated f, v or is children are all removed.
        while (pugi::xml_node old = c.find_child([](pugi::xml_node n) {
            return std::strcmp(n.name(), "f") == 0 || std::strcmp(n.name(), "v") == 0 ||
                   std::strcmp(n.name(), "is") == 0;
        }))
            c.remove_child(old);
        // t, cm and vm describe the old value and go with it, while r and s stay.
        c.remove_attribute("t");
        c.remove_attribute("cm");
        c.remove_attribute("vm");
        p.sheet->changed = true;
        // An empty text still leaves the cell node, empty but keeping its style.
        if (written.empty())
            return failure{};
        add_attribute(c, "t", "inlineStr");
        pugi::xml_node is = checked(c.prepend_child("is"));
        pugi::xml_node t = checked(is.append_child("t"));
        // xml:space="preserve" keeps leading or trailing spaces, newlines and tabs from being
        // trimmed or normalised.
        if (written.front() == ' ' || written.back() == ' ' || written.find_first_of("\n\t") != std::string::npos)
            add_attribute(t, "xml:space", "preserve");
        checked(t.text().set(stored_text(written).c_str()));
        return failure{};
    });
}

// The box of created cells is merged with the existing ref. For A1:D10 and a new cell at row 12,
// column 2, the result spans rows 1 to 12 and columns 1 to 4.
void workbook_package::parts::update_dimension()
{
    pugi::xml_node dimension = sheet->document.child("worksheet").child("dimension");
    // min_row 0 means no cell was created, so ref keeps its value.
    if (!dimension || min_row == 0)
        return;
    std::string ref = dimension.attribute("ref").value();
    size_t colon = ref.find(':');
    cell_position a, b;
    if (cell_of_reference(ref.substr(0, colon).c_str(), &a)) {
        // A ref whose first half fails to parse is dropped, and the created cells' box alone is
        // written.
        if (colon == std::string::npos || !cell_of_reference(ref.substr(colon + 1).c_str(), &b))
            b = a;
        min_row = std::min(min_row, a.row);
        min_column = std::min(min_column, a.column);
        max_row = std::max(max_row, b.row);
        max_column = std::max(max_column, b.column);
    }
    std::string updated = reference_text(min_row, min_column);
    // A box of one cell is written without a colon.
    if (max_row != min_row || max_column != min_column)
        updated += ":" + reference_text(max_row, max_column);
    set_attribute(dimension, "ref", updated.c_str());
}
