/*
 * Runs bind_pages end to end on Linux and unit-tests temp_path_candidate. Each test gets its own
 * root holding work/ and out/, writes JPEGs whose frame header is patched to the wanted size, and
 * writes a job file with a 552-byte header and 88-byte records. run() gives the binder temporary
 * console streams and the fixture's three replaceable platform functions. Tests then check the
 * status, the console text, the input left unread and the files that remain. Hooks are plain
 * function pointers, so test state reaches them through globals.
 */
#include "host_path.h"
#include "native_platform.h"
#include "page_binder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A 16 x 8 baseline JPEG; its frame header is patched for other sizes (the
// library reads only the header to size a page).
const char small_jpeg[] =
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43\x00\x10\x0b\x0c"
    "\x0e\x0c\x0a\x10\x0e\x0d\x0e\x12\x11\x10\x13\x18\x28\x1a\x18\x16\x16\x18\x31\x23"
    "\x25\x1d\x28\x3a\x33\x3d\x3c\x39\x33\x38\x37\x40\x48\x5c\x4e\x40\x44\x57\x45\x37\x38\x50\x6d\x51\x57\x5f\x62\x67"
    "\x68\x67\x3e\x4d\x71\x79\x70\x64\x78\x5c\x65\x67\x63\xff\xdb\x00\x43\x01\x11\x12"
    "\x12\x18\x15\x18\x2f\x1a\x1a\x2f\x63\x42\x38\x42\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\xff\xc0\x00\x11\x08\x00\x08\x00\x10\x03\x01\x22\x00\x02"
    "\x11\x01\x03\x11\x01\xff\xc4\x00\x15\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x06\xff\xc4\x00\x16\x10\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x05\x42\xff\xc4\x00\x14\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\xff\xc4\x00\x14\x11\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\xff\xda\x00\x0c\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00\x99\x8d\x95\xe4\x6c\x80"
    "\x3f\xff\xd9";
// Position of the frame header's height, then width, each two bytes big-endian, as jpeg() writes
// them.
constexpr std::size_t frame_size_offset = 158 + 5;

std::string jpeg(unsigned width, unsigned height)
{
    // sizeof includes the literal's terminating NUL, which is dropped. For example, width 800
    // becomes the bytes 0x03 0x20.
    std::string bytes(small_jpeg, sizeof small_jpeg - 1);
    bytes[frame_size_offset + 0] = static_cast<char>(height >> 8);
    bytes[frame_size_offset + 1] = static_cast<char>(height & 0xFF);
    bytes[frame_size_offset + 2] = static_cast<char>(width >> 8);
    bytes[frame_size_offset + 3] = static_cast<char>(width & 0xFF);
    return bytes;
}

