// The package editor on small packages that each show one thing a template
// may hold; the openpyxl and LibreOffice templates are readers_test.py's.
#include "small_package.h"
#include "workbook_package.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using small_package::minimal;
using small_package::part_map;
using small_package::zipped;

// Common prefix of relationship types: a type is this plus worksheet, styles, calcChain or table,
// and without its final slash it is the r namespace.
const char rel_ns[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The saved package, part by part.
part_map unzipped(const std::string& bytes)
{
    part_map parts;
    package_reader reader;
    EXPECT_TRUE(reader.open(bytes));
    for (const zip_entry& entry : reader.entries())
        EXPECT_TRUE(reader.read(entry, &parts[entry.name], 1 << 24)) << entry.name;
    return parts;
}

// Saving must succeed; a failure is reported with its operation and reason before the bytes are
// unzipped.
part_map saved(workbook_package& package)
{
    std::string bytes;
    failure failed = package.save(&bytes);
    EXPECT_FALSE(failed) << failed.operation << ": " << failed.reason;
    return unzipped(bytes);
}

// parse_ws_pcdata_single keeps a text node made only of whitespace when it is an element's only
// child, so such cell texts survive the reparse.
pugi::xml_document xml(const std::string& text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single));
    return document;
}

// Returns the first cell with the given reference, printed raw without indentation so tests
// compare exact markup, or an empty string when the sheet has no such cell.
std::string cell_xml(const part_map& parts, const char* reference, const char* sheet = "xl/worksheets/sheet1.xml")
{
    pugi::xml_document document = xml(parts.at(sheet));
    std::string query = std::string("//c[@r='") + reference + "']";
    pugi::xpath_node cell = document.select_node(query.c_str());
    if (!cell)
        return {};
    // A pugixml writer that collects the printed node into a string.
    struct : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } out;
    cell.node().print(out, "", pugi::format_raw);
    return out.text;
}

// A package that fails to open is reported but still returned, so the test goes on with it.
workbook_package opened(const part_map& parts)
{
    workbook_package package;
    failure failed = package.open(zipped(parts));
    EXPECT_FALSE(failed) << failed.reason;
    return package;
}

}  // namespace

