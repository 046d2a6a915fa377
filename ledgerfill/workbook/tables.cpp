#include "package_parts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Whether two UTF-8 texts are equal but for the case of their ASCII letters,
// as table column names are compared.
bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A column name inside a structured reference: the characters that would
// end or change the reference are escaped with an apostrophe.
std::string in_brackets(const std::string& name)
{
    std::string out = "[";
    for (char c : name) {
        if (c == '[' || c == ']' || c == '#' || c == '\'')
            out += '\'';
        out += c;
    }
    return out + "]";
}

// A column name as the table part stores it: a line break is escaped as in
// cell texts.
std::string stored_name(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += c == '\n' ? std::string("_x000a_") : std::string(1, c);
    return out;
}

// Replaces every `from` in the formula text of `node` by `to`; whether any was.
bool renamed_in(pugi::xml_node node, const std::string& from, const std::string& to)
{
    std::string formula = node.text().get();
    bool any = false;
    for (size_t at = formula.find(from); at != std::string::npos; at = formula.find(from, at + to.size())) {
        formula.replace(at, from.size(), to);
        any = true;
    }
    if (any)
        checked(node.text().set(formula.c_str()));
    return any;
}

bool mentions(const char* formula, const std::string& table_name)
{
    std::string text = formula;
    auto found = std::search(text.begin(), text.end(), table_name.begin(), table_name.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
    return found != text.end();
}

}  // namespace

void workbook_package::parts::find_tables()
{
    if (tables_found)
        return;
    tables_found = true;
    for (pugi::xml_node part : sheet->document.child("worksheet").child("tableParts").children("tablePart")) {
        pugi::xml_attribute id = prefixed_attribute(part, "id");
        std::string name = id ? related(sheet->name, id.value()) : std::string();
        xml_part* table_part = name.empty() ? nullptr : load(name);
        pugi::xml_node root = table_part ? table_part->document.child("table") : pugi::xml_node();
        if (!root)
            continue;  // left as it is
        std::string ref = root.attribute("ref").value();
        size_t colon = ref.find(':');
        cell_position a, b;
        if (colon == std::string::npos || !cell_of_reference(ref.substr(0, colon).c_str(), &a) ||
            !cell_of_reference(ref.substr(colon + 1).c_str(), &b))
            continue;
        tables.push_back({table_part, a.row, a.column, b.row, b.column, root.attribute("headerRowCount").as_uint(1) > 0,
                          root.attribute("totalsRowCount").as_uint(0) > 0});
    }
}

std::string workbook_package::parts::text_in_tables(int32_t row, int32_t column, const std::string& text)
{
    find_tables();
    for (const table& t : tables) {
        if (row < t.top || row > t.bottom || column < t.left || column > t.right)
            continue;
        pugi::xml_node root = t.part->document.child("table");
        pugi::xml_node columns = root.child("tableColumns");
        pugi::xml_node renamed = nth_child(columns, "tableColumn", static_cast<unsigned>(column - t.left));
        if (!renamed)
            return text;
        if (t.totals && row == t.bottom) {
            // A text in the totals row is the column's label in place of its
            // function.
            renamed.remove_attribute("totalsRowFunction");
            renamed.remove_child("totalsRowFormula");
            if (text.empty())
                renamed.remove_attribute("totalsRowLabel");
            else
                set_attribute(renamed, "totalsRowLabel", text.c_str());
            t.part->changed = true;
            return text;
        }
        if (!t.heading || row != t.top)
            return text;

        // The heading names the column: unique within the table, an empty
        // one replaced by a generated name, and the name numbered on when
        // another column has it.
        std::string base = text.empty() ? "Column" + std::to_string(column - t.left + 1) : text;
        auto taken = [&](const std::string& name) {
            for (pugi::xml_node other : columns.children("tableColumn"))
                if (other != renamed && same_name(other.attribute("name").value(), stored_name(name)))
                    return true;
            return false;
        };
        std::string name = base;
        for (int n = 2; taken(name); ++n)
            name = base + std::to_string(n);

        std::string old_name = renamed.attribute("name").value();
        std::string new_name = stored_name(name);
        if (old_name != new_name) {
            set_attribute(renamed, "name", new_name.c_str());
            // The references that name the column: the table's own formulas
            // and the worksheet's formulas that name the table.
            std::string from = in_brackets(old_name), to = in_brackets(new_name);
            for (pugi::xml_node c : columns.children("tableColumn"))
                for (pugi::xml_node f : c.children())
                    if (std::strcmp(f.name(), "calculatedColumnFormula") == 0 ||
                        std::strcmp(f.name(), "totalsRowFormula") == 0)
                        renamed_in(f, from, to);
            std::string table_name = root.attribute("displayName").value();
            for (const auto& r : rows)
                for (pugi::xml_node c : r.second.children("c"))
                    if (pugi::xml_node f = c.child("f"))
                        if (!table_name.empty() && mentions(f.text().get(), table_name))
                            renamed_in(f, from, to);
            t.part->changed = true;
        }
        return name;
    }
    return text;
}