// Little-endian two's complement. 842 gives 4A 03 00 00, and -1 gives FF FF FF FF.
std::string le32(std::int32_t value)
{
    std::string out(4, '\0');
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// Serialises a job: four int32 fields in this order, then pdf_path starting at byte 16, then one
// record per name. page_count is set on its own so tests can disagree with `names`.
struct job {
    std::int32_t fixed_width = 842, fixed_height = 595, page_count = 0, use_fixed_size = 0;
    std::string pdf_path;
    std::vector<std::string> names;

    std::string bytes() const
    {
        std::string header =
            le32(fixed_width) + le32(fixed_height) + le32(page_count) + le32(use_fixed_size) + pdf_path;
        // Pads or cuts the header to exactly 552 bytes.
        header.resize(552, '\0');
        std::string out = header;
        for (const std::string& name : names) {
            std::string record = name;
            // A name of 88 bytes fills its record and leaves no NUL.
            record.resize(88, '\0');
            out += record;
        }
        return out;
    }
};

// Replaces any earlier contents of the file.
void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A missing file reads as empty.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    // stat follows symlinks, so a dangling link counts as absent.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string read_stream(std::FILE* file)
{
    // Reads from the current position to the end.
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.append(buffer, n);
    return out;
}

// The names in a directory, sorted: what a run leaves beside its PDF.
std::vector<std::string> files_in(const std::string& dir)
{
    // A missing directory gives an empty list.
    std::vector<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct run_result {
    int status;
    std::string out;
    // Console input not consumed. With the default "xy", a one-character wait leaves "y", and a
    // run without a wait leaves "xy".
    std::string input_left;
};

// The image a test changes once the job has been read, and how.
std::string changed_image;
// Called by the create_new_file hook, so the change happens after the job has been read and before
// the PDF is written.
void (*change_before_writing)(const char* temp_path);

// Expected console lines, compared byte by byte. Each begins with a newline and ends with '!'.
const std::string open_job_failed = "\n\xB4\xF2\xBF\xAA PDF \xB5\xC4\xC1\xD9\xCA\xB1\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3!";
const std::string header_short = "\n\xB6\xC1\xCD\xB7\xD0\xC5\xCF\xA2\xB4\xED\xCE\xF3!";
const std::string record_short = "\n\xB6\xC1\xB1\xED\xCC\xE5\xD0\xC5\xCF\xA2\xB4\xED\xCE\xF3!";

class PageBinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own root, removed whole by TearDown.
        char pattern[] = "/tmp/pagebinder_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root = pattern;
        work = root + "/work/";
        out_dir = root + "/out/";
        mkdir(work.c_str(), 0700);
        mkdir(out_dir.c_str(), 0700);
        pdf = out_dir + "bound.pdf";
    }
    void TearDown() override { remove_tree(root); }

    std::string image(const std::string& name) const { return work + name + ".jpg"; }
    void add_image(const std::string& name, unsigned width = 16, unsigned height = 8) const
    {
        write_file(image(name), jpeg(width, height));
    }
    void write_job(const job& j) const { write_file(work + "pagebinder_temp.dat", j.bytes()); }
    // A failed run: status 1, its error line, the images kept, the old PDF
    // ("old") as it was and nothing left beside it.
    void expect_failed_keeping_all(const run_result& result, const std::string& error_line,
                                   const std::vector<std::string>& images, const char* what) const
    {
        EXPECT_EQ(1, result.status) << what;
        EXPECT_EQ(error_line, result.out) << what;
        for (const std::string& name : images)
            EXPECT_TRUE(exists(image(name))) << what << ": " << name;
        EXPECT_EQ("old", read_file(pdf)) << what;
        EXPECT_EQ(std::vector<std::string>{"bound.pdf"}, files_in(out_dir)) << what;
    }
    job job_of(std::vector<std::string> names) const
    {
        job j;
        j.pdf_path = pdf;
        j.names = std::move(names);
        // page_count matches the names, and the target is out/bound.pdf.
        j.page_count = static_cast<std::int32_t>(j.names.size());
        return j;
    }

    // Creating files, converting titles and replacing the PDF go through the fixture's members, so
    // a test assigns those before calling run. Identity and lead-byte tests stay native.
    run_result run(const std::string& input = "xy")
    {
        std::FILE* out = std::tmpfile();
        std::FILE* in = std::tmpfile();
        std::fwrite(input.data(), 1, input.size(), in);
        std::rewind(in);
        binder_platform platform = native_platform(work.c_str(), out, in);
        platform.create_new_file = create_new_file;
        platform.ansi_to_utf8 = ansi_to_utf8;
        platform.replace_file = replace_file;
        run_result result;
        result.status = bind_pages(platform);
        // The binder wrote from the start of `out`, so it is rewound before being read. `in` is
        // read from where the binder stopped.
        std::rewind(out);
        result.out = read_stream(out);
        result.input_left = read_stream(in);
        std::fclose(out);
        std::fclose(in);
        return result;
    }

    std::string root, work, out_dir, pdf;
    std::FILE* (*create_new_file)(const char* path, int* error) = native_create_new_file;
    bool (*ansi_to_utf8)(const char* text, char* utf8, std::size_t size) = gbk_to_utf8;
    int (*replace_file)(const char* from, const char* to) = native_replace_file;
};

// The temporary file seen through a stream that collects what the library
// writes and, when the library closes it, puts `damage` of it on disk: a
// file that looks written to the writer and is not what it wrote.
std::string (*damage)(std::string written);

struct damaged_file {
    std::string path;
    std::string written;
};

