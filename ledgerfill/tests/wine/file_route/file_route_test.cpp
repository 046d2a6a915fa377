// excel_file_2010 of the real DLL where no spreadsheet application is
// registered: the workbook file itself is filled. The template is a real
// .xlsx written by openpyxl (program_template.py) beside this program.
#include "driver_test_support.h"
#include "picture_test_files.h"
#include "process_counters.h"
#include "table_job.h"

#include "package_zip.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <set>
#include <functional>
#include <vector>

namespace {

// full_job writes the part's BMP to this fixed path before each run. The request itself carries
// only the picture's cells.
const char picture_path[] = "D:\\tq_conf\\temp\\ledgerfill_pictrue.bmp";

// ---- reading a filled workbook, part by part ----------------------------------

struct filled_sheet {
    // ok is set only when the first worksheet's part was present and parsed into a non-empty
    // document.
    bool ok = false;
    // Keys are (row, column), both counted from 1, as in cell references.
    std::map<std::pair<int, int>, std::string> cells;   // ANSI texts
    // A cell is recorded here only when all four of its sides carry the same non-empty style.
    std::map<std::pair<int, int>, std::string> frames;  // boxed cells: their line style
    struct rectangle {
        // Positions and sizes are in points, converted from the drawing's EMU values.
        double left, top, width, height;  // points
    };
    std::vector<rectangle> pictures;
    // Every entry name in the package, used to check that parts the fill does not touch survive
    // it.
    std::set<std::string> parts;

