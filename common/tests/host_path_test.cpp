/*
 * Tests cut_file_name against a table of paths and host_directory against a failed query and
 * lengths around a 255-byte buffer. Each cut case gives the text expected after the cut and the
 * position returned. The cases cover drive roots, a separator only in first place, empty text, a
 * trailing separator and GBK characters, one of whose trail bytes is a backslash.
 */
#include "host_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct cut_case {
    const char* name;  // of the test case
    const char* path;
    const char* expected;
    size_t position;
};

class CutFileName : public testing::TestWithParam<cut_case> {};

TEST_P(CutFileName, CutsAtTheLastSeparatorAfterTheFirstCharacter)
{
    std::string path = GetParam().path;
    path.push_back('\0');
    EXPECT_EQ(GetParam().position, cut_file_name(&path[0]));
    EXPECT_STREQ(GetParam().expected, path.c_str());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Paths, CutFileName,
    testing::Values(cut_case{"DeepPath", "C:\\apps\\cam\\bin\\host.exe", "C:\\apps\\cam\\bin", 15},
                    cut_case{"DriveRoot", "D:\\host.exe", "D:", 2},
                    cut_case{"NoSeparator", "host.exe", "host.exe", 0},
                    cut_case{"SeparatorFirstOnly", "\\host.exe", "\\host.exe", 0},  // first character never examined
                    cut_case{"TwoSeparators", "\\\\", "\\", 1},
                    cut_case{"OneSeparator", "\\", "\\", 0},
                    cut_case{"Empty", "", "", 0},
                    cut_case{"TrailingSeparator", "C:\\dir\\", "C:\\dir", 6},
                    // "\x95\x5C" is one GBK character whose trail byte is a backslash
                    cut_case{"GbkTrailByteIsBackslash", "D:\\a\x95\\b.exe", "D:", 2},
                    cut_case{"GbkDirectory", "D:\\\xC4\xA3\xB0\xE5\\nx.exe", "D:\\\xC4\xA3\xB0\xE5", 7}),
    [](const testing::TestParamInfo<cut_case>& info) { return std::string(info.param.name); });
// clang-format on

TEST(HostDirectory, FailedQueryAndOverlongDirectoryGiveEmptyText)
{
    char out[255];
    // Filled with 'x', so a buffer left unwritten would not read as empty.
    std::memset(out, 'x', sizeof out);
    host_directory(nullptr, out, sizeof out);
    EXPECT_STREQ("", out);

    // The directory alone is 263 bytes, more than the 254 that fit, so the result is empty rather
    // than cut.
    std::string deep = "C:\\" + std::string(260, 'd') + "\\host.exe";
    std::memset(out, 'x', sizeof out);
    host_directory(deep.c_str(), out, sizeof out);
    EXPECT_STREQ("", out);
}

TEST(HostDirectory, LongPathWhoseDirectoryFitsGivesTheDirectory)
{
    std::string dir = "C:\\" + std::string(251, 'd');  // 254 characters: the most that fits
    std::string path = dir + "\\" + std::string(40, 'h') + ".exe";
    char out[255];
    host_directory(path.c_str(), out, sizeof out);
    EXPECT_EQ(dir, out);
    // One more character makes 255 bytes, which need 256 with the terminator, so the result is
    // empty.
    host_directory((dir + "e\\host.exe").c_str(), out, sizeof out);
    EXPECT_STREQ("", out);
}

}  // namespace