// Creates the real file exclusively first, so naming and EEXIST behave as native, then writes
// through a glibc cookie stream. Every write succeeds into memory. On close, damage(written) is
// stored at the path, so only the read-back check can see the difference. The stream owns the
// damaged_file, and close deletes it.
std::FILE* create_damaged_file(const char* path, int* error)
{
    std::FILE* file = native_create_new_file(path, error);
    if (!file)
        return nullptr;
    std::fclose(file);
    cookie_io_functions_t io = {};
    io.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
        static_cast<damaged_file*>(cookie)->written.append(bytes, size);
        return static_cast<ssize_t>(size);
    };
    io.close = [](void* cookie) {
        std::unique_ptr<damaged_file> target(static_cast<damaged_file*>(cookie));
        write_file(target->path, damage(target->written));
        return 0;
    };
    return fopencookie(new damaged_file{path, {}}, "w", io);
}

// Where the cross-reference entry of object 1 starts: after "xref\n0 N\n"
// and the entry of object 0.
std::size_t first_entry(const std::string& pdf)
{
    // +1 moves onto the 'x' of the last "xref". The search from xref + 5 finds the end of the "0
    // N" line, and a further 20 bytes skip object 0's entry.
    std::size_t xref = pdf.rfind("\nxref\n") + 1;
    return pdf.find('\n', xref + 5) + 1 + 20;
}

// A missing job file, a short header and a short record each print their line and consume exactly
// one character.
TEST_F(PageBinder, JobFileFailuresPrintWaitForOneCharacterAndFail)
{
    run_result missing = run();
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(open_job_failed, missing.out);
    EXPECT_EQ("y", missing.input_left);

    // One byte short of the 552-byte header.
    write_file(work + "pagebinder_temp.dat", std::string(551, '\0'));
    run_result short_header = run();
    EXPECT_EQ(1, short_header.status);
    EXPECT_EQ(header_short, short_header.out);
    EXPECT_EQ("y", short_header.input_left);

    // Two complete records of four, the second one's image built: nothing is
    // deleted and no PDF appears.
    add_image("p1");
    add_image("p2");
    job j = job_of({"p1", "p2"});
    j.page_count = 4;
    // Two full records, then 87 bytes, one short of a third record, while page_count claims four.
    std::string bytes = j.bytes() + std::string(87, 'q');
    write_file(work + "pagebinder_temp.dat", bytes);
    run_result short_record = run();
    EXPECT_EQ(1, short_record.status);
    EXPECT_EQ(record_short, short_record.out);
    EXPECT_EQ("y", short_record.input_left);
    EXPECT_TRUE(exists(image("p1")));
    EXPECT_TRUE(exists(image("p2")));
    EXPECT_FALSE(exists(pdf));
    EXPECT_EQ(bytes, read_file(work + "pagebinder_temp.dat")) << "the job file is only read";
}

// End of input also ends the wait, and the run still fails.
TEST_F(PageBinder, WaitsOnAnEmptyInputToo)
{
    run_result missing = run("");
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ(open_job_failed, missing.out);
}

TEST_F(PageBinder, NoPagesStillGiveAPdfAndReadNoRecord)
{
    // Zero and negative counts give a PDF with no image, and the record is never read.
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        add_image("p1");
        job j = job_of({"p1"});
        j.page_count = count;
        write_job(j);
        run_result result = run();
        EXPECT_EQ(0, result.status) << count;
        EXPECT_EQ("", result.out);
        EXPECT_EQ("xy", result.input_left) << "no wait on success";
        std::string written = read_file(pdf);
        EXPECT_EQ(0u, written.find("%PDF-"));
        EXPECT_EQ(std::string::npos, written.find("/Image")) << count;
        EXPECT_TRUE(exists(image("p1"))) << "a record beyond page_count is never read";
        std::remove(pdf.c_str());
    }
}

TEST_F(PageBinder, ImagesGoOnlyAfterThePdfStandsInPlace)
{
    write_file(pdf, "old");
    add_image("p1", 800, 600);
    add_image("p2", 600, 800);
    // Three pages from two files, with each file deleted once.
    job j = job_of({"p1", "p2", "p1"});  // the same image twice gives two pages
    write_job(j);
    run_result result = run();
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.out);
    std::string written = read_file(pdf);
    EXPECT_EQ(0u, written.find("%PDF-"));
    EXPECT_NE(std::string::npos, written.find("/Count 3"));
    EXPECT_FALSE(exists(image("p1")));
    EXPECT_FALSE(exists(image("p2")));
    // No temporary file is left beside the PDF.
    EXPECT_EQ(std::vector<std::string>{"bound.pdf"}, files_in(out_dir));
}

