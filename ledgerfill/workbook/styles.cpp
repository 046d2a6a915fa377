/*
 * Finds or creates the workbook's stylesheet and derives cell formats that add frame sides, so
 * that a range can get a border drawn around it. frame_range makes sure load_styles has set
 * styles, then visits the outline of the range and asks framed_format for each cell's new format
 * index, which it writes into the cell's s attribute. Borders and cell formats are matched by
 * their serialized XML, so an identical entry is reused instead of growing the lists.
 * framed_formats also caches each (format, edges, line) result. format_locked reads the stylesheet
 * without creating it or setting styles.
 */
#include "package_parts.h"

#include <algorithm>
#include <cstring>

namespace {

const char styles_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char styles_content_type[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

}  // namespace

// Sets styles to the part the workbook relates by a type ending in /styles. When there is no such
// relationship, it creates a minimal stylesheet with one font, two fills, one border and one cell
// format, relates it to the workbook and registers its content type. Returns false when a related
// part cannot be loaded or has no styleSheet root.
bool workbook_package::parts::load_styles()
{
    std::string name = related(workbook->name, nullptr, "/styles");
    styles = name.empty() ? nullptr : load(name);
    if (!styles) {
        if (!name.empty())
            return false;  // named but unreadable: leave it alone
        // The usual name is used unless a part of that name already exists unrelated; then
        // free_name gives the first of xl/styles1.xml, xl/styles2.xml and so on that is not
        // present.
        name = exists("xl/styles.xml") ? free_name("xl/styles", ".xml") : "xl/styles.xml";
        styles = create(
            name,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>");
        // The relationship and the content type override are what make the saved package name this
        // part as the workbook's stylesheet.
        relate(workbook->name, styles_type, name);
        content_type_override(name, styles_content_type);
    }
    return styles->document.child("styleSheet");
}

namespace {

// The index of `entry` in the list of `item` elements: the first that prints
// as it does, or else a copy appended (and the list's count set). The index
// is the entry's place in the list, which holds more entries than `known`
// where the template repeats one.
unsigned interned(pugi::xml_node list, const char* item, interned_list& known, pugi::xml_node entry)
{
    // The first call for a list records each existing entry's text with its position. emplace
    // keeps the first index when a text repeats, so a repeated entry maps to its earliest place.
    if (!known.indexed) {
        unsigned id = 0;
        for (pugi::xml_node e : list.children(item))
            known.ids.emplace(serialized(e), id++);
        known.indexed = true;
    }
    std::string text = serialized(entry);
    auto found = known.ids.find(text);
    if (found != known.ids.end())
        return found->second;
    append_copy(list, entry);
    // The count is taken from the list itself, not from known, because repeats make known smaller.
    // With 3 borders present the copy becomes index 3 and count 4.
    unsigned count = count_of(list, item);
    set_attribute(list, "count", count);
    return known.ids.emplace(text, count - 1).first->second;
}

// Weight 1 gives hair, -4138 medium and 4 thick; 2 and any other value give thin.
const char* border_style(int16_t weight)
{
    switch (weight) {
    case 1: return "hair";
    case -4138: return "medium";
    case 4: return "thick";
    default: return "thin";  // 2, and what the application would not take
    }
}

}  // namespace

// Returns the cellXfs index of a format like `format` whose border draws the sides set in `edges`
// (1 left, 2 right, 4 top, 8 bottom) in style `line`, in black. An out-of-range format or borderId
// falls back to the first entry of its list.
unsigned workbook_package::parts::framed_format(unsigned format, unsigned edges, const std::string& line)
{
    auto key = std::make_tuple(format, edges, line);
    auto known = framed_formats.find(key);
    if (known != framed_formats.end())
        return known->second;

    pugi::xml_node sheet_styles = styles->document.child("styleSheet");
    // Passed to child_made with the elements that follow borders in the stylesheet's order, so
    // that a missing borders element is placed ahead of them.
    static const std::initializer_list<const char*> after_borders = {"cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                                                     "tableStyles",  "colors",  "extLst"};
    pugi::xml_node borders = child_made(sheet_styles, "borders", after_borders);
    pugi::xml_node formats =
        child_made(sheet_styles, "cellXfs", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"});
    // An empty list gets one default entry, so that index 0 exists for the fallbacks below. A made
    // xf refers to cell style 0.
    if (!borders.child("border"))
        checked(borders.append_child("border"));
    if (!formats.child("xf"))
        add_attribute(checked(formats.append_child("xf")), "xfId", 0);
    pugi::xml_node old_format = nth_child(formats, "xf", format);
    if (!old_format)
        old_format = formats.child("xf");
    pugi::xml_node old_border = nth_child(borders, "border", old_format.attribute("borderId").as_uint());
    if (!old_border)
        old_border = borders.child("border");

    // The new border is built in a scratch document, then kept only if new.
    pugi::xml_document scratch;
    // The copy keeps the old border's other sides and its diagonal; only the chosen sides are
    // rewritten.
    pugi::xml_node border = append_copy(scratch, old_border);
    static const char* const edge_names[] = {"left", "right", "top", "bottom"};
    // start and end stand for left and right when those names are absent. Top and bottom have no
    // alias.
    static const char* const edge_aliases[] = {"start", "end", nullptr, nullptr};
    for (int e = 0; e < 4; ++e) {
        if (!(edges & (1u << e)))
            continue;
        pugi::xml_node edge = border.child(edge_names[e]);
        if (!edge && edge_aliases[e])
            edge = border.child(edge_aliases[e]);
        if (!edge) {
            // For each side, the names that must come after it, so an inserted side keeps the
            // order left, right, top, bottom, diagonal.
            std::initializer_list<const char*> later[] = {
                {"right", "end", "top", "bottom", "diagonal", "vertical", "horizontal"},
                {"top", "bottom", "diagonal", "vertical", "horizontal"},
                {"bottom", "diagonal", "vertical", "horizontal"},
                {"diagonal", "vertical", "horizontal"}};
            edge = insert_in_order(border, edge_names[e], later[e]);
        }
        // The side's old children and style are dropped first, so it ends with exactly one style
        // attribute and one color child.
        edge.remove_children();
        edge.remove_attribute("style");
        add_attribute(edge, "style", line.c_str());
        add_attribute(checked(edge.append_child("color")), "rgb", "FF000000");
    }
    // Interning against the real list reuses an identical border already there; otherwise the
    // scratch copy is appended to it.
    unsigned border_id = interned(borders, "border", known_borders, border);

    // The format copy keeps its font, fill and number format. borderId is removed before it is
    // added, so the attribute appears only once.
    pugi::xml_node xf = append_copy(scratch, old_format);
    xf.remove_attribute("borderId");
    add_attribute(xf, "borderId", border_id);
    set_attribute(xf, "applyBorder", 1);
    unsigned result = interned(formats, "xf", known_formats, xf);
    styles->changed = true;
    framed_formats.emplace(key, result);
    return result;
}

// Checks both references, the sheet's formatCells protection and the stylesheet, then frames the
// rectangle whatever order the corners come in: C7 to A2 frames rows 2 to 7 and columns A to C.
failure workbook_package::frame_range(const char* first_cell, const char* last_cell, int16_t weight)
{
    auto operation_text = [&] { return range_operation(first_cell, last_cell) + ".BorderAround"; };
    return guarded(operation_text, [&]() -> failure {
        std::string operation = operation_text();
        cell_position a, b;
        if (!parse_cell_reference(first_cell, &a) || !parse_cell_reference(last_cell, &b))
            return fail(operation, message::bad_cell_reference);
        parts& p = *parts_;
        if (p.protects("formatCells", true))
            return fail(operation, message::formats_protected);
        if (!p.styles && !p.load_styles())
            return fail(operation, p.load_failure(message::styles_unreadable));
        int32_t top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
        int32_t left = std::min(a.column, b.column), right = std::max(a.column, b.column);
        std::string line = border_style(weight);
        // Each cell gets the sides of the range it lies on. A one-cell range gives all four bits,
        // 15; the top-left corner of a larger range gives left and top, 5.
        auto frame_cell = [&](int32_t row, int32_t column) {
            unsigned edges = (column == left ? 1u : 0u) | (column == right ? 2u : 0u) | (row == top ? 4u : 0u) |
                             (row == bottom ? 8u : 0u);
            pugi::xml_node c = p.cell(row, column);
            unsigned format = p.framed_format(c.attribute("s").as_uint(), edges, line);
            // A cell without s has format 0. The new attribute is placed right after r.
            if (!c.attribute("s"))
                checked(c.insert_attribute_after("s", c.attribute("r")));
            checked(c.attribute("s").set_value(format));
        };
        // Only the outline is visited: every cell of the top and bottom rows, and the two end
        // columns of the rows between. A one-column range visits each middle cell once.
        for (int32_t row = top; row <= bottom; ++row) {
            if (row == top || row == bottom) {
                for (int32_t column = left; column <= right; ++column)
                    frame_cell(row, column);
            } else {
                frame_cell(row, left);
                if (right != left)
                    frame_cell(row, right);
            }
        }
        p.sheet->changed = true;
        return failure{};
    });
}

// Whether cells of the given format are locked. A workbook with no readable stylesheet counts as
// locked, and an out-of-range format falls back to the first xf.
bool workbook_package::parts::format_locked(unsigned format)
{
    xml_part* part = styles;
    if (!part) {
        std::string name = related(workbook->name, nullptr, "/styles");
        part = name.empty() ? nullptr : load(name);
    }
    if (!part)
        return true;
    pugi::xml_node sheet_styles = part->document.child("styleSheet");
    pugi::xml_node formats = sheet_styles.child("cellXfs");
    pugi::xml_node xf = nth_child(formats, "xf", format);
    if (!xf)
        xf = formats.child("xf");
    // A cell format that does not apply its own protection takes its cell
    // style's.
    pugi::xml_node protection = xf.child("protection");
    // A missing protection element, or applyProtection set false, sends the lookup to the cell
    // style named by xfId. A missing locked attribute means locked.
    if (!protection || !xf.attribute("applyProtection").as_bool(true))
        protection =
            nth_child(sheet_styles.child("cellStyleXfs"), "xf", xf.attribute("xfId").as_uint()).child("protection");
    return protection.attribute("locked").as_bool(true);
}
