/*
 * Adds a PNG picture to the package's worksheet as a DrawingML two-cell anchor. The method finds
 * the sheet's drawing part through its relationship, or creates and links a new one, then stores
 * the PNG as a new media part related to that drawing. It takes a shape id one above the highest
 * in the drawing, and turns point positions into column and row anchors using the sheet's column
 * widths and row heights. Positions and sizes are written in EMU, and the touched parts are marked
 * changed so saving writes them.
 */
#include "package_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char drawing_ns[] = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char drawingml_ns[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char drawing_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char image_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char drawing_content_type[] = "application/vnd.openxmlformats-officedocument.drawing+xml";

// 12700 EMU make one point: 914400 per inch divided by 72 points per inch.
constexpr long long emu_per_point = 12700;

// Where a length from the sheet's edge falls: the 0-based index of the
// column (or row) and the offset into it in EMU.
template <typename Size>
std::pair<int32_t, long long> anchor_of(double at, int32_t limit, Size size_of)
{
    double start = 0;
    int32_t index = 1;
    // With columns 48 points wide and at = 100, the sum reaches 96 after two columns and 144 would
    // pass 100. The loop stops at index 3, and the result is {2, 4 * 12700 = 50800}.
    for (; index < limit; ++index) {
        double size = size_of(index);
        if (start + size > at)
            break;
        start += size;
    }
    // When at lies beyond the first limit - 1 sizes, index ends at limit and the last index
    // carries all the remaining offset.
    return {index - 1, std::llround((at - start) * emu_per_point)};
}

}  // namespace

