/*
 * Unit tests for fill_name_slots over arrays of level5_entry records: fill() turns test strings
 * into entries and fills slots that are prefilled with a marker, and expect_slots checks the
 * returned count, each slot up to and including its terminator, and that every other byte still
 * holds the marker. The cases cover skipping empty and null names, byte-for-byte copying, cutting
 * long names without splitting a double-byte character under the given lead-byte test, and
 * stopping at the last slot without reading further entries.
 */
#include "name_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A spooler entry at information level 5.
struct level5_entry {
    // Only this member is read, through the pointer to member given to fill_name_slots; the other
    // fields make the record wider than the name pointer alone.
    const char* name;
    const char* port;
    unsigned attributes, device_timeout, retry_timeout;
};

constexpr char marker = '\x5A';
const std::string gbk_char = "\xB3\xA4";  // a double-byte character, GBK for U+957F

std::string repeat(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct filled_slots {
    int count = 0;
    // Every byte starts as the marker, so a stray write anywhere in the slots shows up in
    // expect_slots.
    std::vector<char> bytes = std::vector<char>(name_slot_size * name_slot_count, marker);
};

// Entries from names; nullopt stands for a null name pointer.
filled_slots fill(const std::vector<std::optional<std::string>>& names, lead_byte_test is_lead = gbk_lead_byte)
{
    std::vector<level5_entry> entries;
    entries.reserve(names.size());
    for (const auto& name : names)
        entries.push_back({name ? name->c_str() : nullptr, "FILE:", 0x40, 0, 0});
    filled_slots out;
    out.count = fill_name_slots(out.bytes.data(), entries.data(), entries.size(), &level5_entry::name, is_lead);
    return out;
}

// Checks the slots hold exactly `expected`, with every other byte still the marker.
void expect_slots(const filled_slots& got, const std::vector<std::string>& expected)
{
    ASSERT_EQ(static_cast<int>(expected.size()), got.count);
    for (size_t k = 0; k < name_slot_count; ++k) {
        const char* slot = got.bytes.data() + k * name_slot_size;
        size_t written = 0;
        if (k < expected.size()) {
            // The size plus one, so the terminator is compared too; from there to the end of the
            // slot, each byte must still be the marker.
            written = expected[k].size() + 1;
            EXPECT_EQ(0, std::memcmp(slot, expected[k].c_str(), written)) << "slot " << k;
        }
        for (size_t i = written; i < name_slot_size; ++i)
            ASSERT_EQ(marker, slot[i]) << "slot " << k << " byte " << i << " was written";
    }
}

// Treats no byte as a lead byte, so a cut can fall between the two bytes of a character.
bool no_lead_bytes(unsigned char) { return false; }

TEST(FillNameSlots, CopiesSkipsAndCuts)
{
    const std::string gbk_name = "\xCA\xFD\xBF\xD8\xB4\xF2\xD3\xA1";  // GBK for 数控打印
    // clang-format off
    struct {
        const char* what;
        std::vector<std::optional<std::string>> names;
        // For example, "a" plus 200 double-byte characters keeps "a" and 127 characters, 1 + 254 =
        // 255 bytes; without the "a", a 128th character would take bytes 254 and 255, one past the
        // limit, so only 254 bytes stay.
        std::vector<std::string> expected;
    } cases[] = {
        {"no entries", {}, {}},
        {"only empty and null names", {std::string(), std::nullopt, std::string()}, {}},
        {"empty and null names take no slot",
         {std::string("A"), std::string(), std::nullopt, std::string("B"), std::string(), std::string("C")},
         {"A", "B", "C"}},
        {"names are copied byte for byte",
         {gbk_name, std::string("x\\y \x7F\x80\xFF")},
         {gbk_name, "x\\y \x7F\x80\xFF"}},
        {"255 bytes fit whole", {std::string(255, 'n')}, {std::string(255, 'n')}},
        {"256 bytes are cut to 255", {std::string(256, 'n')}, {std::string(255, 'n')}},
        {"a long name is cut", {std::string(600, 'n'), std::string("next")}, {std::string(255, 'n'), "next"}},
        {"double-byte characters ending at byte 255 stay whole",
         {"a" + repeat(gbk_char, 200)},
         {"a" + repeat(gbk_char, 127)}},
        {"a double-byte character across the limit is left out",
         {repeat(gbk_char, 200)},
         {repeat(gbk_char, 127)}},
        {"a name of 255 bytes ending in a lone lead byte fits",
         {std::string(254, 'n') + "\xB3"},
         {std::string(254, 'n') + "\xB3"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_slots(fill(c.names), c.expected);
    }
}

TEST(FillNameSlots, CutsWhereTheLeadByteTestAllows)
{
    // Without double-byte characters the same name is cut at 255 bytes.
    std::string name = repeat(gbk_char, 200);
    // The same 400 bytes are now cut at 255, splitting the 128th character after its lead byte.
    expect_slots(fill({name}, no_lead_bytes), {name.substr(0, 255)});
}

TEST(FillNameSlots, StopsAtAHundredWithoutLookingFurther)
{
    std::vector<std::string> names;
    names.reserve(101);
    for (int i = 0; i < 101; ++i)
        names.push_back("printer " + std::to_string(i));
    // Entries 0 to 100 then hold a hundred non-empty names, so the last slot is filled from entry
    // 100, the last element of the array.
    names[7].clear();  // skipped, so the hundredth filled slot is entry 100
    std::vector<level5_entry> entries;
    entries.reserve(names.size());
    for (const auto& name : names)
        entries.push_back({name.c_str(), nullptr, 0, 0, 0});

    filled_slots got;
    // The spooler claims 150 entries, but the array ends after entry 100:
    // reading on would be caught by AddressSanitizer.
    got.count = fill_name_slots(got.bytes.data(), entries.data(), 150, &level5_entry::name);
    std::vector<std::string> expected;
    for (const auto& name : names) {
        if (!name.empty())
            expected.push_back(name);
    }
    expect_slots(got, expected);
}

}  // namespace
