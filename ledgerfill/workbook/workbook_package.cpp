#include "workbook_package.h"

#include "injected_fault.h"
#include "messages.h"
#include "package_zip.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

namespace {

constexpr unsigned parse_options =
    (pugi::parse_default & ~pugi::parse_wconv_attribute) | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

const char content_types_part[] = "[Content_Types].xml";
const char relationships_ns[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char drawing_ns[] = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
const char drawingml_ns[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char drawing_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const char image_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char styles_type[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char drawing_content_type[] = "application/vnd.openxmlformats-officedocument.drawing+xml";
const char styles_content_type[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

constexpr double points_per_pixel = 0.75;  // 96 pixels to the inch
constexpr long long emu_per_point = 12700;

bool ends_with(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string directory_of(const std::string& part)
{
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relationships_part(const std::string& part)
{
    size_t slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// The part a relationship target names, relative to its source part.
std::string resolve_target(const std::string& source_part, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : directory_of(source_part) + target;
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string piece = path.substr(at, slash - at);
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        at = slash + 1;
    }
    std::string resolved;
    for (const auto& piece : pieces)
        resolved += (resolved.empty() ? "" : "/") + piece;
    return resolved;
}

// The target that names `part` from `source_part`.
std::string relative_target(const std::string& source_part, const std::string& part)
{
    std::string from = directory_of(source_part);
    size_t common = 0;
    for (size_t i = 0; i < from.size() && i < part.size() && from[i] == part[i]; ++i)
        if (from[i] == '/')
            common = i + 1;
    std::string target;
    for (size_t i = common; i < from.size(); ++i)
        if (from[i] == '/')
            target += "../";
    return target + part.substr(common);
}

// The local name of an element or attribute ("r:id" -> "id").
const char* local_name(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The prefix of an element with its colon ("xdr:wsDr" -> "xdr:"), or "".
std::string prefix_of(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon + 1) : std::string();
}

// The value of the first attribute with this local name and a prefix (r:id).
pugi::xml_attribute prefixed_attribute(pugi::xml_node node, const char* local)
{
    for (pugi::xml_attribute a : node.attributes())
        if (std::strchr(a.name(), ':') && std::strcmp(local_name(a.name()), local) == 0)
            return a;
    return {};
}

// Column letters ("AB") to a number, 0 when there are none or too many.
int32_t column_number(const char*& text)
{
    int32_t column = 0;
    int letters = 0;
    while (std::isalpha(static_cast<unsigned char>(*text))) {
        if (++letters > 3)
            return 0;
        column = column * 26 + (std::toupper(static_cast<unsigned char>(*text)) - 'A' + 1);
        ++text;
    }
    return column;
}

std::string column_letters(int32_t column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

std::string reference_text(int32_t row, int32_t column) { return column_letters(column) + std::to_string(row); }

// "Range(first, last)", as the application route names the lookup.
std::string range_operation(const char* first_cell, const char* last_cell)
{
    return std::string("Range(") + (first_cell ? first_cell : "") + ", " + (last_cell ? last_cell : "") + ")";
}

bool cell_of_reference(const char* reference, cell_position* cell)
{
    const char* at = reference;
    cell->column = column_number(at);
    int32_t row = 0;
    int digits = 0;
    while (*at >= '0' && *at <= '9' && digits < 8) {
        row = row * 10 + (*at++ - '0');
        ++digits;
    }
    cell->row = row;
    return *at == '\0' && cell->column >= 1 && cell->column <= sheet_columns && row >= 1 && row <= sheet_rows;
}

// A cell text as SpreadsheetML stores it: characters XML cannot carry, and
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

struct string_writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string serialized(pugi::xml_node node)
{
    string_writer out;
    node.print(out, "", pugi::format_raw);
    return out.text;
}

// pugixml answers an allocation that failed with an empty handle or false,
// and the tree would be saved without what was added. Every node, attribute
// and value added goes through here: such a result becomes std::bad_alloc,
// which the operation reports as a shortage of memory.
template <typename Added>
Added checked(Added added)
{
    if (!added)
        throw std::bad_alloc();
    return added;
}

// An attribute added with its value.
template <typename Value>
pugi::xml_attribute add_attribute(pugi::xml_node node, const char* name, const Value& value)
{
    pugi::xml_attribute attribute = checked(node.append_attribute(name));
    checked(attribute.set_value(value));
    return attribute;
}

// An attribute set, added first when it is missing.
template <typename Value>
void set_attribute(pugi::xml_node node, const char* name, const Value& value)
{
    if (pugi::xml_attribute attribute = node.attribute(name))
        checked(attribute.set_value(value));
    else
        add_attribute(node, name, value);
}

// A deep copy of `source` appended to `parent`. pugixml leaves out what it
// could not allocate without saying so: the copy must print as the source.
pugi::xml_node append_copy(pugi::xml_node parent, pugi::xml_node source)
{
    pugi::xml_node copy = checked(parent.append_copy(source));
    if (serialized(copy) != serialized(source))
        throw std::bad_alloc();
    return copy;
}

// Inserts a child named `name` before the first child that the schema puts
// after it (any of `later`), or at the end.
pugi::xml_node insert_in_order(pugi::xml_node parent, const char* name, std::initializer_list<const char*> later)
{
    for (pugi::xml_node child : parent.children())
        for (const char* l : later)
            if (std::strcmp(local_name(child.name()), l) == 0)
                return checked(parent.insert_child_before(name, child));
    return checked(parent.append_child(name));
}

// The maximum digit width in pixels of a font at the application's 96 dpi:
// the digit advance of the common faces as a share of their em.
int max_digit_width(const std::string& face, double size)
{
    static const std::pair<const char*, double> digit_share[] = {
        {"Calibri", 0.507},       {"Arial", 0.556},          {"Liberation Sans", 0.556}, {"Helvetica", 0.556},
        {"Times New Roman", 0.5}, {"Liberation Serif", 0.5}, {"Cambria", 0.556},         {"Verdana", 0.636},
        {"Tahoma", 0.546},        {"Segoe UI", 0.559},       {"DejaVu Sans", 0.636},     {"Aptos Narrow", 0.52},
    };
    double share = 0.5;  // the CJK faces (宋体, 等线, 微软雅黑) have half-width digits
    for (const auto& known : digit_share)
        if (face == known.first)
            share = known.second;
    int width = static_cast<int>(std::lround(size * 96.0 / 72.0 * share));
    return std::max(width, 1);
}

}  // namespace

bool parse_cell_reference(const char* text, cell_position* cell)
{
    if (!text)
        return false;
    std::string plain;
    for (const char* at = text; *at; ++at)
        if (*at != '$')
            plain += *at;
    return cell_of_reference(plain.c_str(), cell);
}

bool looks_like_zip(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04", 4) == 0; }

struct xml_part {
    std::string name;
    std::string text;  // the XML the document was parsed from, in place
    pugi::xml_document document;
    bool changed = false;
    bool created = false;
};

struct workbook_package::parts {
    std::string bytes;
    package_reader reader;
    std::map<std::string, const zip_entry*> entries;
    std::map<std::string, std::unique_ptr<xml_part>> xml;
    std::map<std::string, std::string> media;  // new binary parts
    std::set<std::string> removed;

    xml_part* content_types = nullptr;
    xml_part* workbook = nullptr;
    xml_part* sheet = nullptr;
    xml_part* styles = nullptr;
    pugi::xml_node sheet_data;
    std::map<int32_t, pugi::xml_node> rows;
    bool formula_replaced = false;
    int32_t min_row = 0, max_row = 0, min_column = 0, max_column = 0;  // written cells

    // Frames: cell format (style index, edges, line style) -> new style index.
    bool styles_indexed = false;
    std::map<std::string, int> border_ids, format_ids;
    std::map<std::tuple<unsigned, unsigned, std::string>, unsigned> framed_formats;

    bool exists(const std::string& name) const
    {
        return (entries.count(name) && !removed.count(name)) || xml.count(name) || media.count(name);
    }

    // Why the last load() gave nothing, and what it was asked for.
    enum class load_error { none, missing, too_large, damaged, malformed };
    load_error last_error = load_error::none;
    std::string last_name;
    size_t xml_read = 0;  // bytes of all XML parts read so far

    // The part's XML, parsed; null (with last_error) when it is missing,
    // over the limit or damaged. The size is checked before anything is
    // inflated or parsed. Memory running out throws std::bad_alloc, for the
    // operation to report.
    xml_part* load(const std::string& name, size_t limit = xml_read_limit)
    {
        auto found = xml.find(name);
        if (found != xml.end())
            return found->second.get();
        last_error = load_error::none;
        last_name = name;
        limit = std::min(limit, xml_read_limit - xml_read);
        auto entry = entries.find(name);
        if (entry == entries.end()) {
            last_error = load_error::missing;
            return nullptr;
        }
        if (entry->second->info.uncompressed_size > limit) {
            last_error = load_error::too_large;
            return nullptr;
        }
        auto part = std::make_unique<xml_part>();
        part->name = name;
        if (!reader.read(*entry->second, &part->text, limit)) {
            last_error = load_error::damaged;
            return nullptr;
        }
        xml_read += part->text.size();
        pugi::xml_parse_result parsed =
            part->document.load_buffer_inplace(&part->text[0], part->text.size(), parse_options, pugi::encoding_auto);
        if (parsed.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
        if (!parsed) {
            last_error = load_error::malformed;
            return nullptr;
        }
        return xml.emplace(name, std::move(part)).first->second.get();
    }

    // Why the last part could not be loaded, in the user's words: its size,
    // or else `otherwise`, the template's fault.
    std::string load_failure(const std::string& otherwise) const
    {
        return last_error == load_error::too_large
                   ? message::part_too_large(last_name, last_name == sheet_name ? worksheet_part_limit : xml_read_limit)
                   : otherwise;
    }
    std::string sheet_name;  // the first worksheet's part, once found

    xml_part* create(const std::string& name, const char* text)
    {
        auto part = std::make_unique<xml_part>();
        part->name = name;
        checked(static_cast<bool>(part->document.load_string(text, parse_options)));
        part->changed = part->created = true;
        return xml.emplace(name, std::move(part)).first->second.get();
    }

    // The relationships of a part, made when it has none yet.
    xml_part* relationships(const std::string& part, bool make)
    {
        std::string name = relationships_part(part);
        xml_part* rels = load(name);
        if (!rels && make && !entries.count(name))
            rels =
                create(name, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
        return rels && rels->document.child("Relationships") ? rels : nullptr;
    }

    // The part a relationship of `part` leads to, by Id or by type.
    std::string related(const std::string& part, const char* id, const char* type_tail = nullptr)
    {
        xml_part* rels = relationships(part, false);
        if (!rels)
            return {};
        for (pugi::xml_node r : rels->document.child("Relationships").children("Relationship")) {
            if ((id && std::strcmp(r.attribute("Id").value(), id) == 0) ||
                (type_tail && ends_with(r.attribute("Type").value(), type_tail))) {
                if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                    return {};
                return resolve_target(part, r.attribute("Target").value());
            }
        }
        return {};
    }

    // Adds a relationship from `part` to `target_part`; its new Id.
    std::string relate(const std::string& part, const char* type, const std::string& target_part)
    {
        xml_part* rels = relationships(part, true);
        if (!rels)
            return {};
        pugi::xml_node root = rels->document.child("Relationships");
        std::set<std::string> ids;
        for (pugi::xml_node r : root.children("Relationship"))
            ids.insert(r.attribute("Id").value());
        std::string id;
        for (int n = 1; id.empty() || ids.count(id); ++n)
            id = "rId" + std::to_string(n);
        pugi::xml_node r = checked(root.append_child("Relationship"));
        add_attribute(r, "Id", id.c_str());
        add_attribute(r, "Type", type);
        add_attribute(r, "Target", relative_target(part, target_part).c_str());
        rels->changed = true;
        return id;
    }

    void content_type_override(const std::string& part, const char* type)
    {
        pugi::xml_node types = content_types->document.child("Types");
        pugi::xml_node o = checked(types.append_child("Override"));
        add_attribute(o, "PartName", ("/" + part).c_str());
        add_attribute(o, "ContentType", type);
        content_types->changed = true;
    }

    void content_type_default(const char* extension, const char* type)
    {
        pugi::xml_node types = content_types->document.child("Types");
        for (pugi::xml_node d : types.children("Default"))
            if (strcasecmp_ascii(d.attribute("Extension").value(), extension))
                return;
        pugi::xml_node d = checked(types.prepend_child("Default"));
        add_attribute(d, "Extension", extension);
        add_attribute(d, "ContentType", type);
        content_types->changed = true;
    }

    static bool strcasecmp_ascii(const char* a, const char* b)
    {
        for (; *a && *b; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
                return false;
        return *a == *b;
    }

    // A free part name: prefix + N + suffix.
    std::string free_name(const std::string& prefix, const char* suffix) const
    {
        for (int n = 1;; ++n) {
            std::string name = prefix + std::to_string(n) + suffix;
            if (!exists(name))
                return name;
        }
    }

    pugi::xml_node cell(int32_t row, int32_t column);
    bool index_sheet();
    void replace_shared_formula(pugi::xml_node master);
    bool load_styles();
    unsigned framed_format(unsigned format, unsigned edges, const std::string& line);
    void update_dimension();

    // Geometry.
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

// ---- opening ------------------------------------------------------------------

workbook_package::workbook_package() = default;
workbook_package::~workbook_package() = default;
workbook_package::workbook_package(workbook_package&&) noexcept = default;
workbook_package& workbook_package::operator=(workbook_package&&) noexcept = default;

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

failure workbook_package::fail(const std::string& operation, const std::string& reason) { return {operation, reason}; }

const std::string& workbook_package::worksheet_part() const
{
    static const std::string none;
    return parts_ && parts_->sheet ? parts_->sheet->name : none;
}

failure workbook_package::open(std::string bytes)
{
    const char* operation = "Workbooks.Open";
    damaged_ = true;
    try {
        parts_ = std::make_unique<parts>();
        parts& p = *parts_;
        p.bytes = std::move(bytes);
        if (!looks_like_zip(p.bytes) || !p.reader.open(p.bytes))
            return fail(operation, message::not_a_workbook);
        for (const zip_entry& entry : p.reader.entries())
            if (!p.entries.emplace(entry.name, &entry).second)
                return fail(operation, std::string(message::duplicate_part) + entry.name);

        // A part refused for its size is not damage.
        auto refused = [&](const std::string& reason) {
            damaged_ = p.last_error != parts::load_error::too_large;
            return fail(operation, p.load_failure(reason));
        };
        p.content_types = p.load(content_types_part);
        if (!p.content_types || !p.content_types->document.child("Types"))
            return refused(message::no_content_types);
        std::string workbook_name = p.related("", nullptr, "/officeDocument");
        p.workbook = workbook_name.empty() ? nullptr : p.load(workbook_name);
        if (!p.workbook || !p.workbook->document.child("workbook"))
            return refused(message::no_workbook_part);
        xml_part* rels = p.relationships(workbook_name, false);
        if (!rels)
            return refused(message::no_writable_sheet);

        // The first worksheet in the workbook's own order (chart sheets are
        // not worksheets) or nothing: a sheet that cannot be read is never
        // passed over for the next one, which the caller did not ask for.
        for (pugi::xml_node s : p.workbook->document.child("workbook").child("sheets").children("sheet")) {
            pugi::xml_attribute id = prefixed_attribute(s, "id");
            pugi::xml_node relationship;
            for (pugi::xml_node r : rels->document.child("Relationships").children("Relationship"))
                if (id && std::strcmp(r.attribute("Id").value(), id.value()) == 0) {
                    relationship = r;
                    break;
                }
            if (!relationship)
                return fail(operation, message::first_sheet_unreadable + std::string(s.attribute("name").value()));
            if (!ends_with(relationship.attribute("Type").value(), "/worksheet"))
                continue;
            p.sheet_name = resolve_target(workbook_name, relationship.attribute("Target").value());
            p.sheet = p.load(p.sheet_name, worksheet_part_limit);
            if (!p.sheet)
                return refused(message::first_sheet_unreadable + p.sheet_name);
            break;
        }
        if (!p.sheet || !p.index_sheet())
            return fail(operation, message::no_writable_sheet);
    } catch (const std::bad_alloc&) {
        damaged_ = false;
        return fail(operation, message::out_of_memory);
    }
    damaged_ = false;
    return failure{};
}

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

// ---- cells --------------------------------------------------------------------

namespace {

int32_t column_of_cell(pugi::xml_node c)
{
    const char* r = c.attribute("r").value();
    return column_number(r);
}

}  // namespace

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

// ---- frames -------------------------------------------------------------------

bool workbook_package::parts::load_styles()
{
    std::string name = related(workbook->name, nullptr, "/styles");
    styles = name.empty() ? nullptr : load(name);
    if (!styles) {
        if (!name.empty())
            return false;  // named but unreadable: leave it alone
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
        relate(workbook->name, styles_type, name);
        content_type_override(name, styles_content_type);
    }
    return styles->document.child("styleSheet");
}

namespace {

pugi::xml_node nth_child(pugi::xml_node parent, const char* name, unsigned index)
{
    unsigned at = 0;
    for (pugi::xml_node child : parent.children(name))
        if (at++ == index)
            return child;
    return {};
}

pugi::xml_node child_made(pugi::xml_node parent, const char* name, std::initializer_list<const char*> before)
{
    pugi::xml_node child = parent.child(name);
    return child ? child : insert_in_order(parent, name, before);
}

// Sets the list's count attribute to its number of `name` children and
// returns that number.
unsigned count_children(pugi::xml_node list, const char* name)
{
    unsigned n = 0;
    for (pugi::xml_node child : list.children(name)) {
        (void)child;
        ++n;
    }
    set_attribute(list, "count", n);
    return n;
}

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

unsigned workbook_package::parts::framed_format(unsigned format, unsigned edges, const std::string& line)
{
    auto key = std::make_tuple(format, edges, line);
    auto known = framed_formats.find(key);
    if (known != framed_formats.end())
        return known->second;

    pugi::xml_node sheet_styles = styles->document.child("styleSheet");
    static const std::initializer_list<const char*> after_borders = {"cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                                                     "tableStyles",  "colors",  "extLst"};
    pugi::xml_node borders = child_made(sheet_styles, "borders", after_borders);
    pugi::xml_node formats =
        child_made(sheet_styles, "cellXfs", {"cellStyles", "dxfs", "tableStyles", "colors", "extLst"});
    if (!borders.child("border"))
        checked(borders.append_child("border"));
    if (!formats.child("xf"))
        add_attribute(checked(formats.append_child("xf")), "xfId", 0);
    if (!styles_indexed) {
        int id = 0;
        for (pugi::xml_node b : borders.children("border"))
            border_ids.emplace(serialized(b), id++);
        id = 0;
        for (pugi::xml_node x : formats.children("xf"))
            format_ids.emplace(serialized(x), id++);
        styles_indexed = true;
    }

    pugi::xml_node old_format = nth_child(formats, "xf", format);
    if (!old_format)
        old_format = formats.child("xf");
    pugi::xml_node old_border = nth_child(borders, "border", old_format.attribute("borderId").as_uint());
    if (!old_border)
        old_border = borders.child("border");

    // The new border is built in a scratch document, then kept only if new.
    pugi::xml_document scratch;
    pugi::xml_node border = append_copy(scratch, old_border);
    static const char* const edge_names[] = {"left", "right", "top", "bottom"};
    static const char* const edge_aliases[] = {"start", "end", nullptr, nullptr};
    for (int e = 0; e < 4; ++e) {
        if (!(edges & (1u << e)))
            continue;
        pugi::xml_node edge = border.child(edge_names[e]);
        if (!edge && edge_aliases[e])
            edge = border.child(edge_aliases[e]);
        if (!edge) {
            std::initializer_list<const char*> later[] = {
                {"right", "end", "top", "bottom", "diagonal", "vertical", "horizontal"},
                {"top", "bottom", "diagonal", "vertical", "horizontal"},
                {"bottom", "diagonal", "vertical", "horizontal"},
                {"diagonal", "vertical", "horizontal"}};
            edge = insert_in_order(border, edge_names[e], later[e]);
        }
        edge.remove_children();
        edge.remove_attribute("style");
        add_attribute(edge, "style", line.c_str());
        add_attribute(checked(edge.append_child("color")), "rgb", "FF000000");
    }
    std::string border_text = serialized(border);
    auto border_id = border_ids.find(border_text);
    if (border_id == border_ids.end()) {
        // The new entry's index is its place in the list, which holds more
        // entries than the map where the template repeats one.
        append_copy(borders, border);
        int index = static_cast<int>(count_children(borders, "border")) - 1;
        border_id = border_ids.emplace(border_text, index).first;
    }

    pugi::xml_node xf = append_copy(scratch, old_format);
    xf.remove_attribute("borderId");
    add_attribute(xf, "borderId", border_id->second);
    set_attribute(xf, "applyBorder", 1);
    std::string format_text = serialized(xf);
    auto format_id = format_ids.find(format_text);
    if (format_id == format_ids.end()) {
        append_copy(formats, xf);
        int index = static_cast<int>(count_children(formats, "xf")) - 1;
        format_id = format_ids.emplace(format_text, index).first;
    }
    styles->changed = true;
    unsigned result = static_cast<unsigned>(format_id->second);
    framed_formats.emplace(key, result);
    return result;
}

failure workbook_package::frame_range(const char* first_cell, const char* last_cell, int16_t weight)
{
    auto operation_text = [&] { return range_operation(first_cell, last_cell) + ".BorderAround"; };
    return guarded(operation_text, [&]() -> failure {
        std::string operation = range_operation(first_cell, last_cell) + ".BorderAround";
        cell_position a, b;
        if (!parse_cell_reference(first_cell, &a) || !parse_cell_reference(last_cell, &b))
            return fail(operation, message::bad_cell_reference);
        parts& p = *parts_;
        if (!p.styles && !p.load_styles())
            return fail(operation, p.load_failure(message::styles_unreadable));
        int32_t top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
        int32_t left = std::min(a.column, b.column), right = std::max(a.column, b.column);
        std::string line = border_style(weight);
        auto frame_cell = [&](int32_t row, int32_t column) {
            unsigned edges = (column == left ? 1u : 0u) | (column == right ? 2u : 0u) | (row == top ? 4u : 0u) |
                             (row == bottom ? 8u : 0u);
            pugi::xml_node c = p.cell(row, column);
            unsigned format = p.framed_format(c.attribute("s").as_uint(), edges, line);
            if (!c.attribute("s"))
                checked(c.insert_attribute_after("s", c.attribute("r")));
            checked(c.attribute("s").set_value(format));
        };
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

// ---- geometry -----------------------------------------------------------------

void workbook_package::parts::prepare_geometry()
{
    if (geometry_ready)
        return;
    geometry_ready = true;
    std::string name = related(workbook->name, nullptr, "/styles");
    xml_part* style_part = styles ? styles : (name.empty() ? nullptr : load(name));
    std::string face = "Calibri";
    double size = 11;
    if (style_part) {
        pugi::xml_node font = style_part->document.child("styleSheet").child("fonts").child("font");
        if (font.child("name"))
            face = font.child("name").attribute("val").value();
        size = font.child("sz").attribute("val").as_double(size);
    }
    digit_width = max_digit_width(face, size > 0 && size < 410 ? size : 11);

    pugi::xml_node worksheet = sheet->document.child("worksheet");
    pugi::xml_node format = worksheet.child("sheetFormatPr");
    default_row_height = format.attribute("defaultRowHeight").as_double(15);
    auto width_pixels = [this](double width) {
        return static_cast<int>(std::trunc((256 * width + std::trunc(128.0 / digit_width)) / 256 * digit_width));
    };
    if (pugi::xml_attribute width = format.attribute("defaultColWidth")) {
        default_column_pixels = width_pixels(width.as_double());
    } else {
        // The base width in digits, its padding, rounded up to 8 pixels.
        int pixels = static_cast<int>(format.attribute("baseColWidth").as_double(8) * digit_width + 5);
        default_column_pixels = (pixels + 7) / 8 * 8;
    }
    for (pugi::xml_node col : worksheet.child("cols").children("col")) {
        column_span span{col.attribute("min").as_int(), col.attribute("max").as_int(), 0};
        if (span.min < 1 || span.max < span.min)
            continue;
        span.max = std::min(span.max, sheet_columns);
        bool hidden = col.attribute("hidden").as_bool();
        span.pixels = hidden                   ? 0
                      : col.attribute("width") ? width_pixels(col.attribute("width").as_double())
                                               : default_column_pixels;
        column_spans.push_back(span);
    }
}

double workbook_package::parts::column_width(int32_t column) const
{
    for (const column_span& span : column_spans)
        if (column >= span.min && column <= span.max)
            return span.pixels * points_per_pixel;
    return default_column_pixels * points_per_pixel;
}

double workbook_package::parts::row_height(int32_t row) const
{
    auto found = rows.find(row);
    if (found == rows.end())
        return default_row_height;
    if (found->second.attribute("hidden").as_bool())
        return 0;
    return found->second.attribute("ht").as_double(default_row_height);
}

double workbook_package::parts::columns_left(int32_t column) const
{
    double left = 0;
    for (int32_t c = 1; c < column; ++c)
        left += column_width(c);
    return left;
}

double workbook_package::parts::rows_top(int32_t row) const
{
    double top = (row - 1) * default_row_height;
    for (auto it = rows.begin(); it != rows.end() && it->first < row; ++it)
        top += row_height(it->first) - default_row_height;
    return top;
}

failure workbook_package::range_geometry(const char* first_cell, const char* last_cell, range_box* box)
{
    auto operation_text = [&] { return range_operation(first_cell, last_cell); };
    return guarded(operation_text, [&]() -> failure {
        cell_position a, b;
        if (!parse_cell_reference(first_cell, &a) || !parse_cell_reference(last_cell, &b))
            return fail(range_operation(first_cell, last_cell), message::bad_cell_reference);
        parts& p = *parts_;
        p.prepare_geometry();
        int32_t top = std::min(a.row, b.row), bottom = std::max(a.row, b.row);
        int32_t left = std::min(a.column, b.column), right = std::max(a.column, b.column);
        box->left = p.columns_left(left);
        box->top = p.rows_top(top);
        box->width = p.columns_left(right + 1) - box->left;
        box->height = p.rows_top(bottom + 1) - box->top;
        return failure{};
    });
}

// ---- pictures -----------------------------------------------------------------

namespace {

// Where a length from the sheet's edge falls: the 0-based index of the
// column (or row) and the offset into it in EMU.
template <typename Size>
std::pair<int32_t, long long> anchor_of(double at, int32_t limit, Size size_of)
{
    double start = 0;
    int32_t index = 1;
    for (; index < limit; ++index) {
        double size = size_of(index);
        if (start + size > at)
            break;
        start += size;
    }
    return {index - 1, std::llround((at - start) * emu_per_point)};
}

}  // namespace

failure workbook_package::add_png_picture(const std::string& png, double left, double top, double width, double height)
{
    auto operation_text = [] { return std::string("Shapes.AddPicture"); };
    return guarded(operation_text, [&]() -> failure {
        const char* operation = "Shapes.AddPicture";
        parts& p = *parts_;
        if (png.empty() || !(width > 0) || !(height > 0) || !(left >= 0) || !(top >= 0))
            return fail(operation, message::picture_without_room);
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
            pugi::xml_node element =
                insert_in_order(worksheet, "drawing",
                                {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                 "webPublishItems", "tableParts", "extLst"});
            add_attribute(element, "r:id", id.c_str());
            p.content_type_override(drawing_name, drawing_content_type);
            p.sheet->changed = true;
        }

        std::string media_name = p.free_name("xl/media/image", ".png");
        p.media.emplace(media_name, png);
        p.content_type_default("png", "image/png");
        std::string image_id = p.relate(drawing_name, image_type, media_name);
        if (image_id.empty())
            return fail(operation, message::drawing_relations_unreadable);

        pugi::xml_node root = drawing->document.document_element();
        std::string x = prefix_of(root.name());
        // Shape ids are unique within the drawing.
        unsigned shape_id = 1;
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
        auto from_column = anchor_of(left, sheet_columns, column_size);
        auto from_row = anchor_of(top, sheet_rows, row_size);
        auto to_column = anchor_of(left + width, sheet_columns, column_size);
        auto to_row = anchor_of(top + height, sheet_rows, row_size);

        auto child = [](pugi::xml_node parent, const std::string& name) {
            return checked(parent.append_child(name.c_str()));
        };
        pugi::xml_node anchor = child(root, x + "twoCellAnchor");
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
        add_attribute(offset, "x", std::llround(left * emu_per_point));
        add_attribute(offset, "y", std::llround(top * emu_per_point));
        pugi::xml_node extent = child(transform, "a:ext");
        add_attribute(extent, "cx", std::llround(width * emu_per_point));
        add_attribute(extent, "cy", std::llround(height * emu_per_point));
        pugi::xml_node geometry = child(shape, "a:prstGeom");
        add_attribute(geometry, "prst", "rect");
        child(geometry, "a:avLst");
        child(anchor, x + "clientData");
        drawing->changed = true;
        return failure{};
    });
}

// ---- saving -------------------------------------------------------------------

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

failure workbook_package::save(std::string* bytes)
{
    auto operation_text = [] { return std::string("Workbook.Save"); };
    return guarded(operation_text, [&]() -> failure {
        const char* operation = "Workbook.Save";
        parts& p = *parts_;
        if (p.formula_replaced) {
            // The calculation chain lists formula cells; some are text now. The
            // application rebuilds a missing chain, and recalculates on load.
            std::string chain = p.related(p.workbook->name, nullptr, "/calcChain");
            if (!chain.empty() && p.entries.count(chain)) {
                p.removed.insert(chain);
                xml_part* rels = p.relationships(p.workbook->name, false);
                for (pugi::xml_node r : rels->document.child("Relationships").children("Relationship"))
                    if (ends_with(r.attribute("Type").value(), "/calcChain")) {
                        rels->document.child("Relationships").remove_child(r);
                        rels->changed = true;
                        break;
                    }
                pugi::xml_node types = p.content_types->document.child("Types");
                for (pugi::xml_node o : types.children("Override"))
                    if ("/" + chain == o.attribute("PartName").value()) {
                        types.remove_child(o);
                        p.content_types->changed = true;
                        break;
                    }
            }
            pugi::xml_node workbook = p.workbook->document.child("workbook");
            pugi::xml_node calc =
                child_made(workbook, "calcPr",
                           {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                            "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"});
            set_attribute(calc, "fullCalcOnLoad", 1);
            p.workbook->changed = true;
        }
        p.update_dimension();

        // Room taken once for what is written: a string that grows by
        // doubling would hold two copies at a time.
        auto xml_text = [](xml_part& part) {
            string_writer out;
            out.text.reserve(part.text.size() + part.text.size() / 8 + 4096);
            part.document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            return std::move(out.text);
        };
        bytes->reserve(p.bytes.size() + p.bytes.size() / 8 + 65536);
        package_writer writer;
        if (!writer.open(bytes))
            return fail(operation, message::package_not_created);
        for (const zip_entry& entry : p.reader.entries()) {
            if (p.removed.count(entry.name))
                continue;
            auto part = p.xml.find(entry.name);
            bool ok = part != p.xml.end() && part->second->changed ? writer.add(entry.name, xml_text(*part->second))
                                                                   : writer.copy_raw(p.reader, entry);
            if (!ok)
                return fail(operation, std::string(message::part_not_written) + entry.name);
        }
        for (auto& part : p.xml)
            if (part.second->created && !writer.add(part.first, xml_text(*part.second)))
                return fail(operation, std::string(message::part_not_written) + part.first);
        for (auto& media : p.media)
            if (!writer.add(media.first, media.second))
                return fail(operation, std::string(message::part_not_written) + media.first);
        if (!writer.close())
            return fail(operation, message::package_not_written);
        return failure{};
    });
}
