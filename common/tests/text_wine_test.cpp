// The conversions through the system's code pages, under code page 936.
#include "ansi_text.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(CodePageText, ConvertsBetweenAnsiWideAndUtf8)
{
    // The expected bytes below are GBK, so the test needs the system's ANSI code page to be 936.
    ASSERT_EQ(936u, GetACP());
    const std::string gbk = "D:\\\xC4\xA3\xB0\xE5\\a.xlsx";  // D:\模板\a.xlsx
    const std::string utf8 = "D:\\\xE6\xA8\xA1\xE6\x9D\xBF\\a.xlsx";
    EXPECT_EQ(L"D:\\\x6A21\x677F\\a.xlsx", ansi_to_wide(gbk));
    EXPECT_EQ(gbk, wide_to_ansi(ansi_to_wide(gbk)));
    EXPECT_EQ(gbk, utf8_to_ansi(utf8));
    EXPECT_EQ(utf8, ansi_to_utf8(gbk));
    // A null pointer converts as empty text, and empty input returns before any system call.
    EXPECT_EQ(L"", ansi_to_wide(nullptr));
    EXPECT_EQ("", ansi_to_utf8(""));
}

TEST(CodePageText, SystemLeadBytesAreGbkLeadBytes)
{
    // Checks all 256 byte values, so the portable test and the system's lead bytes agree on every
    // one.
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(gbk_lead_byte(static_cast<unsigned char>(byte)), ansi_lead_byte(static_cast<unsigned char>(byte)))
            << byte;
}

}  // namespace