    // A missing cell and an empty one both read as "". Tests use cells.count where the difference
    // matters.
    std::string at(int row, int column) const
    {
        auto found = cells.find({row, column});
        return found == cells.end() ? std::string() : found->second;
    }
    std::string frame_at(int row, int column) const
    {
        auto found = frames.find({row, column});
        return found == frames.end() ? std::string() : found->second;
    }
};

// Parses an "A1"-style reference. The letters form a base-26 column with A=1 and no zero digit,
// and the digits that follow are the row. "AD7" gives column 1*26+4=30, row 7; a reference with no
// letters gives column 0.
std::pair<int, int> cell_at(const char* reference)
{
    int column = 0, row = 0;
    for (; *reference >= 'A' && *reference <= 'Z'; ++reference)
        column = column * 26 + (*reference - 'A' + 1);
    row = std::atoi(reference);
    return {row, column};
}

// The first worksheet of the test templates is xl/worksheets/sheet1.xml, its
// drawing xl/drawings/drawing1.xml, as openpyxl names them.
filled_sheet read_filled(const std::string& path)
{
    filled_sheet sheet;
    std::string bytes = read_file(path);
    package_reader reader;
    // An unreadable package returns the sheet with ok false and nothing else filled.
    if (!reader.open(bytes))
        return sheet;
    // Only parts ending in ".xml" are parsed, each capped at 1<<28 bytes. parse_ws_pcdata keeps
    // whitespace-only text, so a cell holding only spaces still reads back.
    std::map<std::string, pugi::xml_document> xml;
    for (const zip_entry& entry : reader.entries()) {
        sheet.parts.insert(entry.name);
        std::string content;
        if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".xml") == 0 &&
            reader.read(entry, &content, 1 << 28))
            xml[entry.name].load_buffer(content.data(), content.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    }
    std::vector<std::string> shared;
    for (pugi::xml_node si : xml["xl/sharedStrings.xml"].child("sst").children("si"))
        shared.push_back(si.child("t").text().get());
    // Formats are kept in order so that a cell's s attribute indexes them, and each format's
    // borderId indexes the borders.
    pugi::xml_node style_sheet = xml["xl/styles.xml"].child("styleSheet");
    std::vector<pugi::xml_node> borders, formats;
    for (pugi::xml_node b : style_sheet.child("borders").children("border"))
        borders.push_back(b);
    for (pugi::xml_node x : style_sheet.child("cellXfs").children("xf"))
        formats.push_back(x);
    for (pugi::xml_node row : xml["xl/worksheets/sheet1.xml"].child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            auto at = cell_at(c.attribute("r").value());
            std::string type = c.attribute("t").value();
            // There are three cell kinds: inline text, an index into the shared strings, or a raw
            // value kept as written. Texts are converted to ANSI so they compare directly with the
            // request's strings.
            if (type == "inlineStr")
                sheet.cells[at] = utf8_to_ansi(c.child("is").child("t").text().get());
            else if (type == "s")
                sheet.cells[at] = utf8_to_ansi(shared.at(c.child("v").text().as_uint()).c_str());
            else if (c.child("v"))
                sheet.cells[at] = c.child("v").text().get();
            // A cell with no s attribute reads as format 0. An index past the format list skips
            // the frame check.
            unsigned s = c.attribute("s").as_uint();
            if (s >= formats.size())
                continue;
            pugi::xml_node border = borders.at(formats[s].attribute("borderId").as_uint());
            std::string left = border.child("left").attribute("style").value();
            // For example, four "medium" sides record "medium", while a cell with only a bottom
            // line records nothing.
            if (!left.empty() && left == border.child("right").attribute("style").value() &&
                left == border.child("top").attribute("style").value() &&
                left == border.child("bottom").attribute("style").value())
                sheet.frames[at] = left;
        }
    // Drawings are written with or without prefixes: names are matched locally.
    auto child = [](pugi::xml_node node, const char* local) {
        // Matches a child by the part of its name after any colon, so "xdr:pic" and "pic" both
        // match "pic".
        return node.find_child([local](pugi::xml_node n) {
            const char* colon = std::strchr(n.name(), ':');
            return std::strcmp(colon ? colon + 1 : n.name(), local) == 0;
        });
    };
    // Each top-level anchor of the first drawing is read; anchors holding no picture are skipped.
    for (pugi::xml_node anchor : xml["xl/drawings/drawing1.xml"].document_element().children()) {
        pugi::xml_node pic = child(anchor, "pic");
        if (!pic)
            continue;
        pugi::xml_node xfrm = child(child(pic, "spPr"), "xfrm");
        pugi::xml_node off = child(xfrm, "off"), ext = child(xfrm, "ext");
        // There are 12700 EMU to a point, so the rectangle comes out in points, the unit the
        // double reports.
        const double emu = 12700;
        sheet.pictures.push_back({off.attribute("x").as_double() / emu, off.attribute("y").as_double() / emu,
                                  ext.attribute("cx").as_double() / emu, ext.attribute("cy").as_double() / emu});
    }
    sheet.ok = !xml["xl/worksheets/sheet1.xml"].empty();
    return sheet;
}

// Maps a border weight number to the line style name the file uses. Unknown weights give "?", so
// they still show up as a mismatch.
const char* style_of(int weight)
{
    switch (weight) {
    case 1: return "hair";
    case 2: return "thin";
    case -4138: return "medium";
    case 4: return "thick";
    default: return "?";
    }
}

// ---- the fill -----------------------------------------------------------------

std::string program_template() { return read_file(test_program_dir() + "\\ledgerfill_template.xlsx"); }

// Pixels inside x 40..279, y 30..149 form a gradient and all others are black. At (40,30) the
// pixel is (80,90,170).
rgb part_pixel(int x, int y)
{
    bool inside = x >= 40 && x < 280 && y >= 30 && y < 150;
    return inside ? rgb{static_cast<uint8_t>(60 + x / 2), 90, static_cast<uint8_t>(200 - y)} : rgb{};
}

// The whole request of the add-on: header, table in one time mode, picture.
struct full_job {
    std::string dir, path;
    table_job job;

