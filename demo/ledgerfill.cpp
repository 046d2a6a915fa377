// ledgerfill's part of the demo: fills a sample program sheet as the add-on
// does, with a part picture that has white margins to trim. The template is a
// real .xlsx (ledgerfill/tests/demo-env.sh writes it with openpyxl before the
// demo runs); where no "Excel.Application" is registered, as under the
// demo's Wine, the library fills that workbook file itself.
#include "demo.h"
#include "test_files.h"

#include "../ledgerfill/include/ledgerfill.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Where the add-on leaves the part picture for the sheet.
const char picture_dir[] = "D:\\tq_conf\\temp";
const char picture_path[] = "D:\\tq_conf\\temp\\ledgerfill_pictrue.bmp";

// A top view of a mould plate, as NX would render it: a chamfered plate with
// a pocket, a bore and four bolt holes, on white with uneven margins (left
// 70, right 40, top 50, bottom 30 pixels) for the trimming to take off.
std::string part_picture_bmp()
{
    const int width = 360, height = 270;
    const int left = 70, top = 50, right = width - 40, bottom = height - 30;  // content: [left, right) x [top, bottom)
    const int row_size = (width * 3 + 3) / 4 * 4;
    std::string file(54 + static_cast<size_t>(row_size) * height, '\0');
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;
    file[28] = 24;
    const double bore_x = 195, bore_y = 145;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int r = 255, g = 255, b = 255;
            const int dx = std::min(x - left, right - 1 - x), dy = std::min(y - top, bottom - 1 - y);
            if (dx >= 0 && dy >= 0 && dx + dy >= 18) {  // the plate, its corners chamfered
                const double shade = 0.85 + 0.15 * (x - left + y - top) / double(right - left + bottom - top);
                r = int(150 * shade), g = int(166 * shade), b = int(186 * shade);
                if (dx < 3 || dy < 3 || dx + dy < 21)
                    r = 40, g = 58, b = 88;  // outline
                const bool in_pocket = x >= 110 && x < 280 && y >= 85 && y < 205;
                if (in_pocket)
                    r = 96, g = 112, b = 136;
                const double bore = std::hypot(x - bore_x, y - bore_y);
                if (bore < 26)
                    r = 30, g = 36, b = 48;
                else if (bore < 30)
                    r = 200, g = 206, b = 214;
                for (int hx : {88, 302})
                    for (int hy : {68, 222})
                        if (std::hypot(x - hx, y - hy) < 8)
                            r = 30, g = 36, b = 48;
            }
            char* pixel = &file[54 + static_cast<size_t>(height - 1 - y) * row_size + 3 * x];  // rows bottom-up
            pixel[0] = static_cast<char>(b);
            pixel[1] = static_cast<char>(g);
            pixel[2] = static_cast<char>(r);
        }
    }
    return file;
}

// Width, height and bits per pixel from a BMP file's headers; false when it is not one.
bool bmp_size(const std::string& path, long* width, long* height, int* bits)
{
    unsigned char header[30] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    if (!read || header[0] != 'B' || header[1] != 'M')
        return false;
    auto get32 = [&](int at) {
        return static_cast<int32_t>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                    static_cast<uint32_t>(header[at + 3]) << 24);
    };
    *width = get32(18);
    *height = std::labs(get32(22));
    *bits = header[28] | header[29] << 8;
    return true;
}

void print_picture_file(const char* when)
{
    long width = 0, height = 0;
    int bits = 0;
    if (bmp_size(picture_path, &width, &height, &bits))
        std::printf("  part picture %s: %s, %ld x %ld pixels, %d bits\n", when, picture_path, width, height, bits);
    else
        std::printf("  part picture %s: %s is not there\n", when, picture_path);
}

void set_text(char* field, size_t room, const char* text) { std::strncpy(field, text, room - 1); }
#define SET_TEXT(field, text) set_text(field, sizeof field, text)

