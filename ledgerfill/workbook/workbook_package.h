// A workbook file (Office Open XML package) filled in place of the
// spreadsheet application: the first worksheet's cells, frames, geometry and
// pictures. Platform-free: the package comes in and goes out as bytes.
#pragma once

#include "sheet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The limits of a worksheet.
constexpr int32_t sheet_rows = 1048576;
constexpr int32_t sheet_columns = 16384;

// The most the fill takes on, so that a fill at these limits still fits a
// 32-bit host beside the host's own memory: the template file (read whole),
// the first worksheet's XML, and all XML parts it reads together. The parsed
// tree takes about five times the XML it is read from.
constexpr uint64_t template_file_limit = uint64_t(64) << 20;
constexpr size_t worksheet_part_limit = size_t(64) << 20;
constexpr size_t xml_read_limit = size_t(80) << 20;

struct cell_position {
    int32_t row = 0, column = 0;  // 1-based
};

// Reads an A1-style reference ("C7", "$AB$7"); false when it names no cell of
// a worksheet.
bool parse_cell_reference(const char* text, cell_position* cell);

// Whether the bytes start like a zip file, the container of every workbook
// package (a legacy .xls and an encrypted package are compound files).
bool looks_like_zip(const std::string& bytes);

class workbook_package {
public:
    workbook_package();
    ~workbook_package();
    workbook_package(const workbook_package&) = delete;
    workbook_package& operator=(const workbook_package&) = delete;
    workbook_package(workbook_package&&) noexcept;
    workbook_package& operator=(workbook_package&&) noexcept;

    // Every operation returns its failure, empty when it succeeded.

    // Reads a package and its first worksheet in the workbook's sheet order.
    // Fails when the bytes are not a workbook package whose first worksheet
    // can be read; then damaged() tells a damaged or foreign file from a
    // package refused for its size or for want of memory.
    failure open(std::string bytes);
    bool damaged() const { return damaged_; }

    // Writes a UTF-8 text as the cell's text, keeping its style; an empty text
    // empties the cell.
    failure write_cell_text(int32_t row, int32_t column, const std::string& text);
    // A frame around the range (BorderAround of the application): weight 1
    // hairline, 2 thin, -4138 medium, 4 thick; black.
    failure frame_range(const char* first_cell, const char* last_cell, int16_t weight);
    // Left, Top, Width and Height of the range in points.
    failure range_geometry(const char* first_cell, const char* last_cell, range_box* box);
    // Embeds a PNG picture at the given place and size in points, moving
    // with the cells it starts in.
    failure add_png_picture(const std::string& png, double left, double top, double width, double height);

    // The whole package with the changes: parts that were not changed are
    // copied as they were stored.
    failure save(std::string* bytes);

    // The part name of the first worksheet ("xl/worksheets/sheet1.xml").
    const std::string& worksheet_part() const;

private:
    struct parts;
    static failure fail(const std::string& operation, const std::string& reason);
    // Runs an operation's body; memory running out on the way is the
    // operation's failure, named by name().
    template <typename Name, typename Body>
    static failure guarded(Name name, Body body);

    std::unique_ptr<parts> parts_;
    bool damaged_ = false;
};