    full_job(const std::string& name, int32_t time_as_hours)
        : dir(fresh_dir_on_d(name)), path(dir + "\\" + utf8_to_ansi("程序单") + ".xlsx"),
          job(path, "abcdsflmnotkjyxegqrw", time_as_hours, machining_plan)
    {
        EXPECT_TRUE(write_file(path, program_template()));
        sheet_request& request = *job.request;
        set_header(request, 0, 3, 2);
        std::strcpy(request.header_text_0, utf8_to_ansi("模具编号 M-2024-017").c_str());
        set_header(request, 1, 3, 5);
        std::strcpy(request.header_text_1, utf8_to_ansi("型腔").c_str());
        set_header(request, 13, 4, 2);  // empty: not written
        // A picture is wanted, untrimmed, over the cells J3 to P7.
        request.picture_wanted = 1;
        request.picture_trimmed = 0;
        std::strcpy(request.picture_first_cell, "J3");
        std::strcpy(request.picture_last_cell, "P7");
        // The directory must exist before the BMP can be written into it.
        EXPECT_TRUE(make_dirs("D:\\tq_conf\\temp"));
        EXPECT_TRUE(write_file(picture_path, make_bmp(320, 180, 24, part_pixel)));
    }

    std::vector<caught_box> run() const
    {
        message_box_catcher boxes;
        excel_file_2010_export()(job.request.get(), job.programs.front().get());
        return boxes.boxes();
    }
};

TEST(FileRoute, FillsTheWholeSheetInPlaceInBothTimeModes)
{
    ASSERT_NE(nullptr, excel_file_2010_export());
    ASSERT_FALSE(program_template().empty());
    struct {
        int32_t time_as_hours;
        const char *first_time, *first_total;
    } const modes[] = {{1, "0:10", "1:13"}, {0, "10", "73"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.time_as_hours ? "hours and minutes" : "whole minutes");
        full_job fill("file_route_full", mode.time_as_hours);
        std::vector<caught_box> boxes = fill.run();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        // Only the workbook remains in its directory, so no temporary file was left by the
        // in-place fill.
        EXPECT_EQ(std::set<std::string>{utf8_to_ansi("程序单") + ".xlsx"}, files_in(fill.dir));

        filled_sheet sheet = read_filled(fill.path);
        ASSERT_TRUE(sheet.ok);
        EXPECT_EQ(utf8_to_ansi("模具编号 M-2024-017"), sheet.at(3, 2));
        EXPECT_EQ(utf8_to_ansi("型腔"), sheet.at(3, 5));
        // Item 13 was enabled with an empty text, so no cell appears at (4,2).
        EXPECT_EQ(0u, sheet.cells.count(std::make_pair(4, 2)));
        EXPECT_EQ(utf8_to_ansi("数控程序单"), sheet.at(1, 1));  // the template's own
        EXPECT_EQ(utf8_to_ansi("粗加工"), sheet.at(10, 2));
        EXPECT_EQ("O0001", sheet.at(11, 2));
        EXPECT_EQ(mode.first_time, sheet.at(11, 7));
        EXPECT_EQ(utf8_to_ansi("总计:"), sheet.at(14, 6));
        EXPECT_EQ(mode.first_total, sheet.at(14, 7));
        // The first program's cell carries a full medium frame on all four sides.
        EXPECT_EQ("medium", sheet.frame_at(11, 2));
        EXPECT_EQ(utf8_to_ansi("检"), sheet.at(11, 19));
        ASSERT_EQ(2u, sheet.pictures.size());  // the logo and the part
        // The untouched parts are all still there, the new picture beside them.
        for (const char* part : {"xl/worksheets/sheet2.xml", "xl/media/image1.png", "xl/theme/theme1.xml"})
            EXPECT_EQ(1u, sheet.parts.count(part)) << part;
        // The part's picture is added as a new media part, beside the template's image1.png.
        EXPECT_EQ(1u, sheet.parts.count("xl/media/image2.png"));
    }
}