failure workbook_package::add_png_picture(const std::string& png, double left, double top, double width, double height)
{
    auto operation_text = [] { return std::string("Shapes.AddPicture"); };
    return guarded(operation_text, [&]() -> failure {
        const char* operation = "Shapes.AddPicture";
        parts& p = *parts_;
        // Writing the checks as negated comparisons means NaN sizes and positions are refused as
        // well.
        if (png.empty() || !(width > 0) || !(height > 0) || !(left >= 0) || !(top >= 0))
            return fail(operation, message::picture_without_room);
        if (p.protects("objects", false))
            return fail(operation, message::objects_protected);
        // prepare_geometry runs before any column_width or row_height call below.
        p.prepare_geometry();

        // The sheet's drawing, or a new one.
        pugi::xml_node worksheet = p.sheet->document.child("worksheet");
        std::string drawing_name;
        if (pugi::xml_node drawing = worksheet.child("drawing"))
            if (pugi::xml_attribute id = prefixed_attribute(drawing, "id"))
                drawing_name = p.related(p.sheet->name, id.value());
        xml_part* drawing = nullptr;
        if (!drawing_name.empty()) {
            drawing = p.load(drawing_name);
            if (!drawing)
                return fail(operation, p.load_failure(message::drawing_unreadable));
            if (!drawing->document.document_element())
                return fail(operation, message::drawing_unreadable);
        } else {
            // A drawing element whose relationship does not resolve is refused as unreadable
            // rather than given a second drawing element.
            if (worksheet.child("drawing"))
                return fail(operation, message::drawing_unreadable);
            drawing_name = p.free_name("xl/drawings/drawing", ".xml");
            drawing =
                p.create(drawing_name,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\""
                         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
            std::string id = p.relate(p.sheet->name, drawing_type, drawing_name);
            bool has_r = false;
            for (pugi::xml_attribute a : worksheet.attributes())
                has_r =
                    has_r || (std::strcmp(a.name(), "xmlns:r") == 0 && std::strcmp(a.value(), relationships_ns) == 0);
            if (!has_r)
                add_attribute(worksheet, "xmlns:r", relationships_ns);  // a different r: would be a rare template
            // The listed names are the worksheet children the schema orders after drawing, so the
            // new element is placed ahead of whichever of them is present.
            pugi::xml_node element =
                insert_in_order(worksheet, "drawing",
                                {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                 "webPublishItems", "tableParts", "extLst"});
            add_attribute(element, "r:id", id.c_str());
            p.content_type_override(drawing_name, drawing_content_type);
            p.sheet->changed = true;
        }

        std::string media_name = p.free_name("xl/media/image", ".png");
        // The PNG bytes are stored under a fresh name, and the png default content type is
        // registered for them.
        p.media.emplace(media_name, png);
        p.content_type_default("png", "image/png");
        std::string image_id = p.relate(drawing_name, image_type, media_name);
        // An empty relationship id means the drawing's relationships could not be read, so no
        // picture is added.
        if (image_id.empty())
            return fail(operation, message::drawing_relations_unreadable);

        pugi::xml_node root = drawing->document.document_element();
        // New elements take the root's own prefix, so a drawing written with another prefix than
        // xdr, or with none, stays consistent.
        std::string x = prefix_of(root.name());
        // Shape ids are unique within the drawing.
        unsigned shape_id = 1;
        // The explicit stack visits every node at any depth without recursion.
        std::vector<pugi::xml_node> pending{root};
        while (!pending.empty()) {
            pugi::xml_node n = pending.back();
            pending.pop_back();
            if (std::strcmp(local_name(n.name()), "cNvPr") == 0)
                shape_id = std::max(shape_id, n.attribute("id").as_uint() + 1);
            for (pugi::xml_node child : n.children())
                pending.push_back(child);
        }

        auto column_size = [&p](int32_t c) { return p.column_width(c); };
        auto row_size = [&p](int32_t r) { return p.row_height(r); };
        // The from markers come from left and top, and the to markers from left + width and top +
        // height, each resolved against the sheet's real column widths and row heights.
        auto from_column = anchor_of(left, sheet_columns, column_size);
        auto from_row = anchor_of(top, sheet_rows, row_size);
        auto to_column = anchor_of(left + width, sheet_columns, column_size);
        auto to_row = anchor_of(top + height, sheet_rows, row_size);

        auto child = [](pugi::xml_node parent, const std::string& name) {
            return checked(parent.append_child(name.c_str()));
        };
        pugi::xml_node anchor = child(root, x + "twoCellAnchor");
        // With editAs set to oneCell, the picture moves with the cells but is not resized when
        // they change.
        add_attribute(anchor, "editAs", "oneCell");
        auto marker = [&](const char* name, std::pair<int32_t, long long> column, std::pair<int32_t, long long> row) {
            pugi::xml_node m = child(anchor, x + name);
            checked(child(m, x + "col").text().set(column.first));
            checked(child(m, x + "colOff").text().set(column.second));
            checked(child(m, x + "row").text().set(row.first));
            checked(child(m, x + "rowOff").text().set(row.second));
        };
        marker("from", from_column, from_row);
        marker("to", to_column, to_row);
        pugi::xml_node pic = child(anchor, x + "pic");
        add_attribute(pic, "xmlns:a", drawingml_ns);
        // With no prefix in use, the pic element declares the spreadsheet drawing namespace as its
        // default.
        if (x.empty())
            add_attribute(pic, "xmlns", drawing_ns);
        pugi::xml_node properties = child(pic, x + "nvPicPr");
        pugi::xml_node name = child(properties, x + "cNvPr");
        add_attribute(name, "id", shape_id);
        add_attribute(name, "name", ("Picture " + std::to_string(shape_id)).c_str());
        add_attribute(child(child(properties, x + "cNvPicPr"), "a:picLocks"), "noChangeAspect", 1);
        pugi::xml_node fill = child(pic, x + "blipFill");
        pugi::xml_node blip = child(fill, "a:blip");
        add_attribute(blip, "xmlns:r", relationships_ns);
        add_attribute(blip, "r:embed", image_id.c_str());
        child(child(fill, "a:stretch"), "a:fillRect");
        pugi::xml_node shape = child(pic, x + "spPr");
        pugi::xml_node transform = child(shape, "a:xfrm");
        pugi::xml_node offset = child(transform, "a:off");
        // Position and size are in EMU: left = 50.5 points gives 50.5 * 12700 = 641350.
        add_attribute(offset, "x", std::llround(left * emu_per_point));
        add_attribute(offset, "y", std::llround(top * emu_per_point));
        pugi::xml_node extent = child(transform, "a:ext");
        add_attribute(extent, "cx", std::llround(width * emu_per_point));
        add_attribute(extent, "cy", std::llround(height * emu_per_point));
        pugi::xml_node geometry = child(shape, "a:prstGeom");
        add_attribute(geometry, "prst", "rect");
        child(geometry, "a:avLst");
        child(anchor, x + "clientData");
        // Marking the drawing changed is what makes the save write out the new anchor.
        drawing->changed = true;
        return failure{};
    });
}
