// The workbook-file route at and beyond its limits, through the real DLL:
// templates too large to take on, a template at the limits in a host that
// has used most of its address space, and hosts with almost none left. The
// large templates are written before the run by large_templates.py into the
// directory LEDGERFILL_LARGE_TEMPLATES names, and removed after it.
#include "address_space.h"
#include "driver_test_support.h"

#include "package_zip.h"
#include "win/text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

std::string large_template(const char* name)
{
    const char* dir = std::getenv("LEDGERFILL_LARGE_TEMPLATES");
    return std::string("Z:") + (dir ? dir : "/nonexistent") + "/" + name + ".xlsx";
}

// A request for the header, one group of programs and no picture, on a copy
// of `source` in a directory of its own.
struct limits_job {
    std::string dir, path;
    std::unique_ptr<sheet_request> request;
    std::vector<std::unique_ptr<program_entry>> programs;

    limits_job(const char* name, const std::string& source) : dir(fresh_dir_on_d(name)), path(dir + "\\sheet.xlsx")
    {
        EXPECT_TRUE(CopyFileA(source.c_str(), path.c_str(), FALSE)) << source;
        request = new_request(path);
        set_header(*request, 0, 3, 2);
        std::strcpy(request->header_text_0, "M-2024-017");
        std::strcpy(request->column_codes, "ab");
        request->group_name_column = 2;
        for (int n = 1; n <= 3; ++n) {
            programs.push_back(new_entry());
            std::strcpy(programs.back()->group_name, "ROUGH");
            std::snprintf(programs.back()->text_b, sizeof programs.back()->text_b, "O%04d", n);
            if (n > 1)
                programs[n - 2]->next = programs.back().get();
        }
    }

    std::vector<caught_box> run() const
    {
        message_box_catcher boxes;
        excel_file_2010_export()(request.get(), programs.front().get());
        return boxes.boxes();
    }
};

// The text of cell B3 of the first worksheet, "" when there is none.
std::string header_cell(const std::string& path)
{
    std::string bytes = read_file(path);
    package_reader reader;
    if (!reader.open(bytes))
        return "unreadable";
    for (const zip_entry& entry : reader.entries()) {
        std::string xml;
        if (entry.name != "xl/worksheets/sheet1.xml" || !reader.read(entry, &xml, size_t(1) << 28))
            continue;
        pugi::xml_document sheet;
        sheet.load_buffer(xml.data(), xml.size());
        return sheet.select_node("//*[local-name()='c'][@r='B3']").node().child("is").child_value("t");
    }
    return "no first sheet";
}

std::string open_failure(const char* reason)
{
    return utf8_to_ansi(std::string("工作簿操作“Workbooks.Open”失败!\n") + reason);
}

TEST(FileLimits, FirstSheetsOverTheLimitAreRefusedBeforeTheyAreRead)
{
    for (const char* name : {"rows_8_shared", "rows_5_texts", "rows_8_numbers"}) {
        SCOPED_TRACE(name);
        limits_job job("file_limits_rows", large_template(name));
        std::string before = read_file(job.path);
        ASSERT_FALSE(before.empty());
        std::vector<caught_box> boxes = job.run();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(open_failure("工作簿部件 xl/worksheets/sheet1.xml 超过 64 MB 的上限"), boxes[0].text);
        EXPECT_EQ(before, read_file(job.path));
        EXPECT_EQ(std::set<std::string>{"sheet.xlsx"}, files_in(job.dir));
    }
}

TEST(FileLimits, ATemplateOfNearlyTwoGigabytesIsRefusedBeforeItIsRead)
{
    // Sparse: only its first bytes are written.
    struct {
        const char* start;
        const char* message;
    } const cases[] = {{"PK\x03\x04", "工作簿操作“Workbooks.Open”失败!\n工作簿文件超过 64 MB 的上限"},
                       {"\xD0\xCF\x11\xE0", "无法启动excel服务器!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        limits_job job("file_limits_huge", large_template("sheet_4mb"));
        HANDLE file = CreateFileA(job.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD written = 0;
        WriteFile(file, c.start, 4, &written, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 1900LL << 20;
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
        FILETIME before = {};
        WIN32_FILE_ATTRIBUTE_DATA about = {};
        ASSERT_TRUE(GetFileAttributesExA(job.path.c_str(), GetFileExInfoStandard, &about));
        before = about.ftLastWriteTime;

        std::vector<caught_box> boxes = job.run();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(utf8_to_ansi(c.message), boxes[0].text);
        ASSERT_TRUE(GetFileAttributesExA(job.path.c_str(), GetFileExInfoStandard, &about));
        EXPECT_EQ(0, CompareFileTime(&before, &about.ftLastWriteTime));
        EXPECT_EQ(1900u << 20, about.nFileSizeLow + 0u);
        EXPECT_EQ(std::set<std::string>{"sheet.xlsx"}, files_in(job.dir));
        DeleteFileA(job.path.c_str());
    }
}

// What the fill is left beside a 32-bit host that has used most of its 2 GB.
constexpr size_t fill_budget = size_t(900) << 20;

TEST(FileLimits, ATemplateAtTheLimitsFillsBesideTheHostsOwnMemory)
{
    limits_job job("file_limits_at", large_template("at_limits"));
    ASSERT_GT(read_file(job.path).size(), 60u << 20);
    std::vector<caught_box> boxes;
    {
        // A 64-bit host has room beyond any budget: the fill alone is checked.
        std::optional<address_space_reserve> host;
        if (sizeof(void*) == 4) {
            host.emplace(fill_budget);
            ASSERT_GE(host->left() + (64u << 20), fill_budget);
        }
        boxes = job.run();
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ("M-2024-017", header_cell(job.path));
    EXPECT_EQ(std::set<std::string>{"sheet.xlsx"}, files_in(job.dir));
}

TEST(FileLimits, AHostWithAFewMegabytesLeftKeepsRunningAndItsWorkbook)
{
    // Too little even for a message box: the host goes on, nothing written.
    limits_job job("file_limits_few", large_template("sheet_4mb"));
    std::string before = read_file(job.path);
    {
        address_space_reserve host(size_t(8) << 20);
        job.run();
    }
    EXPECT_EQ(before, read_file(job.path));
    EXPECT_EQ(std::set<std::string>{"sheet.xlsx"}, files_in(job.dir));
}

TEST(FileLimits, AHostWithAFewHundredMegabytesLeftIsToldTheSheetIsTooLargeForIt)
{
    limits_job job("file_limits_hundreds", large_template("at_limits"));
    std::string before = read_file(job.path);
    std::vector<caught_box> boxes;
    {
        address_space_reserve host(size_t(360) << 20);
        boxes = job.run();
    }
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(open_failure("内存不足"), boxes[0].text);
    EXPECT_EQ(before, read_file(job.path));
    EXPECT_EQ(std::set<std::string>{"sheet.xlsx"}, files_in(job.dir));
}

}  // namespace