TEST_F(PageBinder, LibraryErrorsLeaveImagesAndTheOldPdfAlone)
{
    // The first-named image is always valid. The second, or the fixed page size, is varied. An
    // empty error_line marks the one case expected to succeed.
    struct {
        const char* what;
        unsigned width, height;
        std::int32_t use_fixed_size, fixed_width, fixed_height;
        std::string error_line;
    } cases[] = {
        {"narrow image", 2, 8, 0, 0, 0, "ERROR: error_no=1054, detail_no=0\n"},
        {"wide image", 14401, 8, 0, 0, 0, "ERROR: error_no=1054, detail_no=0\n"},
        {"widest image", 14400, 3, 0, 0, 0, ""},
        {"fixed size too small", 16, 8, 1, 2, 595, "ERROR: error_no=1054, detail_no=0\n"},
        {"fixed size negative", 8, 16, 1, 842, -595, "ERROR: error_no=1054, detail_no=0\n"},
        {"fixed size too large", 16, 16, 1, 14401, 595, "ERROR: error_no=1054, detail_no=0\n"},
    };
    for (const auto& c : cases) {
        write_file(pdf, "old");
        add_image("first");
        add_image("second", c.width, c.height);
        job j = job_of({"first", "second"});
        j.use_fixed_size = c.use_fixed_size;
        j.fixed_width = c.fixed_width;
        j.fixed_height = c.fixed_height;
        write_job(j);
        run_result result = run();
        EXPECT_EQ(c.error_line, result.out) << c.what;
        EXPECT_EQ("xy", result.input_left) << c.what;
        if (c.error_line.empty()) {
            EXPECT_EQ(0, result.status) << c.what;
            continue;
        }
        EXPECT_EQ(1, result.status) << c.what;
        EXPECT_EQ("old", read_file(pdf)) << c.what;
        EXPECT_TRUE(exists(image("first"))) << c.what;
        EXPECT_TRUE(exists(image("second"))) << c.what;
        EXPECT_EQ(std::vector<std::string>{"bound.pdf"}, files_in(out_dir)) << c.what;
    }
}

TEST_F(PageBinder, MissingOrUnreadableImagesAreTheLibrarysErrors)
{
    add_image("first");
    write_file(image("not_a_jpeg"), "\x89PNG\r\n\x1a\n not a JPEG at all");
    // A missing file and a file that is not a JPEG both stop the run with a library error line
    // before any PDF exists.
    for (const char* second : {"missing", "not_a_jpeg"}) {
        job j = job_of({"first", second});
        write_job(j);
        run_result result = run();
        EXPECT_EQ(1, result.status) << second;
        EXPECT_EQ(0u, result.out.find("ERROR: error_no=")) << second << ": " << result.out;
        EXPECT_TRUE(exists(image("first")));
        EXPECT_FALSE(exists(pdf));
    }
    write_job(job_of({"first", "missing"}));
    // The error line carries an errno value as detail_no, as the cases with EISDIR and EEXIST
    // show.
    EXPECT_EQ("ERROR: error_no=1017, detail_no=2\n", run().out);
}

