// Cells of any position, the way a request can place them: the blocks hold
// each cell exactly once and nothing else, however they are split.
#include "cell_blocks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each cell: a row and a column of 2 bytes each, read as a signed offset
    // from a base taken from the first 8 bytes, so both small shapes and the
    // ends of int32 are reached.
    if (size < 8)
        return 0;
    int32_t base_row, base_column;
    std::memcpy(&base_row, data, 4);
    std::memcpy(&base_column, data + 4, 4);
    std::set<sheet_cell> wanted;
    for (size_t i = 8; i + 4 <= size && i < 8 + 4 * 256; i += 4) {  // up to 256 cells
        int16_t dr, dc;
        std::memcpy(&dr, data + i, 2);
        std::memcpy(&dc, data + i + 2, 2);
        const int64_t row = int64_t{base_row} + (dr % 64), column = int64_t{base_column} + (dc % 64);
        if (row >= INT32_MIN && row <= INT32_MAX && column >= INT32_MIN && column <= INT32_MAX)
            wanted.insert({static_cast<int32_t>(row), static_cast<int32_t>(column)});
    }
    const std::vector<sheet_cell> cells(wanted.begin(), wanted.end());
    for (const auto& blocks : {cover_with_blocks(cells), plan_frame_blocks(cells),
                               limit_block_size(cover_with_blocks(cells), static_cast<int64_t>(1 + size % 40))}) {
        std::set<sheet_cell> covered;
        for (const cell_block& b : blocks) {
            if (b.first_row > b.last_row || b.first_column > b.last_column)
                std::abort();
            for (int64_t r = b.first_row; r <= b.last_row; ++r)
                for (int64_t c = b.first_column; c <= b.last_column; ++c)
                    if (!covered.insert({static_cast<int32_t>(r), static_cast<int32_t>(c)}).second)
                        std::abort();  // a cell twice
        }
        if (covered != wanted)
            std::abort();  // a cell missing or one too many
    }
    char reference[16];
    if (size >= 8 + sizeof reference - 1) {
        std::memcpy(reference, data + 8, sizeof reference - 1);
        reference[sizeof reference - 1] = '\0';
        sheet_cell cell;
        if (parse_cell_reference(reference, &cell) && !on_sheet(cell))
            std::abort();
    }
    return 0;
}
