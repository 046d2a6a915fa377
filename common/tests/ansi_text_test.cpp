#include "ansi_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct copy_case {
    std::string field;  // the field's bytes, exactly `room` of them after padding with NUL
    size_t room;
    size_t out_room;
    std::string expected;
};

class CopyFieldText : public testing::TestWithParam<copy_case> {};

// The field lies in a heap block of exactly its room, so a read past it is caught.
TEST_P(CopyFieldText, ReadsWithinTheFieldAndCutsBetweenCharacters)
{
    const copy_case& c = GetParam();
    std::unique_ptr<char[]> field(new char[c.room]);
    std::memset(field.get(), 0, c.room);
    std::memcpy(field.get(), c.field.data(), std::min(c.field.size(), c.room));
    std::string out(c.out_room + 1, 'x');
    copy_field_text(field.get(), c.room, &out[0], c.out_room);
    EXPECT_EQ(c.expected, out.c_str());
    EXPECT_EQ('x', out[c.out_room]) << "wrote past the buffer";
    EXPECT_EQ(field_text(field.get(), c.room).substr(0, c.expected.size()), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Fields, CopyFieldText,
    testing::Values(copy_case{"abc", 8, 8, "abc"},
                    copy_case{"abcd", 4, 8, "abcd"},                       // no NUL in the field
                    copy_case{"abcdef", 8, 4, "abc"},                      // single bytes cut anywhere
                    copy_case{"a\xC4\xA3", 3, 3, "a"},                     // a character is never split
                    copy_case{"\xC4\xA3\xB0\xE5", 4, 5, "\xC4\xA3\xB0\xE5"},
                    copy_case{"ab\xC4", 3, 8, "ab\xC4"},                   // lone lead byte at the end
                    copy_case{"a\xC4\xA3", 2, 8, "a\xC4"},                 // trail byte beyond the room
                    copy_case{"\x95\\b", 3, 2, ""},                        // trail byte 0x5C belongs to it
                    copy_case{"\x95\\b", 3, 3, "\x95\\"},
                    copy_case{"", 4, 1, ""}));
// clang-format on

TEST(WholeCharactersLength, FollowsTheLeadByteTestItIsGiven)
{
    const char text[] = "a\xC4\xA3";
    EXPECT_EQ(1u, whole_characters_length(text, 3, 2));
    EXPECT_EQ(2u, whole_characters_length(text, 3, 2, [](unsigned char) { return false; }));
}

TEST(GbkLeadByte, CoversTheDoubleByteRangeOnly)
{
    EXPECT_FALSE(gbk_lead_byte(0x80));
    EXPECT_TRUE(gbk_lead_byte(0x81));
    EXPECT_TRUE(gbk_lead_byte(0xFE));
    EXPECT_FALSE(gbk_lead_byte(0xFF));
    EXPECT_FALSE(gbk_lead_byte('\\'));
}

}  // namespace