TEST_F(PageBinder, AnUnwritablePdfPathKeepsEverything)
{
    add_image("p1");
    // A directory stands where the PDF should go.
    mkdir((out_dir + "taken.pdf").c_str(), 0700);
    const struct {
        std::string target;
        std::string error_line;
    } cases[] = {
        {root + "/no/such/dir/out.pdf", "ERROR: error_no=1017, detail_no=2\n"},
        {out_dir + "taken.pdf", "ERROR: error_no=1017, detail_no=" + std::to_string(EISDIR) + "\n"},
        {out_dir, "ERROR: error_no=1017, detail_no=" + std::to_string(EISDIR) + "\n"},
        {out_dir + std::string(256, 'n'), "ERROR: error_no=1017, detail_no=" + std::to_string(ENAMETOOLONG) + "\n"},
    };
    for (const auto& c : cases) {
        job j = job_of({"p1"});
        j.pdf_path = c.target;
        write_job(j);
        run_result result = run();
        EXPECT_EQ(1, result.status) << c.target;
        EXPECT_EQ(c.error_line, result.out) << c.target;
        EXPECT_TRUE(exists(image("p1"))) << c.target;
        // Nothing new appears beside the directory, and nothing inside it.
        EXPECT_EQ(std::vector<std::string>{"taken.pdf"}, files_in(out_dir)) << c.target;
        EXPECT_TRUE(files_in(out_dir + "taken.pdf").empty());
    }
}

TEST_F(PageBinder, ThePdfNameMayTakeAllTheRoomTheSystemGives)
{
    // A file name of NAME_MAX bytes: nothing may be added to it for the
    // temporary file.
    add_image("p1");
    job j = job_of({"p1"});
    // 255 bytes, the NAME_MAX limit, so the temporary name must be no longer than the target's.
    j.pdf_path = out_dir + std::string(255, 'n');
    write_job(j);
    run_result result = run();
    EXPECT_EQ(0, result.status) << result.out;
    EXPECT_EQ(0u, read_file(j.pdf_path).find("%PDF-"));
    EXPECT_EQ(std::vector<std::string>{std::string(255, 'n')}, files_in(out_dir));
}

TEST_F(PageBinder, TheTemporaryFileTakesTheFirstFreeName)
{
    // Names left by another run are not touched.
    write_file(out_dir + "~00000000", "left");
    write_file(out_dir + "~00000001", "left");
    write_file(out_dir + "~00000003", "left");
    add_image("p1");
    write_job(job_of({"p1"}));
    ASSERT_EQ(0, run().status);
    std::vector<std::string> left = {"bound.pdf", "~00000000", "~00000001", "~00000003"};
    EXPECT_EQ(left, files_in(out_dir));
    EXPECT_EQ("left", read_file(out_dir + "~00000003"));

    // A one-character name has sixteen candidates; all taken, nothing is written.
    add_image("p1");
    job j = job_of({"p1"});
    // A one-character target only allows one-hex-digit candidates with no "~".
    j.pdf_path = out_dir + "x";
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"})
        write_file(out_dir + digit, "");
    write_job(j);
    run_result result = run();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("ERROR: error_no=1017, detail_no=" + std::to_string(EEXIST) + "\n", result.out);
    EXPECT_FALSE(exists(j.pdf_path));
    EXPECT_TRUE(exists(image("p1")));
}

TEST_F(PageBinder, AFullDiskKeepsEverything)
{
    // The temporary file leads to a full disk. A small PDF waits whole in the
    // stream's buffer and is lost only when the library closes the file
    // unchecked; a large one fails while the library writes it.
    struct {
        const char* what;
        // 64 KiB of padding makes the PDF larger than the stream's buffer, so writing fails before
        // the close.
        std::size_t image_padding;
        std::string error_line;
    } cases[] = {
        {"lost when closed", 0, "ERROR: error_no=1016, detail_no=0\n"},
        {"refused while written", std::size_t{64} * 1024, "ERROR: error_no=1016, detail_no=1\n"},
    };
    // Claims the name for real, then hands back a /dev/full stream, where every write fails with
    // ENOSPC.
    create_new_file = [](const char* path, int* error) -> std::FILE* {
        std::FILE* file = native_create_new_file(path, error);
        if (!file)
            return nullptr;
        std::fclose(file);
        return std::fopen("/dev/full", "wb");
    };
    for (const auto& c : cases) {
        write_file(pdf, "old");
        write_file(image("p1"), jpeg(16, 8) + std::string(c.image_padding, '\0'));
        write_job(job_of({"p1"}));
        run_result result = run();
        expect_failed_keeping_all(result, c.error_line, {"p1"}, c.what);
    }
}

