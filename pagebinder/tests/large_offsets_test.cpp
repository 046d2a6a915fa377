// The patched libharu's offsets at the edges of 32-bit and ten-digit numbers,
// without writing gigabytes: the document is saved as if its first byte stood
// at a large position, into a sparse file at that position, and read back by
// the same check pagebinder makes before it deletes anything.
#include "native_platform.h"
#include "pdf_check.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct library_error {
    HPDF_STATUS error_no = 0, detail_no = 0;
};

void HPDF_STDCALL note_error(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data)
{
    auto* error = static_cast<library_error*>(user_data);
    if (error->error_no == 0)
        *error = {error_no, detail_no};
}

// What the writer was given, kept in memory, and also written to `file` (when
// one is open) at the position it stands for.
struct sink {
    std::string bytes;
    std::FILE* file = nullptr;
};

HPDF_STATUS HPDF_STDCALL keep(void* data, const HPDF_BYTE* bytes, HPDF_UINT size)
{
    auto* out = static_cast<sink*>(data);
    out->bytes.append(reinterpret_cast<const char*>(bytes), size);
    if (out->file && std::fwrite(bytes, 1, size, out->file) != size)
        return 1;
    return HPDF_OK;
}

// Two pages with bookmarks: a dozen objects before the cross-reference table.
HPDF_Doc small_document(library_error* error)
{
    HPDF_Doc doc = HPDF_New(note_error, error);
    HPDF_SetPageMode(doc, HPDF_PAGE_MODE_USE_OUTLINE);
    for (const char* title : {"one", "two"}) {
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Outline outline = HPDF_CreateOutline(doc, nullptr, title, nullptr);
        HPDF_Outline_SetDestination(outline, HPDF_Page_CreateDestination(page));
    }
    return doc;
}

std::string ten_digits(std::uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%010llu", static_cast<unsigned long long>(value));
    return text;
}

class LargeOffsets : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pagebinder_offsets.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
        path = dir + "/sparse.pdf";
    }
    void TearDown() override { remove_tree(dir); }

    // The document saved as if it started at `start`; the file holds it there.
    sink save_at(std::uint64_t start, library_error* error)
    {
        sink out;
        out.file = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(out.file && seek_file(out.file, start));
        HPDF_Doc doc = small_document(error);
        HPDF_SaveToWriteFunc(doc, keep, &out, start);
        HPDF_Free(doc);
        std::fclose(out.file);
        out.file = nullptr;
        return out;
    }

    std::string dir, path;
};

TEST_F(LargeOffsets, AreWrittenUnsignedInTenDigitsUpToTheLast)
{
    // Where things stand in the document saved from position 0.
    library_error plain_error;
    sink plain;
    HPDF_Doc doc = small_document(&plain_error);
    HPDF_SaveToWriteFunc(doc, keep, &plain, 0);
    HPDF_Free(doc);
    ASSERT_EQ(0u, plain_error.error_no);
    const std::size_t object_3 = plain.bytes.find("\n3 0 obj") + 1;
    const std::size_t xref = plain.bytes.rfind("\nxref\n") + 1;
    const std::size_t entry_3 = plain.bytes.find('\n', xref + 5) + 1 + std::size_t{3} * 20;

    const struct {
        const char* what;
        std::uint64_t edge;
        std::size_t lands_there;  // what of the document starts at the edge
    } cases[] = {
        {"2^31 - 1", 0x7FFF'FFFF, object_3},
        {"2^31", 0x8000'0000, object_3},
        {"2^32 - 1", 0xFFFF'FFFF, object_3},
        {"2^32", 0x1'0000'0000, object_3},
        {"10^10 - 1, the cross-reference table", 9'999'999'999, xref},
    };
    for (const auto& c : cases) {
        const std::uint64_t start = c.edge - c.lands_there;
        library_error error;
        sink out = save_at(start, &error);
        ASSERT_EQ(0u, error.error_no) << c.what << ": detail " << error.detail_no;
        // Object 3's entry and startxref, as written.
        std::string entry = out.bytes.substr(entry_3, 20);
        EXPECT_EQ(ten_digits(start + object_3) + " 00000 n\r\n", entry) << c.what;
        const std::string tail = "startxref\n" + std::to_string(start + xref) + "\n%%EOF\n";
        EXPECT_EQ(out.bytes.size() - tail.size(), out.bytes.rfind(tail)) << c.what;
        // Every entry and startxref point at what they name.
        EXPECT_TRUE(pdf_reads_back(path.c_str(), start + out.bytes.size())) << c.what;
    }

    // One byte further the table would start past ten digits: an error, not
    // a wrong number.
    library_error error;
    save_at(9'999'999'999 - xref + 1, &error);
    EXPECT_EQ(HPDF_STATUS{HPDF_FILE_IO_ERROR}, error.error_no);
    EXPECT_EQ(HPDF_STATUS{EFBIG}, error.detail_no);
}

}  // namespace