// The same request through the spreadsheet double, registered for the second
// run only, against a double template of the same geometry and texts.
TEST(FileRoute, GivesWhatTheApplicationRouteGives)
{
    // The file route runs first, while no application is registered.
    full_job file_fill("file_route_same_file", 1);
    ASSERT_TRUE(file_fill.run().empty());
    filled_sheet file_sheet = read_filled(file_fill.path);
    ASSERT_TRUE(file_sheet.ok);

    // The double's template takes its cells from the real template, so both routes start from the
    // same texts.
    filled_sheet template_sheet = read_filled(test_program_dir() + "\\ledgerfill_template.xlsx");
    double_workbook book;
    book.cells = template_sheet.cells;
    book.column_widths[2] = 107.25;  // 20.5 characters of Calibri 11: 143 pixels
    book.row_heights[9] = 30;
    full_job double_fill("file_route_same_double", 1);
    ASSERT_TRUE(write_file(double_fill.path, book.text()));
    // COM and the double's registration last only for the second run. Both are undone before the
    // first assertion that can return early, so a failure cannot leave the double registered.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    HKEY registered = register_excel_double();
    ASSERT_NE(nullptr, registered);
    double_control("reset");
    std::vector<caught_box> boxes = double_fill.run();
    double_model model = read_double_model();
    unregister_excel_double(registered);
    CoUninitialize();
    ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    ASSERT_TRUE(model.found);

    EXPECT_EQ(model.workbook.cells, file_sheet.cells);
    // Every edge of the grid shows the same line: the file's framed cells
    // drawn around one by one, against the lines the double shows.
    std::map<double_edge, std::string> file_lines, double_lines;
    // Each framed cell gives its four edges. An 'h' edge at row r is the top of row r (r+1 is its
    // bottom), and a 'v' edge at column c is its left side. Edges shared by neighbouring framed
    // cells are written by each of them, the later cell in map order last.
    for (const auto& [cell, style] : file_sheet.frames) {
        const auto [row, column] = cell;
        for (const double_edge& edge : {double_edge{'h', row, column}, double_edge{'h', row + 1, column},
                                        double_edge{'v', row, column}, double_edge{'v', row, column + 1}})
            file_lines[edge] = style;
    }
    for (const auto& [edge, line] : model.workbook.lines)
        double_lines[edge] = style_of(line.weight);
    EXPECT_EQ(double_lines, file_lines);
    // The double holds only the added picture, while the file also has the template's logo, so the
    // added one is the file's last picture.
    ASSERT_EQ(1u, model.workbook.pictures.size());
    ASSERT_EQ(2u, file_sheet.pictures.size());
    const double_picture& expected = model.workbook.pictures[0];
    const filled_sheet::rectangle& got = file_sheet.pictures.back();
    // Each side of the rectangle must agree within one point.
    EXPECT_NEAR(expected.left, got.left, 1.0);
    EXPECT_NEAR(expected.top, got.top, 1.0);
    EXPECT_NEAR(expected.width, got.width, 1.0);
    EXPECT_NEAR(expected.height, got.height, 1.0);
}

// ---- what the file route refuses ----------------------------------------------

std::string file_route_failure(const std::string& operation)
{
    // The prefix of a file-route failure up to and including the newline. Callers either check
    // that the text starts with it or append the expected reason.
    return utf8_to_ansi("工作簿操作“") + operation + utf8_to_ansi("”失败!") + "\n";
}

struct refused_fill {
    std::vector<caught_box> boxes;
    std::string before, after;
    std::set<std::string> files;
};

// Runs a request whose workbook `prepare` may change; the workbook's bytes
// before and after, what was shown, and what the directory holds afterwards.
template <typename Prepare, typename During>
refused_fill refuse(const char* name, Prepare prepare, During during)
{
    full_job fill(name, 0);
    // prepare runs after the template and the BMP are written, and before the "before" bytes are
    // read.
    prepare(fill);
    refused_fill result;
    result.before = read_file(fill.path);
    // during is handed the run, so it can hold the workbook open around the call.
    during(fill, [&] { result.boxes = fill.run(); });
    // Clears any read-only attribute a prepare set before the file is read back.
    SetFileAttributesA(fill.path.c_str(), FILE_ATTRIBUTE_NORMAL);
    result.after = read_file(fill.path);
    result.files = files_in(fill.dir);
    return result;
}