TEST_F(PageBinder, APdfThatDoesNotReadBackAsWrittenKeepsEverything)
{
    struct {
        const char* what;
        std::string (*damage)(std::string written);
    } cases[] = {
        {"none", [](std::string pdf) { return pdf; }},
        {"cut short",
         [](std::string pdf) {
             pdf.resize(pdf.size() / 2);
             return pdf;
         }},
        {"last byte lost",
         [](std::string pdf) {
             pdf.pop_back();
             return pdf;
         }},
        {"an offset one off",
         [](std::string pdf) {
             // Offset of object 1's entry plus nine: the last of its ten offset digits. A '9'
             // wraps to '0', so the digit always changes.
             char& last_digit = pdf[first_entry(pdf) + 9];
             last_digit = last_digit == '9' ? '0' : char(last_digit + 1);
             return pdf;
         }},
        // What 32-bit signed offsets gave past 2 GB.
        {"a negative offset", [](std::string pdf) { return pdf.replace(first_entry(pdf), 10, "-214748364"); }},
        {"startxref one off",
         [](std::string pdf) {
             // The last digit of the startxref value, just before "\n%%EOF".
             char& last_digit = pdf[pdf.rfind("\n%%EOF") - 1];
             last_digit = last_digit == '9' ? '0' : char(last_digit + 1);
             return pdf;
         }},
    };
    create_new_file = create_damaged_file;
    for (const auto& c : cases) {
        damage = c.damage;
        write_file(pdf, "old");
        add_image("p1");
        add_image("p2", 600, 800);
        write_job(job_of({"p1", "p2"}));
        run_result result = run();
        if (std::string(c.what) == "none") {
            EXPECT_EQ(0, result.status) << result.out;
            EXPECT_FALSE(exists(image("p1")));
            continue;
        }
        expect_failed_keeping_all(result, "ERROR: error_no=1016, detail_no=2\n", {"p1", "p2"}, c.what);
    }
}

TEST_F(PageBinder, ImagesAreReadWhileThePdfIsWritten)
{
    // The images are measured and their headers read as the job is read;
    // their bytes only when the PDF is written, from files opened one at a
    // time: a job of many pages binds with few files open.
    std::vector<std::string> names;
    for (int page = 0; page < 200; ++page) {
        names.push_back("p" + std::to_string(page));
        // Images get longer page by page. The last is padded with 19900 'x', which must appear
        // whole in the PDF.
        write_file(image(names.back()), jpeg(16, 8) + std::string(std::size_t(page) * 100, 'x'));
    }
    write_job(job_of(names));
    rlimit files;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &files));
    rlimit few = files;
    few.rlim_cur = 64;
    // 64 open files for 200 pages: the run passes only if images are not all held open at once.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &few));
    run_result result = run();
    // Restored before any assertion, so the lower limit never reaches later tests.
    setrlimit(RLIMIT_NOFILE, &files);
    EXPECT_EQ(0, result.status) << result.out;
    std::string written = read_file(pdf);
    EXPECT_NE(std::string::npos, written.find(jpeg(16, 8) + std::string(19900, 'x') + "\nendstream"));
    EXPECT_FALSE(exists(image("p199")));

    // An image changed between its header and the PDF: the library's error.
    struct {
        const char* what;
        void (*change)(const char* temp_path);
        std::string error_line;
    } cases[] = {
        {"removed", [](const char*) { std::remove(changed_image.c_str()); }, "ERROR: error_no=1017, detail_no=2\n"},
        {"cut short", [](const char*) { truncate(changed_image.c_str(), 10); }, "ERROR: error_no=1016, detail_no=0\n"},
    };
    for (const auto& c : cases) {
        write_file(pdf, "old");
        add_image("p1");
        add_image("p2");
        changed_image = image("p2");
        change_before_writing = c.change;
        // Changes p2 at the moment the temporary file is created.
        create_new_file = [](const char* path, int* error) {
            change_before_writing(path);
            return native_create_new_file(path, error);
        };
        write_job(job_of({"p1", "p2"}));
        run_result changed = run();
        // Only p1 is checked, since p2 was changed on purpose.
        expect_failed_keeping_all(changed, c.error_line, {"p1"}, c.what);
    }
}

