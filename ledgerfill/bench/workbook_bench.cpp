// The workbook-file route's share of a 5,000-program fill, natively: the
// table run writing into a template through the package editor, then saving.
//   ledgerfill_workbook_bench TEMPLATE OUTPUT [PROGRAMS] [--dump CELLS]
// --dump also writes what the table run asks of the sheet, one line each
// ("T row column text" in UTF-8, "F row column weight"), for the other
// writers of the benchmark to do the very same work.
#include "bench_job.h"
#include "package_sheet.h"
#include "table_run.h"
#include "workbook_package.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <string>

namespace {

// The add-on's texts are in code page 936.
std::string gbk_to_utf8(const char* text)
{
    static iconv_t convert = iconv_open("UTF-8", "GBK");
    std::string in(text), out(in.size() * 3 + 1, '\0');
    char* from = &in[0];
    char* to = &out[0];
    size_t from_left = in.size(), to_left = out.size();
    iconv(convert, &from, &from_left, &to, &to_left);
    out.resize(out.size() - to_left);
    return out;
}

// Writes down what the table run asks of a sheet.
class dumping_sheet : public sheet {
public:
    explicit dumping_sheet(std::ostream& out) : out_(out) {}
    failure write_cell_text(int32_t row, int32_t column, const char* text) override
    {
        out_ << "T " << row << ' ' << column << ' ' << gbk_to_utf8(text) << '\n';
        return {};
    }
    failure frame_range(const char* first_cell, const char*, int16_t weight) override
    {
        cell_position at;
        parse_cell_reference(first_cell, &at);
        out_ << "F " << at.row << ' ' << at.column << ' ' << weight << '\n';
        return {};
    }
    failure range_geometry(const char*, const char*, range_box*) override { return {"Range", "not dumped"}; }
    failure add_picture(const char*, float, float, float, float) override
    {
        return {"Shapes.AddPicture", "not dumped"};
    }

private:
    std::ostream& out_;
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ledgerfill_workbook_bench TEMPLATE OUTPUT [PROGRAMS] [--dump CELLS]\n");
        return 64;
    }
    int count = argc > 3 && argv[3][0] != '-' ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 5000;
    bench_job job(argv[1], count);
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--dump") {
            std::ofstream dump(argv[i + 1], std::ios::binary);
            dumping_sheet cells(dump);
            run_program_table(cells, *job.request, job.first());
        }

    auto start = std::chrono::steady_clock::now();
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    workbook_package package;
    if (package.open(bytes.str())) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    double opened = seconds_since(start);
    package_sheet target(package, gbk_to_utf8, [](const char*, std::string*) { return false; });
    if (failure failed = run_program_table(target, *job.request, job.first())) {
        std::fprintf(stderr, "%s: %s\n", failed.operation.c_str(), failed.reason.c_str());
        return 1;
    }
    double filled = seconds_since(start);
    std::string saved;
    if (package.save(&saved))
        return 1;
    std::ofstream(argv[2], std::ios::binary) << saved;
    double total = seconds_since(start);
    std::printf("open %.3f s, fill %.3f s, save %.3f s, total %.3f s, %zu bytes\n", opened, filled - opened,
                total - filled, total, saved.size());
    return 0;
}
