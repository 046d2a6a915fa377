// A small workbook package made in memory, part by part, for the editor's
// tests and its fuzz target.
#pragma once

#include "package_zip.h"

#include <map>
#include <string>

namespace small_package {

// Declares content types by extension for rels and xml parts and overrides for the workbook and
// its one worksheet; a test adding a part of another type inserts its override before </Types>.
const char content_types[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>";

// The package's root relationship, pointing at xl/workbook.xml.
const char package_rels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

// One sheet, whose r:id rId1 is resolved through workbook_rels.
const char workbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// Targets are relative to xl/, so worksheets/sheet1.xml names xl/worksheets/sheet1.xml.
const char workbook_rels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// Wraps the given content in a worksheet root that declares only the main namespace; a sheet
// needing r:id attributes must add the r namespace itself.
inline std::string sheet(const std::string& inside)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + inside +
           "</worksheet>";
}

// Part name -> content.
using part_map = std::map<std::string, std::string>;

// The five parts a package needs to open, with the worksheet's content given or an empty
// sheetData.
inline part_map minimal(const std::string& sheet_inside = "<sheetData/>")
{
    return {{"[Content_Types].xml", content_types},
            {"_rels/.rels", package_rels},
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", workbook_rels},
            {"xl/worksheets/sheet1.xml", sheet(sheet_inside)}};
}

// Parts go into the zip in the map's key order: [Content_Types].xml first, then _rels/.rels, then
// the xl/ parts. The bytes are returned after close().
inline std::string zipped(const part_map& parts)
{
    std::string bytes;
    package_writer writer;
    writer.open(&bytes);
    for (const auto& part : parts)
        writer.add(part.first, part.second);
    writer.close();
    return bytes;
}

}  // namespace small_package