TEST_F(PageBinder, AJobBeyondWhatThePdfHoldsIsRefusedBeforeWriting)
{
    // Sparse images: a JPEG header, then gigabytes that take no disk space.
    auto add_large_image = [this](const std::string& name, std::uint64_t size) {
        add_image(name);
        // Extending with truncate makes the file sparse beyond its JPEG header.
        ASSERT_EQ(0, truncate(image(name).c_str(), off_t(size)));
    };
    const struct {
        const char* what;
        std::vector<std::uint64_t> sizes;
        std::string error_line;
    } cases[] = {
        {"an image of 2 GB", {1000, std::uint64_t{1} << 31}, "ERROR: error_no=1016, detail_no=4\n"},
        {"images past ten digits",
         {(std::uint64_t{1} << 31) - 1, 2'000'000'000, 2'000'000'000, 2'000'000'000, 2'000'000'000},
         "ERROR: error_no=1016, detail_no=3\n"},
    };
    for (const auto& c : cases) {
        write_file(pdf, "old");
        std::vector<std::string> names;
        for (std::uint64_t size : c.sizes) {
            names.push_back("p" + std::to_string(names.size()));
            add_large_image(names.back(), size);
        }
        write_job(job_of(names));
        run_result result = run();
        expect_failed_keeping_all(result, c.error_line, names, c.what);
        // Removes the sparse images so the next case starts without them.
        for (const std::string& name : names)
            std::remove(image(name).c_str());
    }
}

TEST_F(PageBinder, NoExceptionLeavesTheRun)
{
    // Thrown by the platform while the library holds the document, and after.
    const struct {
        const char* what;
        bool while_building;
    } cases[] = {{"creating the temporary file", true}, {"replacing the PDF", false}};
    for (const auto& c : cases) {
        if (c.while_building)
            create_new_file = [](const char*, int*) -> std::FILE* { throw std::runtime_error("create"); };
        else
            replace_file = [](const char*, const char*) -> int { throw std::runtime_error("replace"); };
        write_file(pdf, "old");
        add_image("p1");
        write_job(job_of({"p1"}));
        run_result result = run();
        expect_failed_keeping_all(result, "ERROR: error_no=1016, detail_no=5\n", {"p1"}, c.what);
    }
}

TEST_F(PageBinder, MemoryRunningOutBesideTheLibraryKeepsEverything)
{
    // A title's conversion allocates; memory gone there ends the run as the
    // library's own allocation failures do.
    ansi_to_utf8 = [](const char*, char*, std::size_t) -> bool { throw std::bad_alloc(); };
    const std::string gbk_name = "\xB9\xA4\xD0\xF2";  // "工序"
    write_file(pdf, "old");
    add_image("first");
    add_image(gbk_name);
    write_job(job_of({"first", gbk_name}));
    run_result result = run();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("ERROR: error_no=1015, detail_no=0\n", result.out);
    EXPECT_TRUE(exists(image("first")));
    EXPECT_TRUE(exists(image(gbk_name)));
    EXPECT_EQ("old", read_file(pdf));
    EXPECT_EQ(std::vector<std::string>{"bound.pdf"}, files_in(out_dir));
}

TEST_F(PageBinder, AsciiTitlesStayBytesOthersBecomeUnicode)
{
    std::string gbk_name = "\xB9\xA4\xD0\xF2"
                           "1";  // "工序1"
    add_image("plain");
    add_image(gbk_name);
    add_image("");
    write_job(job_of({"plain", gbk_name, ""}));
    ASSERT_EQ(0, run().status);
    std::string written = read_file(pdf);
    EXPECT_NE(std::string::npos, written.find("/Title (plain)"));
    // A FEFF mark, then UTF-16BE code units; the ASCII '1' becomes 0031.
    EXPECT_NE(std::string::npos, written.find("/Title <FEFF5DE55E8F0031>"));
    // An empty name gives an empty title and the image ".jpg", which is then deleted.
    EXPECT_NE(std::string::npos, written.find("/Title ()"));
    EXPECT_FALSE(exists(image(gbk_name)));
    EXPECT_FALSE(exists(image("")));
}

TEST_F(PageBinder, AnImageNameFillingItsWholeRecordIsUsedWhole)
{
    // Fills the 88-byte record, with no terminator inside it.
    std::string name(88, 'n');
    add_image(name);
    write_job(job_of({name}));
    run_result result = run();
    EXPECT_EQ(0, result.status) << result.out;
    EXPECT_FALSE(exists(image(name)));
}