// Every refusal at open is reported as the Workbooks.Open operation, whether the bytes are empty,
// not a zip, a zip cut after 200 bytes, or a package missing parts or holding a bad sheet.
TEST(workbook_opening, refuses_what_is_not_a_workbook_with_a_worksheet)
{
    part_map without_sheets = minimal();
    without_sheets["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>";
    // Rows must come in ascending order; 3 before 2 is refused.
    part_map rows_out_of_order = minimal("<sheetData><row r=\"3\"/><row r=\"2\"/></sheetData>");
    part_map broken_sheet = minimal();
    // An unclosed worksheet is not well-formed XML.
    broken_sheet["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData>";
    part_map no_content_types = minimal();
    no_content_types.erase("[Content_Types].xml");
    part_map no_workbook = minimal();
    no_workbook.erase("xl/workbook.xml");
    struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"a legacy workbook", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')},
        {"a cut zip", zipped(minimal()).substr(0, 200)},
        {"no worksheets", zipped(without_sheets)},
        {"rows out of order", zipped(rows_out_of_order)},
        {"a sheet that is not XML", zipped(broken_sheet)},
        {"no content types", zipped(no_content_types)},
        {"no workbook part", zipped(no_workbook)},
    };
    for (auto& c : cases) {
        workbook_package package;
        EXPECT_EQ("Workbooks.Open", package.open(c.bytes).operation) << c.what;
    }
}

// The first worksheet is chosen by the order of sheet elements in workbook.xml, not by sheetId:
// the chart sheet listed first is passed over and Second part, rId2, is taken; its absolute target
// /xl/worksheets/sheet2.xml comes back as a part name without the leading slash.
TEST(workbook_opening, takes_the_first_worksheet_in_the_workbooks_order_past_a_chart_sheet)
{
    part_map parts = minimal();
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Chart\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"Second part\" sheetId=\"2\" r:id=\"rId2\"/>"
        "<sheet name=\"First part\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>" +
        "<Relationship Id=\"rId3\" Type=\"" + rel_ns + "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>" +
        "</Relationships>";
    parts["xl/worksheets/sheet2.xml"] = small_package::sheet("<sheetData/>");
    workbook_package package = opened(parts);
    EXPECT_EQ("xl/worksheets/sheet2.xml", package.worksheet_part());
}

TEST(workbook_cells, texts_go_in_sheet_order_and_keep_the_cells_style)
{
    // B2 holds a shared-string reference with a style, D2 a number, A5 an empty cell; row 2
    // carries spans, which the writes below make stale.
    workbook_package package = opened(minimal(
        "<sheetData><row r=\"2\" spans=\"2:4\"><c r=\"B2\" s=\"3\" t=\"s\"><v>0</v></c><c r=\"D2\"><v>7</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"/></row></sheetData>"));
    // C2 falls between two existing cells and row 4 between two existing rows; column 16384 is XFD
    // (24 * 676 + 6 * 26 + 4), the last column, in a row 1 that does not yet exist.
    ASSERT_FALSE(package.write_cell_text(2, 3, "between"));
    ASSERT_FALSE(package.write_cell_text(2, 2, u8"程序单"));
    ASSERT_FALSE(package.write_cell_text(2, 4, "over a number"));
    ASSERT_FALSE(package.write_cell_text(4, 1, "new row"));
    ASSERT_FALSE(package.write_cell_text(1, 16384, "last column"));
    part_map parts = saved(package);

    // The written cell becomes an inline string and keeps its style s="3".
    EXPECT_EQ(u8"<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t>程序单</t></is></c>", cell_xml(parts, "B2"));
    // The number's value is dropped when the text replaces it.
    EXPECT_EQ("<c r=\"D2\" t=\"inlineStr\"><is><t>over a number</t></is></c>", cell_xml(parts, "D2"));
    pugi::xml_document sheet = xml(parts.at("xl/worksheets/sheet1.xml"));
    std::string order;
    for (pugi::xpath_node c : sheet.select_nodes("//c"))
        order += std::string(c.node().attribute("r").value()) + " ";
    // Cells come out in row order, then column order within a row, whatever order they were
    // written in.
    EXPECT_EQ("XFD1 B2 C2 D2 A4 A5 ", order);
    // The spans hint on the row written to is removed, not left stale.
    EXPECT_FALSE(sheet.select_node("//row[@r='2']").node().attribute("spans"));
}

TEST(workbook_cells, texts_are_stored_so_that_readers_give_them_back_unchanged)
{
    // An empty text leaves only the reference; &, < and > become entities; leading or trailing
    // spaces and line breaks get xml:space="preserve"; control characters are written as _xHHHH_;
    // a literal _x0041_ has its underscore written as _x005F_ so a reader does not take it for an
    // escape. Each case writes into a fresh copy of a shared-string cell.
    struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"", "<c r=\"A1\"/>"},  // an empty text empties the cell
        {"a&b<c>", "<c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;c&gt;</t></is></c>"},
        {" padded ", "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> padded </t></is></c>"},
        {"two\nlines", "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">two\nlines</t></is></c>"},
        {"bell\x07", "<c r=\"A1\" t=\"inlineStr\"><is><t>bell_x0007_</t></is></c>"},
        {"cr\r", "<c r=\"A1\" t=\"inlineStr\"><is><t>cr_x000D_</t></is></c>"},
        {"_x0041_", "<c r=\"A1\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>"},
    };
    for (auto& c : cases) {
        workbook_package package =
            opened(minimal("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row></sheetData>"));
        ASSERT_FALSE(package.write_cell_text(1, 1, c.text));
        EXPECT_EQ(c.stored, cell_xml(saved(package), "A1")) << c.text;
    }
}

// Row 0, column 0, row 1048577 and column 16385 each lie one past an edge of the sheet; -1 is
// negative. All are refused with the same reason text.
TEST(workbook_cells, cells_outside_the_sheet_are_refused)
{
    workbook_package package = opened(minimal());
    const int32_t outside[][2] = {{0, 1}, {1, 0}, {1048577, 1}, {1, 16385}, {-1, 5}};
    for (auto& cell : outside) {
        EXPECT_EQ("行或列超出工作表范围", package.write_cell_text(cell[0], cell[1], "x").reason);
    }
    range_box box;
    // A reference that does not parse or lies outside the sheet makes range_geometry fail: a bad
    // character, row 0, column XFE (16385), row 1048577, an empty text, no letters, or four
    // letters.
    for (const char* reference : {"$@$7", "A0", "XFE1", "A1048577", "", "7", "AAAA1"})
        EXPECT_TRUE(package.range_geometry(reference, "B2", &box)) << reference;
}

TEST(workbook_cells, a_formula_overwritten_leaves_no_calculation_chain_and_no_orphaned_shared_formula)
{
    // A1 is the master of a shared formula over A1:A3 that A2 takes part in; A3 has a formula of
    // its own, and a calculation chain lists all three.
    part_map parts =
        minimal("<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1*2</f><v>2</v></c></row>"
                "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>4</v></c></row>"
                "<row r=\"3\"><c r=\"A3\"><f>B3</f><v>5</v></c></row></sheetData>");
    parts["xl/calcChain.xml"] =
        "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"A1\" i=\"1\"/>"
        "<c r=\"A2\"/><c r=\"A3\"/></calcChain>";
    parts["xl/_rels/workbook.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId7\" Type=\"" + rel_ns + "calcChain\" Target=\"calcChain.xml\"/></Relationships>";
    std::string types = small_package::content_types;
    types.insert(types.find("</Types>"),
                 "<Override PartName=\"/xl/calcChain.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>");
    parts["[Content_Types].xml"] = types;
    workbook_package package = opened(parts);
    // Writing over a formula cell drops the calculation chain part, its relationship and its
    // content type, and sets the workbook to recalculate fully on load.
    ASSERT_FALSE(package.write_cell_text(1, 1, "text"));
    part_map after = saved(package);

    EXPECT_EQ(0u, after.count("xl/calcChain.xml"));
    EXPECT_EQ(std::string::npos, after["xl/_rels/workbook.xml.rels"].find("calcChain"));
    EXPECT_EQ(std::string::npos, after["[Content_Types].xml"].find("calcChain"));
    EXPECT_NE(std::string::npos, after["xl/workbook.xml"].find("<calcPr fullCalcOnLoad=\"1\"/>"));
    EXPECT_EQ("<c r=\"A2\"><v>4</v></c>", cell_xml(after, "A2"));  // its master is gone: its value stays
    // A formula not tied to the overwritten cell stays as it was.
    EXPECT_EQ("<c r=\"A3\"><f>B3</f><v>5</v></c>", cell_xml(after, "A3"));
}

namespace {

// Two fonts, the second bold; one empty border; cell format 0 plain and format 1 bold with number
// format 2.
const char styles[] =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz val=\"11\"/>"
    "<name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
    "</fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
    "</styleSheet>";

// The minimal package plus this styles part, linked from the workbook as rId2.
part_map with_styles(const std::string& sheet_inside)
{
    part_map parts = minimal(sheet_inside);
    parts["xl/styles.xml"] = styles;
    parts["xl/_rels/workbook.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "styles\" Target=\"styles.xml\"/></Relationships>";
    return parts;
}

}  // namespace

TEST(workbook_frames, cell_formats_are_shared_by_every_cell_framed_alike)
{
    workbook_package package =
        opened(with_styles("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row></sheetData>"));
    // 600 cells framed one at a time with weight 2 add only two cell formats, one per starting
    // format, since cells that start alike and get the same frame share the new format.
    for (int32_t row = 1; row <= 200; ++row)
        for (const char* column : {"A", "B", "C"}) {
            std::string cell = column + std::to_string(row);
            ASSERT_FALSE(package.frame_range(cell.c_str(), cell.c_str(), 2));
        }
    // Weight -4138 gives a medium box, a third border, and a fifth format for D1's default format
    // with that border.
    ASSERT_FALSE(package.frame_range("$D$1", "$D$1", -4138));
    part_map parts = saved(package);
    pugi::xml_document sheet_styles = xml(parts["xl/styles.xml"]);
    // One thin box, one medium box; formats: plain and bold thin, plain medium.
    EXPECT_EQ(3u, sheet_styles.select_nodes("//borders/border").size());
    EXPECT_EQ("3", std::string(sheet_styles.select_node("//borders").node().attribute("count").value()));
    EXPECT_EQ(5u, sheet_styles.select_nodes("//cellXfs/xf").size());
    // A1 is framed first, so its bold format gets the first new index, 2; cells with no format
    // start from format 0 and get 3.
    EXPECT_EQ("<c r=\"A1\" s=\"2\"><v>1</v></c>", cell_xml(parts, "A1"));
    EXPECT_EQ("<c r=\"B1\" s=\"3\"/>", cell_xml(parts, "B1"));
    EXPECT_EQ("<c r=\"C200\" s=\"3\"/>", cell_xml(parts, "C200"));
    // XPath positions start at 1, so xf[3] is format 2 and border[2] is border 1.
    pugi::xml_node bold_framed = sheet_styles.select_node("//cellXfs/xf[3]").node();
    EXPECT_STREQ("1", bold_framed.attribute("fontId").value());
    EXPECT_STREQ("2", bold_framed.attribute("numFmtId").value());
    EXPECT_STREQ("1", bold_framed.attribute("borderId").value());
    pugi::xml_node thin = sheet_styles.select_node("//borders/border[2]").node();
    for (const char* edge : {"left", "right", "top", "bottom"}) {
        EXPECT_STREQ("thin", thin.child(edge).attribute("style").value()) << edge;
        EXPECT_STREQ("FF000000", thin.child(edge).child("color").attribute("rgb").value()) << edge;
    }
    // A box sets only the four edges; the diagonal stays unset.
    EXPECT_FALSE(thin.child("diagonal").attribute("style"));
}

// The template holds an exact duplicate of the empty border and of the plain format; the new
// entries still go after all of them and are numbered by position, border 2 and format 3.
TEST(workbook_frames, new_entries_are_numbered_by_their_place_where_the_template_repeats_one)
{
    // Two empty borders and two plain formats, alike to the letter.
    std::string repeated = styles;
    // Replaces the first occurrence of from, used here to insert the duplicate and raise the count
    // with it.
    auto doubled = [&repeated](const std::string& from, const std::string& to) {
        repeated.replace(repeated.find(from), from.size(), to);
    };
    doubled("<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>",
            "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
            "<border><left/><right/><top/><bottom/><diagonal/></border>");
    doubled("<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>",
            "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    part_map parts = with_styles("<sheetData/>");
    parts["xl/styles.xml"] = repeated;
    workbook_package package = opened(parts);
    ASSERT_FALSE(package.frame_range("A1", "A1", 2));
    parts = saved(package);
    pugi::xml_document sheet_styles = xml(parts["xl/styles.xml"]);
    ASSERT_EQ(4u, sheet_styles.select_nodes("//cellXfs/xf").size());
    EXPECT_EQ("<c r=\"A1\" s=\"3\"/>", cell_xml(parts, "A1"));
    EXPECT_STREQ("2", sheet_styles.select_node("//cellXfs/xf[4]").node().attribute("borderId").value());
    EXPECT_STREQ("thin", sheet_styles.select_node("//borders/border[3]/left").node().attribute("style").value());
}

TEST(workbook_frames, a_workbook_without_styles_gets_a_styles_part)
{
    // Without a styles part, framing makes one and links it from the workbook and the content
    // types; weight 4 gives a thick box.
    workbook_package package = opened(minimal());
    ASSERT_FALSE(package.frame_range("B2", "B2", 4));
    part_map parts = saved(package);
    ASSERT_EQ(1u, parts.count("xl/styles.xml"));
    EXPECT_NE(std::string::npos, parts["xl/_rels/workbook.xml.rels"].find("Target=\"styles.xml\""));
    EXPECT_NE(std::string::npos, parts["[Content_Types].xml"].find("/xl/styles.xml"));
    EXPECT_NE(std::string::npos, parts["xl/styles.xml"].find("<left style=\"thick\">"));
}

TEST(workbook_geometry, ranges_measure_as_the_application_lays_out_columns_and_rows)
{
    // Calibri 11 (digit 7 pixels): a default column is 64 pixels, 48 points.
    workbook_package package = opened(with_styles(
        "<sheetFormatPr defaultRowHeight=\"15\"/>"
        "<cols><col min=\"2\" max=\"2\" width=\"20.5\" customWidth=\"1\"/><col min=\"3\" max=\"4\" width=\"9\" "
        "hidden=\"1\"/>"
        "</cols><sheetData><row r=\"2\" ht=\"30\" customHeight=\"1\"/><row r=\"3\" hidden=\"1\"/></sheetData>"));
    // clang-format off
    struct {
        const char *first, *last;
        double left, top, width, height;
    } cases[] = {
        {"A1", "A1", 0, 0, 48, 15},
        {"B2", "B2", 48, 15, 107.25, 30},        // 143 pixels
        {"$C$4", "$E$5", 155.25, 45, 48, 30},    // C and D hidden, row 3 hidden
        {"E5", "C4", 155.25, 45, 48, 30},        // corners in either order
        {"A1", "E5", 0, 0, 203.25, 75},
    };
    // clang-format on
    for (auto& c : cases) {
        // Points are pixels times 0.75: column B's 143 pixels give 107.25 points. C4 starts after
        // A and B, 48 + 107.25 = 155.25, and hidden C and D add nothing, so C4:E5 is only column E
        // wide; its top is rows 1 and 2, 15 + 30 = 45, and hidden row 3 adds no height. A1:E5 is
        // 48 + 107.25 + 48 wide and 15 + 30 + 15 + 15 tall.
        range_box box;
        ASSERT_FALSE(package.range_geometry(c.first, c.last, &box)) << c.first;
        EXPECT_DOUBLE_EQ(c.left, box.left) << c.first;
        EXPECT_DOUBLE_EQ(c.top, box.top) << c.first;
        EXPECT_DOUBLE_EQ(c.width, box.width) << c.first;
        EXPECT_DOUBLE_EQ(c.height, box.height) << c.first;
    }
}

// Only the default font and the sheet format's widths change per case; column C has no width of
// its own, so it takes the default.
TEST(workbook_geometry, the_default_font_and_default_width_set_the_column_width)
{
    // clang-format off
    struct {
        const char* font;
        const char* format;
        double width;
    } cases[] = {
        {"<name val=\"Arial\"/><sz val=\"10\"/>", "", 48},                            // digit 7
        {"<name val=\"Arial\"/><sz val=\"12\"/>", "", 60},                            // digit 9: 77 -> 80 pixels
        {"<name val=\"Calibri\"/><sz val=\"11\"/>", " defaultColWidth=\"10\"", 52.5},  // 70 pixels
        {"<name val=\"Calibri\"/><sz val=\"11\"/>", " baseColWidth=\"10\"", 60},       // 75 -> 80 pixels
    };
    // clang-format on
    for (auto& c : cases) {
        part_map parts =
            with_styles("<sheetFormatPr defaultRowHeight=\"15\"" + std::string(c.format) + "/><sheetData/>");
        std::string& sheet_styles = parts["xl/styles.xml"];
        // Replaces the first font's contents, the default font, with the case's name and size; 6
        // is the length of <font>.
        size_t font = sheet_styles.find("<font>") + 6;
        sheet_styles.replace(font, sheet_styles.find("</font>") - font, c.font);
        workbook_package package = opened(parts);
        range_box box;
        ASSERT_FALSE(package.range_geometry("C3", "C3", &box));
        EXPECT_DOUBLE_EQ(c.width, box.width) << c.font << c.format;
    }
}

TEST(workbook_pictures, a_sheet_without_a_drawing_gets_one_in_its_place)
{
    workbook_package package = opened(
        minimal("<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                "footer=\"0.3\"/><tableParts count=\"0\"/>"));
    ASSERT_FALSE(package.add_png_picture("PNG bytes", 60, 20, 30, 15));
    part_map parts = saved(package);

    EXPECT_EQ("PNG bytes", parts["xl/media/image1.png"]);
    pugi::xml_document sheet = xml(parts["xl/worksheets/sheet1.xml"]);
    pugi::xml_node drawing = sheet.document_element().child("drawing");
    ASSERT_TRUE(drawing);
    // The drawing element goes between pageMargins and tableParts, the place the worksheet schema
    // gives it.
    EXPECT_STREQ("tableParts", drawing.next_sibling().name());
    EXPECT_STREQ("pageMargins", drawing.previous_sibling().name());
    std::string sheet_rels = parts["xl/worksheets/_rels/sheet1.xml.rels"];
    // The relationship id on the drawing element must match one in the sheet's new relationships
    // part.
    EXPECT_NE(std::string::npos, sheet_rels.find("Target=\"../drawings/drawing1.xml\""));
    EXPECT_NE(std::string::npos, sheet_rels.find(std::string("Id=\"") + drawing.attribute("r:id").value()));
    EXPECT_NE(std::string::npos, parts["xl/drawings/_rels/drawing1.xml.rels"].find("Target=\"../media/image1.png\""));
    EXPECT_NE(std::string::npos, parts["[Content_Types].xml"].find("PartName=\"/xl/drawings/drawing1.xml\""));
    EXPECT_NE(std::string::npos, parts["[Content_Types].xml"].find("Extension=\"png\""));

    // 60 points from the left: column B (48 points) + 12; 20 from the top: row 2 + 5.
    pugi::xml_document picture = xml(parts["xl/drawings/drawing1.xml"]);
    // Offsets are in EMU, 12700 to a point: 12 points into column B (index 1, counted from 0) is
    // 152400, 5 points into row 2 is 63500.
    pugi::xml_node from = picture.select_node("//xdr:from").node();
    EXPECT_STREQ("1", from.child_value("xdr:col"));
    EXPECT_STREQ("152400", from.child_value("xdr:colOff"));
    EXPECT_STREQ("1", from.child_value("xdr:row"));
    EXPECT_STREQ("63500", from.child_value("xdr:rowOff"));
    pugi::xml_node to = picture.select_node("//xdr:to").node();
    EXPECT_STREQ("1", to.child_value("xdr:col"));  // 90 points: still column B
    // 90 - 48 = 42 points into column B, 533400 EMU; B ends at 96 points.
    EXPECT_STREQ("533400", to.child_value("xdr:colOff"));
    EXPECT_STREQ("2", to.child_value("xdr:row"));  // 35 points: row 3 + 5
    pugi::xml_node extent = picture.select_node("//a:ext").node();
    // The extent is the picture's 30 by 15 points, 381000 by 190500 EMU.
    EXPECT_STREQ("381000", extent.attribute("cx").value());
    EXPECT_STREQ("190500", extent.attribute("cy").value());
}

// A negative width, a zero height and empty PNG bytes are each refused as Shapes.AddPicture.
TEST(workbook_pictures, pictures_without_a_size_are_refused)
{
    workbook_package package = opened(minimal());
    EXPECT_EQ("Shapes.AddPicture", package.add_png_picture("PNG", 0, 0, -1, 10).operation);
    EXPECT_EQ("Shapes.AddPicture", package.add_png_picture("PNG", 0, 0, 10, 0).operation);
    EXPECT_EQ("Shapes.AddPicture", package.add_png_picture("", 0, 0, 10, 10).operation);
}

namespace {

// 程序单 first in the workbook's order, 备注 second: a fill must never land
// in the second.
part_map two_sheets(const std::string& first_sheet)
{
    // Both sheets are plain worksheets, so only the workbook's order decides which is first.
    part_map parts = minimal();
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"程序单\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"备注\" sheetId=\"2\" r:id=\"rId2\"/>"
        "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId1\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet2.xml\"/>" +
        "</Relationships>";
    parts["xl/worksheets/sheet1.xml"] = first_sheet;
    parts["xl/worksheets/sheet2.xml"] = small_package::sheet("<sheetData/>");
    return parts;
}

// A first sheet of `rows` rows of eight numbers.
std::string sheet_of_rows(int rows)
{
    std::string inside = "<sheetData>";
    // About 150 bytes per row of eight cells, reserved up front.
    inside.reserve(static_cast<size_t>(rows) * 150);
    for (int r = 1; r <= rows; ++r) {
        inside += "<row r=\"" + std::to_string(r) + "\">";
        for (char column = 'A'; column <= 'H'; ++column)
            inside += std::string("<c r=\"") + column + std::to_string(r) + "\"><v>12345</v></c>";
        inside += "</row>";
    }
    return small_package::sheet(inside + "</sheetData>");
}

// pugixml's allocations fail once `budget` bytes are taken, as in a host
// whose address space is nearly used up.
struct pugixml_budget {
    // Budget and call count live in function statics shared by every instance, since pugixml takes
    // a plain function pointer.
    static size_t& left()
    {
        static size_t bytes = 0;
        return bytes;
    }
    static size_t& count()
    {
        static size_t calls = 0;
        return calls;
    }
    // Counts each call and fails any request larger than what is left; freed memory is never
    // credited back, so the budget limits the bytes requested in total.
    static void* allocate(size_t size)
    {
        ++count();
        if (size > left())
            return nullptr;
        left() -= size;
        return std::malloc(size);
    }
    // Sets the budget and zeroes the count, then routes pugixml's allocations here; the functions
    // are global, so only one budget should be alive at a time.
    explicit pugixml_budget(size_t bytes)
    {
        left() = bytes;
        count() = 0;
        pugi::set_memory_management_functions(allocate, std::free);
    }
    // Restores plain malloc and free for later tests.
    ~pugixml_budget() { pugi::set_memory_management_functions(std::malloc, std::free); }
};

}  // namespace

// Whatever keeps the first sheet from being read, the package is refused and worksheet_part stays
// empty rather than falling back to the second sheet.
TEST(workbook_opening, a_first_worksheet_that_cannot_be_read_refuses_the_package_and_never_takes_the_second)
{
    const std::string first = sheet_of_rows(20);
    part_map missing = two_sheets(first);
    missing.erase("xl/worksheets/sheet1.xml");
    part_map over_limit = two_sheets(sheet_of_rows(1));
    std::string& huge = over_limit["xl/worksheets/sheet1.xml"];
    // worksheet_part_limit spaces alone make the part larger than the limit.
    huge.insert(huge.find("<sheetData>"), std::string(worksheet_part_limit, ' '));
    part_map unlisted = two_sheets(first);
    // With the relationship for rId1 gone, the reason can name the sheet only by its sheet name.
    unlisted["xl/_rels/workbook.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
        "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "worksheet\" Target=\"worksheets/sheet2.xml\"/>" +
        "</Relationships>";
    struct {
        const char* what;
        part_map parts;
        bool damaged;
        const char* reason;
    } cases[] = {
        {"cut after 200 bytes", two_sheets(first.substr(0, 200)), true,
         "第一个工作表无法读取: xl/worksheets/sheet1.xml"},
        {"not well-formed", two_sheets(small_package::sheet("<sheetData><row r=\"1\"></sheetData>")), true,
         "第一个工作表无法读取: xl/worksheets/sheet1.xml"},
        {"missing from the package", missing, true, "第一个工作表无法读取: xl/worksheets/sheet1.xml"},
        {"without its relationship", unlisted, true, "第一个工作表无法读取: 程序单"},
        {"over the worksheet limit", over_limit, false, "工作簿部件 xl/worksheets/sheet1.xml 超过 64 MB 的上限"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        workbook_package package;
        failure refused = package.open(zipped(c.parts));
        EXPECT_EQ("Workbooks.Open", refused.operation);
        EXPECT_EQ(c.reason, refused.reason);
        // Only the first four cases mark the package damaged; the size limit does not.
        EXPECT_EQ(c.damaged, package.damaged());
        EXPECT_EQ("", package.worksheet_part());
    }
}

TEST(workbook_opening, a_first_worksheet_too_large_for_the_memory_left_is_refused_as_such)
{
    // About 1.2 MB of XML; the tree needs several times that, the other parts
    // far less than the budget.
    const std::string bytes = zipped(two_sheets(sheet_of_rows(8000)));
    {
        // 512 KiB (524288 bytes) of pugixml allocations in total: enough for the small parts, not
        // for the tree of 8000 rows.
        pugixml_budget budget(512 << 10);
        workbook_package package;
        EXPECT_EQ("内存不足", package.open(bytes).reason);
        // Running out of memory is reported as such and not counted as a damaged package.
        EXPECT_FALSE(package.damaged());
        EXPECT_EQ("", package.worksheet_part());
    }
    // With the budget gone at the end of the block, the same bytes open and the first sheet is
    // taken.
    workbook_package package;
    ASSERT_FALSE(package.open(bytes));
    EXPECT_EQ("xl/worksheets/sheet1.xml", package.worksheet_part());
}

// Whatever allocation of the XML tree fails, the fill stops with "内存不足":
// never a success with a part saved short of what was added.
TEST(workbook_memory, every_failed_allocation_of_the_tree_is_a_failure_told_never_a_short_part)
{
    const std::string bytes = zipped(with_styles(
        "<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><f>1+1</f><v>2</v></c></row></sheetData>"));
    struct outcome {
        bool ok = true;
        std::string reason;
        part_map parts;
    };
    // One whole fill: open, two texts, a frame, a picture and a save, stopping at the first
    // failure; parts are unzipped only on success.
    auto fill = [&bytes]() {
        outcome o;
        workbook_package package;
        std::string saved;
        failure failed = package.open(bytes);
        for (const auto& step : std::vector<std::function<failure()>>{
                 [&] { return package.write_cell_text(1, 1, "程序单 text"); },
                 [&] { return package.write_cell_text(40, 3, std::string(3000, 'x')); },
                 [&] { return package.frame_range("B2", "D5", 2); },
                 [&] { return package.add_png_picture("PNG", 10, 10, 30, 20); }, [&] { return package.save(&saved); }})
            if (!failed)
                failed = step();
        o.ok = !failed;
        o.reason = failed.reason;
        if (o.ok)
            o.parts = unzipped(saved);
        return o;
    };
    // A run without a limit counts the allocations and must succeed.
    size_t allocations = 0;
    outcome reference;
    {
        pugixml_budget unlimited(SIZE_MAX);
        reference = fill();
        allocations = pugixml_budget::count();
    }
    ASSERT_TRUE(reference.ok) << reference.reason;
    // More than five allocations, so the sweep below has several points to fail at.
    ASSERT_GT(allocations, 5u);
    // Budgets that run out at each allocation in turn.
    std::vector<size_t> budgets;
    {
        pugixml_budget measure(SIZE_MAX);
        // Budgets are the running totals before each allocation: sizes of 100, 40 and 60 give 0,
        // 100 and 140, so budget i lets the first i allocations through and fails the next. This
        // holds only while each fill makes the same allocations in the same order.
        size_t taken = 0;
        struct sizes {
            static std::vector<size_t>& list()
            {
                static std::vector<size_t> l;
                return l;
            }
            static void* allocate(size_t size)
            {
                list().push_back(size);
                return std::malloc(size);
            }
        };
        sizes::list().clear();
        // Replaces the measure budget's allocator with one that records sizes; measure's
        // destructor still restores malloc and free.
        pugi::set_memory_management_functions(sizes::allocate, std::free);
        fill();
        for (size_t size : sizes::list()) {
            budgets.push_back(taken);
            taken += size;
        }
    }
    // A failure at any single allocation must end the fill with the out-of-memory reason, never a
    // success.
    for (size_t budget : budgets) {
        pugixml_budget limit(budget);
        outcome o = fill();
        EXPECT_FALSE(o.ok) << "budget " << budget;
        EXPECT_EQ("内存不足", o.reason) << "budget " << budget;
    }
}

// The existing range B2:C3, with writes at E40 and A2, widens to A2:E40: the top row comes from
// the existing range, the left column and bottom-right corner from the writes. A single-cell A1
// becomes A1:E40.
TEST(workbook_saving, the_dimension_grows_to_the_cells_written)
{
    struct {
        const char* dimension;
        const char* expected;
    } cases[] = {
        {"<dimension ref=\"B2:C3\"/>", "<dimension ref=\"A2:E40\"/>"},
        {"<dimension ref=\"A1\"/>", "<dimension ref=\"A1:E40\"/>"},
    };
    for (auto& c : cases) {
        workbook_package package = opened(minimal(std::string(c.dimension) + "<sheetData/>"));
        ASSERT_FALSE(package.write_cell_text(40, 5, "x"));
        ASSERT_FALSE(package.write_cell_text(2, 1, "y"));
        EXPECT_NE(std::string::npos, saved(package)["xl/worksheets/sheet1.xml"].find(c.expected)) << c.dimension;
    }
}

// An existing png default in capitals is used as it is: after adding a picture, the XPath's
// translate folds case and exactly one default for that extension remains.
TEST(workbook_pictures, a_png_default_in_capitals_is_the_one_used)
{
    part_map parts = minimal();
    std::string& types = parts["[Content_Types].xml"];
    types.insert(types.find("<Default"), "<Default Extension=\"PNG\" ContentType=\"image/png\"/>");
    workbook_package package = opened(parts);
    ASSERT_FALSE(package.add_png_picture("PNG bytes", 10, 10, 30, 15));
    pugi::xml_document saved_types = xml(saved(package)["[Content_Types].xml"]);
    EXPECT_EQ(1u, saved_types.select_nodes("//*[translate(@Extension, 'PNG', 'png') = 'png']").size());
}

TEST(workbook_tables, a_heading_written_renames_its_column_and_every_formula_naming_it_follows)
{
    // Table1 spans A1:D4 with a totals row at 4, so row 1 holds its headings and row 4 its totals;
    // E1 and F1 lie outside it.
    part_map parts = minimal(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Qty</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>Twice</t></is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Note</t></is></c>"
        "<c r=\"E1\"><f>SUM(Table1[Qty])+SUM(Table1['#Qty])</f><v>6</v></c><c r=\"F1\"><f>SUM(Other[Qty])</f></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><f>Table1[[#This Row],[Qty]]*2</f><v>6</v></c></row>"
        "</sheetData><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>");
    std::string& sheet = parts["xl/worksheets/sheet1.xml"];
    // Declares the r namespace on the worksheet root, inserted before its first '>', using rel_ns
    // without its final slash.
    sheet.insert(sheet.find('>'), " xmlns:r=\"" + std::string(rel_ns, std::strlen(rel_ns) - 1) + "\"");
    parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"") +
        rel_ns + "table\" Target=\"../tables/table1.xml\"/></Relationships>";
    parts["xl/tables/table1.xml"] =
        "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" name=\"Table1\" "
        "displayName=\"Table1\" ref=\"A1:D4\" totalsRowCount=\"1\"><autoFilter ref=\"A1:D3\"/>"
        "<tableColumns count=\"4\"><tableColumn id=\"1\" name=\"Qty\" totalsRowFunction=\"sum\"/>"
        "<tableColumn id=\"2\" name=\"Twice\" totalsRowFunction=\"custom\">"
        "<calculatedColumnFormula>Table1[[#This Row],[Qty]]*2</calculatedColumnFormula>"
        "<totalsRowFormula>SUM(Table1[Qty])</totalsRowFormula></tableColumn>"
        "<tableColumn id=\"3\" name=\"Note\" totalsRowLabel=\"Sum\"/><tableColumn id=\"4\" name=\"#Qty\"/>"
        "</tableColumns></table>";
    workbook_package package = opened(parts);
    // Heading texts rename the table's columns and every formula naming them in this table: Qty
    // becomes Count in E1, B2 and the calculated column formula.
    ASSERT_FALSE(package.write_cell_text(1, 1, "Count"));
    ASSERT_FALSE(package.write_cell_text(1, 2, "count"));  // names are told apart regardless of case
    // An emptied heading gets Column3, from the word Column and the column's id 3.
    ASSERT_FALSE(package.write_cell_text(1, 3, ""));
    // Column 4 was named #Qty; formulas naming it with the escaping apostrophe now name Tool [mm],
    // its brackets escaped the same way.
    ASSERT_FALSE(package.write_cell_text(1, 4, "Tool [mm]"));
    // A text in the totals row replaces column 2's custom function and totals formula with a
    // label; the empty text in C4 removes Note's label.
    ASSERT_FALSE(package.write_cell_text(4, 2, "label"));
    ASSERT_FALSE(package.write_cell_text(4, 3, ""));
    // A data cell inside the table changes nothing in its definition.
    ASSERT_FALSE(package.write_cell_text(2, 3, "a data cell"));
    part_map filled = saved(package);

    EXPECT_EQ(
        "<?xml version=\"1.0\"?><table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "id=\"1\" name=\"Table1\" displayName=\"Table1\" ref=\"A1:D4\" totalsRowCount=\"1\"><autoFilter ref=\"A1:D3\"/>"
        "<tableColumns count=\"4\"><tableColumn id=\"1\" name=\"Count\" totalsRowFunction=\"sum\"/>"
        "<tableColumn id=\"2\" name=\"count2\" totalsRowLabel=\"label\">"
        "<calculatedColumnFormula>Table1[[#This Row],[Count]]*2</calculatedColumnFormula></tableColumn>"
        "<tableColumn id=\"3\" name=\"Column3\"/><tableColumn id=\"4\" name=\"Tool [mm]\"/>"
        "</tableColumns></table>",
        filled["xl/tables/table1.xml"]);
    EXPECT_EQ("<c r=\"B1\" t=\"inlineStr\"><is><t>count2</t></is></c>", cell_xml(filled, "B1"));
    EXPECT_EQ("<c r=\"C1\" t=\"inlineStr\"><is><t>Column3</t></is></c>", cell_xml(filled, "C1"));
    EXPECT_EQ("<c r=\"E1\"><f>SUM(Table1[Count])+SUM(Table1[Tool '[mm']])</f><v>6</v></c>", cell_xml(filled, "E1"));
    // Another table's column of the same name is left alone.
    EXPECT_EQ("<c r=\"F1\"><f>SUM(Other[Qty])</f></c>", cell_xml(filled, "F1"));
    EXPECT_EQ("<c r=\"B2\"><f>Table1[[#This Row],[Count]]*2</f><v>6</v></c>", cell_xml(filled, "B2"));
}

TEST(workbook_protection, a_protected_sheet_refuses_texts_in_locked_cells_and_takes_the_others)
{
    // Format 0 is locked by default; format 1 unlocks directly, format 2 through cell style 1, and
    // format 3 locks outright.
    const char styles[] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<cellStyleXfs count=\"2\"><xf/><xf applyProtection=\"1\"><protection locked=\"0\"/></xf></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf xfId=\"0\"/><xf xfId=\"0\" applyProtection=\"1\"><protection locked=\"0\"/></xf>"
        "<xf xfId=\"1\"/><xf xfId=\"0\" applyProtection=\"1\"><protection locked=\"1\"/></xf></cellXfs></styleSheet>";
    // A protected range without a password lets a locked A1 be written; one with a password does
    // not; the space-separated sqref counts if any of its ranges holds the cell.
    struct {
        const char* protection;
        int32_t row, column;
        bool refused;
    } cases[] = {
        {"<sheetProtection sheet=\"1\"/>", 1, 1, true},   // stored, default format
        {"<sheetProtection sheet=\"1\"/>", 1, 2, false},  // unlocked format
        {"<sheetProtection sheet=\"1\"/>", 1, 3, false},  // unlocked through its cell style
        {"<sheetProtection sheet=\"1\"/>", 1, 4, true},   // locked outright
        {"<sheetProtection sheet=\"1\"/>", 7, 5, false},  // new cell in an unlocked column
        {"<sheetProtection sheet=\"1\"/>", 7, 6, true},   // new cell, default format
        {"<sheetProtection sheet=\"0\"/>", 1, 1, false},  // not protected
        {"<sheetProtection sheet=\"1\"/><protectedRanges><protectedRange sqref=\"Z9 A1:A3\" name=\"r\"/>"
         "</protectedRanges>",
         1, 1, false},  // a range anyone may edit
        {"<sheetProtection sheet=\"1\"/><protectedRanges><protectedRange sqref=\"A1\" name=\"r\" "
         "password=\"CC3D\"/></protectedRanges>",
         1, 1, true},  // a range with a password
    };
    for (const auto& c : cases) {
        // Column E carries format 1, so a new cell there starts unlocked; new cells elsewhere take
        // the locked default.
        part_map parts = minimal(std::string("<cols><col min=\"5\" max=\"5\" style=\"1\"/></cols><sheetData>"
                                             "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\" s=\"2\"/>"
                                             "<c r=\"D1\" s=\"3\"/></row></sheetData>") +
                                 c.protection);
        parts["xl/styles.xml"] = styles;
        parts["xl/_rels/workbook.xml.rels"].insert(parts["xl/_rels/workbook.xml.rels"].find("</Relationships>"),
                                                   std::string("<Relationship Id=\"rId9\" Type=\"") + rel_ns +
                                                       "styles\" Target=\"styles.xml\"/>");
        workbook_package package = opened(parts);
        failure result = package.write_cell_text(c.row, c.column, "x");
        EXPECT_EQ(c.refused, static_cast<bool>(result)) << c.protection << " " << c.row << "," << c.column;
        if (c.refused) {
            // The expected reason builds the column letter as 'A' + column - 1, which holds for
            // the single-letter columns used here.
            cell_position at{c.row, c.column};
            EXPECT_EQ(std::string(u8"单元格 ") + std::string(1, static_cast<char>('A' + at.column - 1)) +
                          std::to_string(at.row) + u8" 已锁定, 工作表受保护",
                      result.reason);
        }
    }
}

// With sheet=1 alone, frames are refused and pictures go in; formatCells=0 with objects=1 turns
// that round; objects=1 without sheet=1 refuses neither.
TEST(workbook_protection, frames_and_pictures_are_refused_where_the_protection_takes_them_in)
{
    struct {
        const char* protection;
        bool frame_refused, picture_refused;
    } cases[] = {
        {"<sheetProtection sheet=\"1\"/>", true, false},
        {"<sheetProtection sheet=\"1\" formatCells=\"0\" objects=\"1\"/>", false, true},
        {"<sheetProtection objects=\"1\"/>", false, false},
    };
    for (const auto& c : cases) {
        workbook_package package = opened(minimal(std::string("<sheetData/>") + c.protection));
        failure frame = package.frame_range("B2", "C3", 2);
        failure picture = package.add_png_picture("PNG bytes", 10, 10, 30, 15);
        EXPECT_EQ(c.frame_refused, static_cast<bool>(frame)) << c.protection;
        EXPECT_EQ(c.picture_refused, static_cast<bool>(picture)) << c.protection;
        if (c.frame_refused)
            EXPECT_EQ(u8"工作表受保护, 不允许设置单元格格式", frame.reason);
        if (c.picture_refused)
            EXPECT_EQ(u8"工作表受保护, 不允许插入图片", picture.reason);
    }
}
