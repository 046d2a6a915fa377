/*
 * Reads a workbook package's zip entries on demand and keeps the XML parts it touches. load parses
 * a part once and caches it in xml, and create adds a new part. relationships, related and relate
 * read and extend the _rels parts that link parts, and the content type helpers extend
 * [Content_Types].xml. open must run first: it indexes the entries, loads the content types, the
 * workbook and its first worksheet, and sets damaged_ by the way it fails. save copies each stored
 * entry that is not removed, reserializing the XML parts marked changed, then appends created
 * parts and media.
 */
#include "package_parts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char content_types_part[] = "[Content_Types].xml";

// The folder of a part name with its trailing slash, or empty for a part at the package root:
// xl/workbook.xml gives xl/.
std::string directory_of(const std::string& part)
{
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The relationships part belonging to a part: xl/workbook.xml gives xl/_rels/workbook.xml.rels,
// and the root's empty name gives _rels/.rels.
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
    // A leading slash makes the target absolute from the package root; otherwise it is joined to
    // the source's folder.
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : directory_of(source_part) + target;
    std::vector<std::string> pieces;
    size_t at = 0;
    // Splits on slashes, dropping empty and . pieces; .. removes the previous piece, and at the
    // root it is ignored. For example, source xl/workbook.xml with target worksheets/../styles.xml
    // gives xl/styles.xml.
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
    // common ends just after the last slash the two names share, so only whole folders count. Each
    // folder of the source beyond that adds ../. From xl/worksheets/sheet1.xml to
    // xl/media/image1.png, common is 3 and the result is ../media/image1.png.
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

// Whether two ASCII texts are equal but for the case of their letters.
bool same_ignoring_case(const char* a, const char* b)
{
    // Stops at the end of the shorter text; the texts are equal only if both end together.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

bool looks_like_zip(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04", 4) == 0; }

// ---- parts, relationships and content types -----------------------------------

bool workbook_package::parts::exists(const std::string& name) const
{
    // A stored entry counts unless removed; parsed, created and media parts count whether or not
    // they are stored.
    return (entries.count(name) && !removed.count(name)) || xml.count(name) || media.count(name);
}

// Returns the cached tree for a part loaded or created before, and then leaves last_error as it
// was. Otherwise it records the name and why the load failed.
xml_part* workbook_package::parts::load(const std::string& name, size_t limit)
{
    auto found = xml.find(name);
    if (found != xml.end())
        return found->second.get();
    last_error = load_error::none;
    last_name = name;
    // Cuts the limit to what remains of xml_read_limit, so all parts read together stay under it.
    // After 70 MiB has been read, no part above 10 MiB is taken, whatever limit the caller gave.
    limit = std::min(limit, xml_read_limit - xml_read);
    auto entry = entries.find(name);
    if (entry == entries.end()) {
        last_error = load_error::missing;
        return nullptr;
    }
    // Judged by the entry's declared size before any reading; the read itself is also capped by
    // limit.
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
    // Counted once read, even if parsing then fails.
    xml_read += part->text.size();
    pugi::xml_parse_result parsed =
        part->document.load_buffer_inplace(&part->text[0], part->text.size(), parse_options, pugi::encoding_auto);
    // Running out of memory is thrown, so that it reaches the memory handling of open or guarded
    // instead of reading as a malformed part.
    if (parsed.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!parsed) {
        last_error = load_error::malformed;
        return nullptr;
    }
    return xml.emplace(name, std::move(part)).first->second.get();
}

// Only a refusal for size replaces the caller's message. It names the worksheet limit for the
// worksheet part and the overall limit for any other part.
std::string workbook_package::parts::load_failure(const std::string& otherwise) const
{
    return last_error == load_error::too_large
               ? message::part_too_large(last_name, last_name == sheet_name ? worksheet_part_limit : xml_read_limit)
               : otherwise;
}

xml_part* workbook_package::parts::create(const std::string& name, const char* text)
{
    auto part = std::make_unique<xml_part>();
    part->name = name;
    checked(static_cast<bool>(part->document.load_string(text, parse_options)));
    // Created parts have no stored entry, so save writes them after the stored ones.
    part->changed = part->created = true;
    return xml.emplace(name, std::move(part)).first->second.get();
}

// Creates an empty relationships part only when make is set and no stored entry has that name, so
// a stored but unreadable one is never replaced. Returns null unless the part has a Relationships
// root.
xml_part* workbook_package::parts::relationships(const std::string& part, bool make)
{
    std::string name = relationships_part(part);
    xml_part* rels = load(name);
    if (!rels && make && !entries.count(name))
        rels = create(name, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    return rels && rels->document.child("Relationships") ? rels : nullptr;
}

// The part named by the first relationship whose Id equals id or whose Type ends with type_tail.
// An external target, a missing relationships part or no match gives an empty name.
std::string workbook_package::parts::related(const std::string& part, const char* id, const char* type_tail)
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

// Uses the lowest rIdN not already taken: with rId1 and rId3 present, the new one is rId2. Returns
// the id, or empty when no relationships part can be had.
std::string workbook_package::parts::relate(const std::string& part, const char* type, const std::string& target_part)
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

void workbook_package::parts::content_type_override(const std::string& part, const char* type)
{
    pugi::xml_node types = content_types->document.child("Types");
    pugi::xml_node o = checked(types.append_child("Override"));
    // Content types name parts with a leading slash, unlike the zip entry names kept here.
    add_attribute(o, "PartName", ("/" + part).c_str());
    add_attribute(o, "ContentType", type);
    content_types->changed = true;
}

// Adds a Default for an extension only when none exists, comparing extensions without case, and
// puts it first among the children of Types.
void workbook_package::parts::content_type_default(const char* extension, const char* type)
{
    pugi::xml_node types = content_types->document.child("Types");
    for (pugi::xml_node d : types.children("Default"))
        if (same_ignoring_case(d.attribute("Extension").value(), extension))
            return;
    pugi::xml_node d = checked(types.prepend_child("Default"));
    add_attribute(d, "Extension", extension);
    add_attribute(d, "ContentType", type);
    content_types->changed = true;
}

std::string workbook_package::parts::free_name(const std::string& prefix, const char* suffix) const
{
    // Tries prefix1suffix, prefix2suffix and so on, returning the first name that does not exist.
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n) + suffix;
        if (!exists(name))
            return name;
    }
}

// ---- opening and saving -------------------------------------------------------

workbook_package::workbook_package() = default;
// Defined here, where parts is a complete type, as the unique_ptr member requires.
workbook_package::~workbook_package() = default;
workbook_package::workbook_package(workbook_package&&) noexcept = default;
workbook_package& workbook_package::operator=(workbook_package&&) noexcept = default;

failure workbook_package::fail(const std::string& operation, const std::string& reason) { return {operation, reason}; }

const std::string& workbook_package::worksheet_part() const
{
    static const std::string none;
    // An empty name when nothing is open.
    return parts_ && parts_->sheet ? parts_->sheet->name : none;
}

failure workbook_package::open(std::string bytes)
{
    const char* operation = "Workbooks.Open";
    // Stays true through every early return that does not set it. A failure before the content
    // types load therefore reads as damage; it is cleared on success and when memory runs out.
    damaged_ = true;
    try {
        // A fresh parts replaces any earlier one, so the package can be opened again.
        parts_ = std::make_unique<parts>();
        parts& p = *parts_;
        p.bytes = std::move(bytes);
        if (!looks_like_zip(p.bytes) || !p.reader.open(p.bytes))
            return fail(operation, message::not_a_workbook);
        // A name stored twice is refused, since every part is looked up by name.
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
        // The package root's relationships name the workbook by the officeDocument type.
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
            // Each sheet is matched to a workbook relationship through its prefixed id attribute.
            // A sheet with no matching relationship stops open rather than being skipped.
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
            // The worksheet alone gets worksheet_part_limit; load still cuts that to what remains
            // of the overall limit.
            p.sheet = p.load(p.sheet_name, worksheet_part_limit);
            if (!p.sheet)
                return refused(message::first_sheet_unreadable + p.sheet_name);
            break;
        }
        // Also fails when no sheet is a worksheet, or when index_sheet rejects the one found.
        if (!p.sheet || !p.index_sheet())
            return fail(operation, message::no_writable_sheet);
    } catch (const std::bad_alloc&) {
        damaged_ = false;
        return fail(operation, message::out_of_memory);
    }
    damaged_ = false;
    return failure{};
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
            // Only a stored chain is removed, together with the first workbook relationship of
            // that type and the chain's Override.
            if (!chain.empty() && p.entries.count(chain)) {
                p.removed.insert(chain);
                // Not null here, since related found the chain through this part.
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
            // The names that follow calcPr in the workbook's order, so a missing calcPr is placed
            // ahead of them.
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
            // Reserves an eighth above the text read plus 4 KiB: 8 MiB of source reserves 9 MiB
            // and 4 KiB. A created part has no read text and reserves 4 KiB.
            out.text.reserve(part.text.size() + part.text.size() / 8 + 4096);
            part.document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            return std::move(out.text);
        };
        // The same margin for the whole package, plus 64 KiB.
        bytes->reserve(p.bytes.size() + p.bytes.size() / 8 + 65536);
        package_writer writer;
        if (!writer.open(bytes))
            return fail(operation, message::package_not_created);
        // Stored entries are written in their stored order. An unchanged entry, XML or not, is
        // copied in its stored form.
        for (const zip_entry& entry : p.reader.entries()) {
            if (p.removed.count(entry.name))
                continue;
            auto part = p.xml.find(entry.name);
            bool ok = part != p.xml.end() && part->second->changed ? writer.add(entry.name, xml_text(*part->second))
                                                                   : writer.copy_raw(p.reader, entry);
            if (!ok)
                return fail(operation, std::string(message::part_not_written) + entry.name);
        }
        // Created parts follow, then media, none of which has a stored entry.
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