TEST_F(PageBinder, AnImageThatIsThePdfInAnotherSpellingIsNotDeleted)
{
    // The PDF replaces out/page.jpg; every record names that file.
    ASSERT_EQ(0, symlink("page.jpg", (out_dir + "alias.jpg").c_str()));
    // The symlink to out/ gives one more way to name page.jpg from work/.
    ASSERT_EQ(0, symlink(out_dir.c_str(), (work + "out_link").c_str()));
    const char* spellings[] = {"../out/page", "../out/./page", "..//out/../out/page", "out_link/page", "../out/alias"};
    for (const char* name : spellings) {
        // Rewritten for each spelling, because the previous run replaced it with the PDF.
        write_file(out_dir + "page.jpg", jpeg(16, 8));
        add_image("other");
        job j = job_of({name, "other"});
        j.pdf_path = out_dir + "page.jpg";
        write_job(j);
        run_result result = run();
        EXPECT_EQ(0, result.status) << name << ": " << result.out;
        EXPECT_EQ(0u, read_file(out_dir + "page.jpg").find("%PDF-")) << name;
        // exists() follows the link, so this also shows page.jpg is still there.
        EXPECT_TRUE(exists(out_dir + "alias.jpg")) << name;
        EXPECT_FALSE(exists(image("other"))) << name;
    }
}

TEST_F(PageBinder, AnImageNamedTwiceInOtherSpellingsGoesOnce)
{
    add_image("p1");
    // Three spellings of one file give three pages, and the file is deleted once without error.
    write_job(job_of({"p1", "./p1", "../work/p1"}));
    run_result result = run();
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_NE(std::string::npos, read_file(pdf).find("/Count 3"));
    EXPECT_FALSE(exists(image("p1")));
}

TEST(TempPathCandidate, FitsWhereverTheTargetFitsBesideIt)
{
    // A double-byte character whose second byte equals the backslash must not count as a
    // separator.
    const std::string gbk_trail_backslash = "\x81\x5C";  // 乗: its trail byte is a backslash
    const struct {
        std::string target;
        std::string first;  // candidate 0
    } cases[] = {
        {"D:\\t\\bound.pdf", "D:\\t\\~00000000"},
        {"D:\\t\\a.pdf", "D:\\t\\~0000"},
        {"D:\\t/x", "D:\\t/0"},
        {"D:x.pdf", "D:~0000"},
        {"bound.pdf", "~00000000"},
        {"D:\\t\\..\\u\\.\\" + gbk_trail_backslash + gbk_trail_backslash + ".pdf", "D:\\t\\..\\u\\.\\~00000"},
        {"D:\\" + gbk_trail_backslash + "\\" + gbk_trail_backslash, "D:\\" + gbk_trail_backslash + "\\0"},
    };
    for (const auto& c : cases) {
        char out[64];
        ASSERT_TRUE(temp_path_candidate(c.target.c_str(), 0, gbk_lead_byte, out, sizeof out)) << c.target;
        EXPECT_EQ(c.first, out);
        // Later candidates: other names of the same length.
        char later[64];
        // A far later attempt gives a name of the same length but a different one.
        ASSERT_TRUE(temp_path_candidate(c.target.c_str(), 0xABCDE, gbk_lead_byte, later, sizeof later));
        EXPECT_EQ(c.first.size(), std::strlen(later));
        EXPECT_NE(c.first, later);
    }
    char out[64];
    // A trailing separator, a bare drive or an empty string names no file.
    for (const char* no_file : {"D:\\t\\", "D:", "/tmp/", ""})
        EXPECT_FALSE(temp_path_candidate(no_file, 0, gbk_lead_byte, out, sizeof out)) << no_file;
    // The fourteen-character path needs fifteen bytes with its terminator.
    EXPECT_FALSE(temp_path_candidate("D:\\t\\bound.pdf", 0, gbk_lead_byte, out, 14)) << "no room for it";
    EXPECT_TRUE(temp_path_candidate("D:\\t\\bound.pdf", 0, gbk_lead_byte, out, 15));
}

}  // namespace
