// Planning of batched sheet writes: which rectangles of cells can take their
// texts in one write, which blocks of framed cells can take their frame in a
// few calls, and the cell an A1 reference names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using sheet_cell = std::pair<int32_t, int32_t>;  // row, column; both 1-based

struct cell_block {
    int32_t first_row, first_column, last_row, last_column;

    int64_t rows() const { return int64_t{last_row} - first_row + 1; }
    int64_t columns() const { return int64_t{last_column} - first_column + 1; }
    int64_t cells() const { return rows() * columns(); }
    bool operator==(const cell_block& other) const
    {
        return first_row == other.first_row && first_column == other.first_column && last_row == other.last_row &&
               last_column == other.last_column;
    }
};

// The last row and column a worksheet has.
constexpr int32_t sheet_last_row = 1048576;
constexpr int32_t sheet_last_column = 16384;

// True for a cell a range reference can name.
bool on_sheet(const sheet_cell& cell);

// Rectangles that together hold exactly the given cells, each once: the runs
// of neighbouring columns of each row, stacked over the following rows that
// have the very same run. `cells` must be sorted by row, then column, without
// repeats. Ordered by first row, then first column.
std::vector<cell_block> cover_with_blocks(const std::vector<sheet_cell>& cells);

// Splits blocks into bands of whole rows of at most `most_cells` cells each
// (a single row may exceed it), in order.
std::vector<cell_block> limit_block_size(const std::vector<cell_block>& blocks, int64_t most_cells);

// Automation calls that frame one cell (Range, BorderAround).
constexpr int cell_frame_calls = 2;

// Automation calls that frame a whole block with the lines of each of its
// cells: Range and BorderAround, then for a block of more than one cell the
// Borders collection, and for each inside direction it has the border item
// and its line style, weight, colour index and colour.
int block_frame_calls(const cell_block& block);

// The blocks to frame the given cells with: the cover of cover_with_blocks,
// each block that costs more calls as one than its cells one by one given as
// its single cells.
std::vector<cell_block> plan_frame_blocks(const std::vector<sheet_cell>& cells);

// The cell an A1 reference names: "$C$7", "C7", "AB12", either part with or
// without '$', column letters in capitals. False for anything else and for a
// cell beyond the sheet.
bool parse_cell_reference(const char* reference, sheet_cell* cell);
