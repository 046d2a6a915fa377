// What the package editor holds of an open package, shared by the files that
// edit its parts: the package and its relationships and content types
// (workbook_package.cpp), the worksheet's cells (worksheet.cpp), the styles
// (styles.cpp), the drawing (drawing.cpp) and the sheet's geometry
// (geometry.cpp).
#pragma once

#include "injected_fault.h"
#include "messages.h"
#include "package_xml.h"
#include "package_zip.h"
#include "workbook_package.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

constexpr unsigned parse_options =
    (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

constexpr char relationships_ns[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Cell references. column_number reads the column letters at `text` and moves
// past them; 0 when there are none or too many.
int32_t column_number(const char*& text);
std::string column_letters(int32_t column);
std::string reference_text(int32_t row, int32_t column);  // "C7"
// A plain reference ("C7", no '$') of a cell of a worksheet.
bool cell_of_reference(const char* reference, cell_position* cell);
// "Range(first, last)", as the application route names the lookup.
std::string range_operation(const char* first_cell, const char* last_cell);

// One XML part, parsed.
struct xml_part {
    std::string name;
    std::string text;  // the XML the document was parsed from, in place
    pugi::xml_document document;
    bool changed = false;
    bool created = false;
};

// The entries of one list of the styles (borders, cellXfs), each known by its
// printed form, so that an entry is added only when it is new.
struct interned_list {
    std::map<std::string, unsigned> ids;
    bool indexed = false;
};

struct workbook_package::parts {
    // ---- the package (workbook_package.cpp)
    std::string bytes;
    package_reader reader;
    std::map<std::string, const zip_entry*> entries;
    std::map<std::string, std::unique_ptr<xml_part>> xml;
    std::map<std::string, std::string> media;  // new binary parts
    std::set<std::string> removed;

    xml_part* content_types = nullptr;
    xml_part* workbook = nullptr;
    xml_part* sheet = nullptr;
    std::string sheet_name;  // the first worksheet's part, once found

    bool exists(const std::string& name) const;

    // Why the last load() gave nothing, and what it was asked for.
    enum class load_error { none, missing, too_large, damaged, malformed };
    load_error last_error = load_error::none;
    std::string last_name;
    size_t xml_read = 0;  // bytes of all XML parts read so far

    // The part's XML, parsed; null (with last_error) when it is missing,
    // over the limit or damaged. The size is checked before anything is
    // inflated or parsed. Memory running out throws std::bad_alloc, for the
    // operation to report.
    xml_part* load(const std::string& name, size_t limit = xml_read_limit);
    // Why the last part could not be loaded, in the user's words: its size,
    // or else `otherwise`, the template's fault.
    std::string load_failure(const std::string& otherwise) const;
    xml_part* create(const std::string& name, const char* text);
    // A free part name: prefix + N + suffix.
    std::string free_name(const std::string& prefix, const char* suffix) const;

    // The relationships of a part, made when it has none yet.
    xml_part* relationships(const std::string& part, bool make);
    // The part a relationship of `part` leads to, by Id or by type.
    std::string related(const std::string& part, const char* id, const char* type_tail = nullptr);
    // Adds a relationship from `part` to `target_part`; its new Id.
    std::string relate(const std::string& part, const char* type, const std::string& target_part);
    void content_type_override(const std::string& part, const char* type);
    void content_type_default(const char* extension, const char* type);

    // ---- the worksheet's cells (worksheet.cpp)
    pugi::xml_node sheet_data;
    std::map<int32_t, pugi::xml_node> rows;
    bool formula_replaced = false;
    int32_t min_row = 0, max_row = 0, min_column = 0, max_column = 0;  // written cells

    bool index_sheet();
    // The cell's element, made where none was stored with the format the
    // application gives a new cell: its row's, or else its column's.
    pugi::xml_node cell(int32_t row, int32_t column);
    unsigned new_cell_format(pugi::xml_node row, int32_t column) const;
    // On a protected sheet, whether the cell refuses a new value: a locked
    // format outside the ranges anyone may edit.
    bool write_refused(int32_t row, int32_t column);
    // Whether the sheet is protected and its protection takes in `what`
    // ("formatCells", "objects"), an attribute with this default.
    bool protects(const char* what, bool by_default) const;
    void replace_shared_formula(pugi::xml_node master);
    void update_dimension();

    // ---- styles (styles.cpp)
    xml_part* styles = nullptr;
    interned_list known_borders, known_formats;
    // Frames: cell format (style index, edges, line style) -> new style index.
    std::map<std::tuple<unsigned, unsigned, std::string>, unsigned> framed_formats;

    bool load_styles();
    // Whether cells of this format are locked (the application's default).
    bool format_locked(unsigned format);
    unsigned framed_format(unsigned format, unsigned edges, const std::string& line);

    // ---- tables of the worksheet (tables.cpp)
    struct table {
        xml_part* part;
        int32_t top, left, bottom, right;
        bool heading, totals;  // whether the first and last rows are those
    };
    std::vector<table> tables;
    bool tables_found = false;
    void find_tables();
    // The text a cell of a table's heading row takes for `text`, the table's
    // column renamed after it; totals labels follow the totals row. Other
    // cells keep `text`.
    std::string text_in_tables(int32_t row, int32_t column, const std::string& text);

    // ---- geometry (geometry.cpp)
    int digit_width = 7;
    double default_row_height = 15;
    int default_column_pixels = 64;
    struct column_span {
        int32_t min, max;
        int pixels;
    };
    std::vector<column_span> column_spans;
    bool geometry_ready = false;
    void prepare_geometry();
    double column_width(int32_t column) const;
    double row_height(int32_t row) const;
    double columns_left(int32_t column) const;  // points left of the column
    double rows_top(int32_t row) const;
};

template <typename Name, typename Body>
failure workbook_package::guarded(Name name, Body body)
{
    try {
        if (injected_fault("edit"))
            throw std::bad_alloc();
        return body();
    } catch (const std::bad_alloc&) {
        return fail(name(), message::out_of_memory);
    }
}
