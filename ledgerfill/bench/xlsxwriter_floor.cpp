// The floor for producing such a sheet: libxlsxwriter writing the same cell
// texts and frames (from ledgerfill_workbook_bench --dump) into a new
// workbook, with one format per frame weight.
//   ledgerfill_xlsxwriter_floor CELLS OUTPUT
#include <xlsxwriter.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ledgerfill_xlsxwriter_floor CELLS OUTPUT\n");
        return 64;
    }
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;  // cells arrive out of row order (frames after texts)
    lxw_workbook* book = workbook_new_opt(argv[2], &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    std::map<int, lxw_format*> frames;
    auto frame_format = [&](int weight) {
        lxw_format*& format = frames[weight];
        if (!format) {
            format = workbook_add_format(book);
            format_set_border(format, weight == 1 ? LXW_BORDER_HAIR : weight == 4 ? LXW_BORDER_THICK
                                      : weight == -4138 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        }
        return format;
    };
    // The texts go in with their frames: each cell once, as a writer of new files does.
    std::map<std::pair<int, int>, std::pair<std::string, int>> cells;
    std::ifstream in(argv[1], std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        char kind = 0;
        int row = 0, column = 0;
        words >> kind >> row >> column;
        auto& cell = cells[{row, column}];
        if (kind == 'T') {
            std::getline(words, cell.first);
            if (!cell.first.empty())
                cell.first.erase(0, 1);
        } else {
            words >> cell.second;
        }
    }
    for (auto& cell : cells) {
        lxw_format* format = cell.second.second ? frame_format(cell.second.second) : nullptr;
        worksheet_write_string(sheet, cell.first.first - 1, static_cast<lxw_col_t>(cell.first.second - 1),
                               cell.second.first.c_str(), format);
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
