#include "package_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// underscores that would read as such an escape, become _xHHHH_.
std::string stored_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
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
        int32_t number = row.attribute("r").as_int(last_row + 1);
        if (number <= last_row || number > sheet_rows)
            return false;  // rows out of order: not a sheet the application wrote
        if (!row.attribute("r"))
            add_attribute(row, "r", number);
        rows.emplace(number, row);
        last_row = number;
        int32_t last_column = 0;
        for (pugi::xml_node c : row.children("c")) {
            cell_position at{number, last_column + 1};
            if (pugi::xml_attribute r = c.attribute("r")) {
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
    auto found = rows.lower_bound(row);
    pugi::xml_node row_node;
    if (found != rows.end() && found->first == row) {
        row_node = found->second;
    } else {
        row_node = checked(found == rows.end() ? sheet_data.append_child("row")
                                               : sheet_data.insert_child_before("row", found->second));
        add_attribute(row_node, "r", row);
        rows.emplace_hint(found, row, row_node);
    }
    row_node.remove_attribute("spans");  // a hint; the written cells may widen it
    // Tables are written left to right: look from the end.
    pugi::xml_node after;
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
        c = checked(ext ? row_node.insert_child_before("c", ext) : row_node.append_child("c"));
    }
    add_attribute(c, "r", reference_text(row, column).c_str());
    if (min_row == 0 || row < min_row)
        min_row = row;
    max_row = std::max(max_row, row);
    if (min_column == 0 || column < min_column)
        min_column = column;
    max_column = std::max(max_column, column);
    return c;
}

// A shared formula whose master cell gets a text: the cells that shared it
// keep their last values as constants, as the formula text cannot be moved
// to another cell without rewriting its references.
void workbook_package::parts::replace_shared_formula(pugi::xml_node master)
{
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
        if (row < 1 || row > sheet_rows || column < 1 || column > sheet_columns)
            return fail("Cells.Item(" + std::to_string(row) + ", " + std::to_string(column) + ")",
                        message::cell_beyond_sheet);
        parts& p = *parts_;
        pugi::xml_node c = p.cell(row, column);
        if (pugi::xml_node f = c.child("f")) {
            p.formula_replaced = true;
            if (std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref"))
                p.replace_shared_formula(f);
        }
        while (pugi::xml_node old = c.find_child([](pugi::xml_node n) {
            return std::strcmp(n.name(), "f") == 0 || std::strcmp(n.name(), "v") == 0 ||
                   std::strcmp(n.name(), "is") == 0;
        }))
            c.remove_child(old);
        c.remove_attribute("t");
        c.remove_attribute("cm");
        c.remove_attribute("vm");
        p.sheet->changed = true;
        if (text.empty())
            return failure{};
        add_attribute(c, "t", "inlineStr");
        pugi::xml_node is = checked(c.prepend_child("is"));
        pugi::xml_node t = checked(is.append_child("t"));
        if (text.front() == ' ' || text.back() == ' ' || text.find_first_of("\n\t") != std::string::npos)
            add_attribute(t, "xml:space", "preserve");
        checked(t.text().set(stored_text(text).c_str()));
        return failure{};
    });
}

void workbook_package::parts::update_dimension()
{
    pugi::xml_node dimension = sheet->document.child("worksheet").child("dimension");
    if (!dimension || min_row == 0)
        return;
    std::string ref = dimension.attribute("ref").value();
    size_t colon = ref.find(':');
    cell_position a, b;
    if (cell_of_reference(ref.substr(0, colon).c_str(), &a)) {
        if (colon == std::string::npos || !cell_of_reference(ref.substr(colon + 1).c_str(), &b))
            b = a;
        min_row = std::min(min_row, a.row);
        min_column = std::min(min_column, a.column);
        max_row = std::max(max_row, b.row);
        max_column = std::max(max_column, b.column);
    }
    std::string updated = reference_text(min_row, min_column);
    if (max_row != min_row || max_column != min_column)
        updated += ":" + reference_text(max_row, max_column);
    set_attribute(dimension, "ref", updated.c_str());
}