// Runs the fill without holding anything open.
void no_hold(const full_job&, const std::function<void()>& run) { run(); }

TEST(FileRoute, RefusesWhatItCannotWriteLeavingTheWorkbookAsItWas)
{
    const std::string only_workbook = utf8_to_ansi("程序单") + ".xlsx";
    {
        SCOPED_TRACE("read-only workbook");
        refused_fill r = refuse(
            "file_route_read_only", [](full_job& f) { SetFileAttributesA(f.path.c_str(), FILE_ATTRIBUTE_READONLY); },
            no_hold);
        ASSERT_EQ(1u, r.boxes.size());
        EXPECT_EQ(0u, r.boxes[0].text.find(file_route_failure("Workbooks.Open"))) << r.boxes[0].text;
        EXPECT_EQ(r.before, r.after);
        EXPECT_EQ(std::set<std::string>{only_workbook}, r.files);
    }
    {
        SCOPED_TRACE("held open by a program that lets others only read it");
        refused_fill r = refuse(
            "file_route_held", [](full_job&) {},
            [](const full_job& f, const std::function<void()>& run) {
                // Sharing read only lets the driver read the file, so it passes the existence
                // check, but not write it. The refusal is therefore reported at Workbooks.Open.
                HANDLE held = CreateFileA(f.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(INVALID_HANDLE_VALUE, held);
                run();
                CloseHandle(held);
            });
        ASSERT_EQ(1u, r.boxes.size());
        EXPECT_EQ(0u, r.boxes[0].text.find(file_route_failure("Workbooks.Open"))) << r.boxes[0].text;
        EXPECT_EQ(r.before, r.after);
        EXPECT_EQ(std::set<std::string>{only_workbook}, r.files);
    }
    {
        // Not even readable: the driver's own check of the file reports it before any route.
        SCOPED_TRACE("held open by a program that shares it with nobody");
        std::string path;
        refused_fill r = refuse(
            "file_route_held_alone", [&](full_job& f) { path = f.path; },
            [](const full_job& f, const std::function<void()>& run) {
                // With no sharing, the driver cannot even read the file, so the existence message
                // is shown instead of a route failure.
                HANDLE held =
                    CreateFileA(f.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(INVALID_HANDLE_VALUE, held);
                run();
                CloseHandle(held);
            });
        ASSERT_EQ(1u, r.boxes.size());
        EXPECT_EQ(utf8_to_ansi("模板文件“") + path + utf8_to_ansi("”, 不存在!"), r.boxes[0].text);
        EXPECT_EQ(r.before, r.after);
        EXPECT_EQ(std::set<std::string>{only_workbook}, r.files);
    }
    // Rows and columns start at 1, and the sheet ends at row 1048576 and column 16384 (XFD). Zero
    // or one past either end is refused with a fixed reason, and nothing is written.
    struct {
        const char* what;
        int32_t row, column;
        const char* operation;
    } const outside[] = {{"row 0", 0, 3, "Cells.Item(0, 3)"},
                         {"column 0", 2, 0, "Cells.Item(2, 0)"},
                         {"beyond the last row", 1048577, 1, "Cells.Item(1048577, 1)"},
                         {"beyond XFD", 2, 16385, "Cells.Item(2, 16385)"}};
    for (const auto& c : outside) {
        SCOPED_TRACE(c.what);
        refused_fill r = refuse(
            "file_route_outside", [&](full_job& f) { set_header(*f.job.request, 2, c.row, c.column); }, no_hold);
        ASSERT_EQ(1u, r.boxes.size());
        EXPECT_EQ(file_route_failure(c.operation) + utf8_to_ansi("行或列超出工作表范围"), r.boxes[0].text);
        EXPECT_EQ(r.before, r.after);
        EXPECT_EQ(std::set<std::string>{only_workbook}, r.files);
    }
}

// The template with its first worksheet's part changed (or, given an empty
// text, left out).
std::string with_first_sheet(const std::function<std::string(const std::string&)>& change)
{
    // Rebuilds the template package. Every other entry is copied raw, the first sheet passes
    // through change, and an empty result drops that entry from the package.
    std::string bytes = program_template(), out;
    package_reader reader;
    package_writer writer;
    EXPECT_TRUE(reader.open(bytes) && writer.open(&out));
    for (const zip_entry& entry : reader.entries()) {
        if (entry.name != "xl/worksheets/sheet1.xml") {
            EXPECT_TRUE(writer.copy_raw(reader, entry));
            continue;
        }
        std::string sheet;
        EXPECT_TRUE(reader.read(entry, &sheet, 1 << 24));
        std::string changed = change(sheet);
        if (!changed.empty()) {
            EXPECT_TRUE(writer.add(entry.name, changed));
        }
    }
    EXPECT_TRUE(writer.close());
    return out;
}

TEST(FileRoute, AFirstSheetThatCannotBeReadRefusesTheWorkbookAndTheSecondIsNeverFilled)
{
    struct {
        const char* what;
        std::function<std::string(const std::string&)> change;
    } const cases[] = {
        {"cut after 200 bytes", [](const std::string& sheet) { return sheet.substr(0, 200); }},
        {"not well-formed",
         [](const std::string& sheet) {
             std::string broken = sheet;
             // Erasing 5 characters at the closing tag turns "</sheetData>" into "etData>", so the
             // XML is no longer well-formed.
             broken.erase(broken.find("</sheetData>"), 5);
             return broken;
         }},
        {"missing from the package", [](const std::string&) { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = with_first_sheet(c.change);
        refused_fill r = refuse(
            "file_route_first_sheet", [&](full_job& f) { ASSERT_TRUE(write_file(f.path, damaged)); }, no_hold);
        ASSERT_EQ(1u, r.boxes.size());
        // A first sheet that cannot be read gets the same start-up message as when no application
        // can start, and the damaged bytes are left as they were.
        EXPECT_EQ(utf8_to_ansi("无法启动excel服务器!"), r.boxes[0].text);
        EXPECT_EQ(damaged, r.after);
        EXPECT_EQ(std::set<std::string>{utf8_to_ansi("程序单") + ".xlsx"}, r.files);
    }
}

TEST(FileRoute, AProtectedFirstSheetRefusesTheFirstTextIntoALockedCellAsTheApplicationDoes)
{
    std::string protected_template = with_first_sheet([](const std::string& sheet) {
        std::string changed = sheet;
        // The 12 is the length of "</sheetData>", so the protection element goes right after the
        // sheet data, as the sheet's element order requires.
        changed.insert(changed.find("</sheetData>") + 12, "<sheetProtection sheet=\"1\"/>");
        return changed;
    });
    refused_fill r = refuse(
        "file_route_protected", [&](full_job& f) { ASSERT_TRUE(write_file(f.path, protected_template)); }, no_hold);
    ASSERT_EQ(1u, r.boxes.size());
    const std::string& text = r.boxes[0].text;
    // The message names the Cells.Item operation, then names the cell after a newline, and ends
    // with the locked-cell reason.
    EXPECT_EQ(0u, text.find(utf8_to_ansi("工作簿操作“Cells.Item("))) << text;
    std::string cell_named = utf8_to_ansi("\n单元格 ");
    std::string locked = utf8_to_ansi(" 已锁定, 工作表受保护");
    ASSERT_NE(std::string::npos, text.find(cell_named)) << text;
    EXPECT_EQ(text.size() - locked.size(), text.rfind(locked)) << text;
    EXPECT_EQ(protected_template, r.after);
    EXPECT_EQ(std::set<std::string>{utf8_to_ansi("程序单") + ".xlsx"}, r.files);
}

TEST(FileRoute, AMoveThatFailsLeavesNoTemporaryFileBehind)
{
    // Another program holds the workbook open without letting it be
    // replaced: the new package is written, its move fails.
    refused_fill r = refuse(
        "file_route_move", [](full_job&) {},
        [](const full_job& f, const std::function<void()>& run) {
            // Sharing read and write but not delete lets the driver read the file and write its
            // new package. Only the move over the held workbook fails, which is reported as
            // Workbook.Save.
            HANDLE held = CreateFileA(f.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
            run();
            CloseHandle(held);
        });
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_EQ(0u, r.boxes[0].text.find(file_route_failure("Workbook.Save"))) << r.boxes[0].text;
    EXPECT_EQ(r.before, r.after);
    EXPECT_EQ(std::set<std::string>{utf8_to_ansi("程序单") + ".xlsx"}, r.files);
}

// While it lives, .xlsx files open with a command that writes the path it
// was given into `marker`.
class workbook_association {
public:
    // Maps .xlsx to a ProgID whose open command uses cmd to echo the path (%1) into marker. ok is
    // true only if both keys were set.
    explicit workbook_association(const std::string& marker)
    {
        std::string command = "C:\\windows\\system32\\cmd.exe /c echo %1>\"" + marker + "\"";
        ok_ = set(".xlsx", "camtools.test.workbook") &&
              set("camtools.test.workbook\\shell\\open\\command", command.c_str());
    }
    ~workbook_association()
    {
        // Removes both trees, including whatever .xlsx key was there.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "camtools.test.workbook");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".xlsx");
    }
    workbook_association(const workbook_association&) = delete;
    workbook_association& operator=(const workbook_association&) = delete;
    bool ok() const { return ok_; }

private:
    static bool set(const char* key, const char* value)
    {
        HKEY opened = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // The size includes the terminating NUL, as REG_SZ data needs.
        bool done = RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                   static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
        RegCloseKey(opened);
        return done;
    }
    bool ok_ = false;
};

TEST(FileRoute, TheFilledWorkbookIsOpenedForTheUser)
{
    full_job fill("file_route_opened", 0);
    std::string marker = fill.dir + "\\opened.txt";
    std::string opened;
    {
        workbook_association association(marker);
        ASSERT_TRUE(association.ok());
        ASSERT_TRUE(fill.run().empty());
        // The program is started, not waited for.
        for (int wait = 0; wait < 100 && opened.empty(); ++wait) {
            Sleep(100);
            opened = read_file(marker);
        }
    }
    // The echoed path must name the job's directory and the .xlsx extension.
    EXPECT_NE(std::string::npos, opened.find("file_route_opened")) << opened;
    EXPECT_NE(std::string::npos, opened.find(".xlsx")) << opened;
}

// The route's steps failed one at a time through the library's test build
// (bin/throwing/), which fails the step LEDGERFILL_FAULT names: every package
// edit in turn, then the PNG encoding and the temporary file's write, flush
// and move. Each time: one message, the workbook as it was, no temporary
// file, nothing held afterwards.
TEST(FileRoute, EveryStepThatFailsIsToldOnceAndLeavesTheWorkbookAsItWas)
{
    loaded_library faulty(test_program_dir() + "\\throwing\\ledgerfill.dll");
    ASSERT_TRUE(faulty) << faulty.load_error();
    auto fill = faulty.entry<excel_file_2010_fn>("excel_file_2010");
    const std::string only_workbook = utf8_to_ansi("程序单") + ".xlsx";
    struct outcome {
        std::vector<caught_box> boxes;
        bool unchanged = false;
        std::set<std::string> files;
    };
    auto run = [&](const std::string& fault) {
        full_job job("file_route_sweep", 1);
        // Every run is a fresh job in hours mode with picture_trimmed set.
        job.job.request->picture_trimmed = 1;
        std::string before = read_file(job.path);
        outcome o;
        // fault_probe reads the variable at each step and restarts its edit count when the value
        // changes. Each "edit:N" therefore counts from this run's first edit, and clearing the
        // variable afterwards lets the next run start fresh.
        SetEnvironmentVariableA("LEDGERFILL_FAULT", fault.c_str());
        {
            message_box_catcher boxes;
            fill(job.job.request.get(), job.job.programs.front().get());
            o.boxes = boxes.boxes();
        }
        SetEnvironmentVariableA("LEDGERFILL_FAULT", nullptr);
        o.unchanged = read_file(job.path) == before;
        o.files = files_in(job.dir);
        return o;
    };
    // A run with no fault must succeed. The one-time setup it does stays in place, so the counters
    // read next leave it out.
    ASSERT_TRUE(run("").boxes.empty());  // what the first call sets up stays
    process_counters before = read_process_counters();

    int edits = 0;
    // The sweep goes edit:1, edit:2, and so on. While N is within the number of edits, the fill
    // reports out of memory and leaves the file. The first N that shows no box and changes the
    // file was never reached, so there are N-1 edits; if that never happens, edits stays 0.
    for (int n = 1; n < 2000; ++n) {
        std::string fault = "edit:" + std::to_string(n);
        outcome o = run(fault);
        if (o.boxes.empty() && !o.unchanged) {
            edits = n - 1;  // every edit has been failed once
            break;
        }
        SCOPED_TRACE(fault);
        ASSERT_EQ(1u, o.boxes.size());
        EXPECT_EQ(0u, o.boxes[0].text.find(utf8_to_ansi("工作簿操作“"))) << o.boxes[0].text;
        EXPECT_NE(std::string::npos, o.boxes[0].text.find(utf8_to_ansi("”失败!\n内存不足"))) << o.boxes[0].text;
        EXPECT_TRUE(o.unchanged);
        EXPECT_EQ(std::set<std::string>{only_workbook}, o.files);
    }
    EXPECT_GT(edits, 50);
    // These faults fire each time their step runs, not at a count.
    const struct {
        const char* fault;
        const char* message;
    } steps[] = {
        {"png", "工作簿操作“Shapes.AddPicture”失败!\n图片文件无法转换为 PNG"},
        {"write", "工作簿操作“Workbook.Save”失败!\n"},
        {"flush", "工作簿操作“Workbook.Save”失败!\n"},
        {"move", "工作簿操作“Workbook.Save”失败!\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.fault);
        outcome o = run(step.fault);
        ASSERT_EQ(1u, o.boxes.size());
        EXPECT_EQ(0u, o.boxes[0].text.find(utf8_to_ansi(step.message))) << o.boxes[0].text;
        EXPECT_TRUE(o.unchanged);
        EXPECT_EQ(std::set<std::string>{only_workbook}, o.files);
    }
    // After every faulted run, the handle, GDI object and TLS slot counts match the count before,
    // and private bytes have grown by less than 1 MB.
    process_counters after = read_process_counters();
    EXPECT_EQ(before.kernel_handles, after.kernel_handles) << describe(before) << " / " << describe(after);
    EXPECT_EQ(before.gdi_objects, after.gdi_objects);
    EXPECT_EQ(before.free_tls_slots, after.free_tls_slots);
    EXPECT_LT(after.private_bytes, before.private_bytes + (1u << 20)) << describe(before) << " / " << describe(after);
}

TEST(FileRoute, WhatIsNotAWorkbookPackageKeepsTheStartUpMessage)
{
    // Two inputs that do not open as a package: the 8 bytes named legacy followed by 4096 zeros,
    // and the real template cut to its first 3000 bytes.
    const std::string legacy = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0');
    const std::string cut = program_template().substr(0, 3000);
    for (const std::string* bytes : {&legacy, &cut}) {
        full_job fill("file_route_legacy", 0);
        std::string path = fill.dir + "\\sheet.xls";
        ASSERT_TRUE(write_file(path, *bytes));
        // Points the request at the .xls file, whose bytes must come back unchanged.
        std::strcpy(fill.job.request->workbook_path, path.c_str());
        std::vector<caught_box> boxes = fill.run();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(utf8_to_ansi("无法启动excel服务器!"), boxes[0].text);
        EXPECT_EQ(*bytes, read_file(path));
    }
}

}  // namespace