void fill_request(sheet_request& request, const std::string& workbook)
{
    std::memset(&request, 0, sizeof request);
    SET_TEXT(request.workbook_path, workbook.c_str());
    request.header_items[0] = {1, 2, 2};
    SET_TEXT(request.header_text_0, "P-2024-017");
    request.header_items[1] = {1, 3, 2};
    SET_TEXT(request.header_text_1, "\xd5\xc5\xc8\xfd");  // 张三
    request.header_items[2] = {0, 4, 2};                  // disabled: left as the template has it
    request.first_row = 6;
    request.group_name_column = 1;
    request.border_weight = 2;
    request.time_as_hours = 1;
    SET_TEXT(request.column_codes, "abdsl");
    request.picture_wanted = 1;
    request.picture_trimmed = 0;  // the picture still has its white margins
    SET_TEXT(request.picture_first_cell, "G1");
    SET_TEXT(request.picture_last_cell, "J12");
}

void fill_programs(std::vector<program_entry>& programs)
{
    const struct {
        const char* group;
        const char* name;
        int tool;
        double diameter, radius, minutes;
    } rows[] = {
        {"\xb4\xd6\xbc\xd3\xb9\xa4", "CAVITY_ROUGH", 1, 12, 0.8, 42.3},  // 粗加工
        {"\xb4\xd6\xbc\xd3\xb9\xa4", "CORE_ROUGH", 2, 10, 0.5, 18.0},
        {"\xbe\xab\xbc\xd3\xb9\xa4", "FLOOR_FINISH", 3, 6, 0, 65.5},  // 精加工
    };
    programs.assign(sizeof rows / sizeof rows[0], program_entry());
    for (size_t i = 0; i < programs.size(); ++i) {
        program_entry& entry = programs[i];
        std::memset(&entry, 0, sizeof entry);
        SET_TEXT(entry.group_name, rows[i].group);
        SET_TEXT(entry.text_b, rows[i].name);
        entry.tool_number = rows[i].tool;
        entry.tool_diameter = rows[i].diameter;
        entry.corner_radius = rows[i].radius;
        entry.machining_minutes = rows[i].minutes;
        entry.level = PROGRAM_VALUE_MISSING;
        entry.next = i + 1 < programs.size() ? &programs[i + 1] : nullptr;
    }
}

long long file_size(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA about = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &about))
        return -1;
    return static_cast<long long>(about.nFileSizeHigh) << 32 | about.nFileSizeLow;
}

void run(const std::string& bin_dir, const std::string& out_dir)
{
    loaded_library library = demo_load(bin_dir, "ledgerfill.dll");
    if (!library)
        return;
    auto excel_file_2010 = library.entry<void (*)(const sheet_request*, const program_entry*)>("excel_file_2010");
    // The add-on's thread has COM; the library does not start it.
    bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    CLSID application;
    bool has_application = SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &application));
    std::printf("  spreadsheet application: %s\n",
                has_application ? "the system's Excel.Application" : "none registered: the workbook file is filled");
    std::string workbook = out_dir + "\\ledgerfill_sheet.xlsx";
    std::printf("  template %s: %lld bytes\n", workbook.c_str(), file_size(workbook));
    CreateDirectoryA("D:\\tq_conf", nullptr);
    CreateDirectoryA(picture_dir, nullptr);
    if (!write_file(picture_path, part_picture_bmp()))
        std::printf("  cannot write %s\n", picture_path);
    print_picture_file("before the fill");
    auto request = std::make_unique<sheet_request>();
    fill_request(*request, workbook);
    std::vector<program_entry> programs;
    fill_programs(programs);

    {
        boxes_printed boxes;
        excel_file_2010(request.get(), programs.data());
    }
    std::printf("  excel_file_2010(\"%s\", %u programs) returned\n", workbook.c_str(),
                static_cast<unsigned>(programs.size()));
    print_picture_file("after the fill");
    std::printf("  filled workbook %s: %lld bytes\n", workbook.c_str(), file_size(workbook));
    std::string missing = out_dir + "\\no such sheet.xlsx";
    SET_TEXT(request->workbook_path, missing.c_str());
    deliberate_failure("excel_file_2010 with a workbook path that does not exist");
    {
        boxes_printed boxes;
        excel_file_2010(request.get(), programs.data());
    }

    if (com)
        CoUninitialize();
}

}  // namespace

static demo_part part("ledgerfill: program sheet", run);
