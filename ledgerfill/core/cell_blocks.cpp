/*
 * Turns sorted lists of cells into rectangles and decides when framing a rectangle as a whole
 * takes fewer automation calls than framing its cells one by one. cover_with_blocks makes one pass
 * over the rows, keeping the still-growing blocks keyed by their column run. plan_frame_blocks
 * builds on that cover. limit_block_size cuts any list of blocks into bands of rows.
 * parse_cell_reference reads an A1 reference into the same row and column pair.
 */
#include "cell_blocks.h"

#include <algorithm>
#include <iterator>
#include <map>

bool on_sheet(const sheet_cell& cell)
{
    return cell.first >= 1 && cell.first <= sheet_last_row && cell.second >= 1 && cell.second <= sheet_last_column;
}

std::vector<cell_block> cover_with_blocks(const std::vector<sheet_cell>& cells)
{
    std::vector<cell_block> closed;
    // Blocks that reach the previous row, by their first and last column.
    std::map<std::pair<int32_t, int32_t>, cell_block> open, next;
    // i only moves forward; each pass of the outer loop uses up every cell of one row.
    size_t i = 0;
    while (i < cells.size()) {
        const int32_t row = cells[i].first;
        // Open blocks that do not reach this row end here.
        for (auto& [columns, block] : open)
            if (block.last_row + int64_t{1} != row)
                closed.push_back(block);
        for (auto it = open.begin(); it != open.end();)
            it = it->second.last_row + int64_t{1} != row ? open.erase(it) : std::next(it);
        next.clear();
        // Splits the row into its longest runs of neighbouring columns: columns 2, 3, 4 and 7 give
        // the runs (2,4) and (7,7).
        while (i < cells.size() && cells[i].first == row) {
            const int32_t first = cells[i].second;
            int32_t last = first;
            for (++i; i < cells.size() && cells[i].first == row && int64_t{cells[i].second} == int64_t{last} + 1; ++i)
                last = cells[i].second;
            // A block grows only under the very same run: a run (2,4) below a block (2,5) starts a
            // new block.
            auto below = open.find({first, last});
            if (below != open.end()) {
                cell_block grown = below->second;
                grown.last_row = row;
                // Taking the block out of open leaves there only the unmatched blocks, which are
                // closed below.
                open.erase(below);
                next.emplace(std::make_pair(first, last), grown);
            } else {
                next.emplace(std::make_pair(first, last), cell_block{row, first, row, last});
            }
        }
        // Blocks of the previous row without the same run here end too.
        for (auto& [columns, block] : open)
            closed.push_back(block);
        // After the swap, open holds this row's blocks; next holds the spent map, which is cleared
        // at the start of the next row.
        open.swap(next);
    }
    for (auto& [columns, block] : open)
        closed.push_back(block);
    // Blocks are closed in the order they end, not the order they start, so they are sorted again
    // here.
    std::stable_sort(closed.begin(), closed.end(), [](const cell_block& a, const cell_block& b) {
        return a.first_row != b.first_row ? a.first_row < b.first_row : a.first_column < b.first_column;
    });
    return closed;
}

std::vector<cell_block> limit_block_size(const std::vector<cell_block>& blocks, int64_t most_cells)
{
    std::vector<cell_block> out;
    for (const cell_block& block : blocks) {
        // With most_cells 10 and 3 columns, band_rows is 3, and rows 1 to 7 become bands 1–3, 4–6
        // and 7–7. A row wider than most_cells still gets a band of 1 row.
        const int64_t band_rows = std::max<int64_t>(1, most_cells / block.columns());
        for (int64_t first = block.first_row; first <= block.last_row; first += band_rows) {
            const int64_t last = std::min<int64_t>(block.last_row, first + band_rows - 1);
            out.push_back(
                {static_cast<int32_t>(first), block.first_column, static_cast<int32_t>(last), block.last_column});
        }
    }
    return out;
}

// A 1×3 block costs 2+1+5 = 8 calls; a 3×3 block costs 2+1+5+5 = 13.
int block_frame_calls(const cell_block& block)
{
    constexpr int inside_direction_calls = 5;  // Item, LineStyle, Weight, ColorIndex, Color
    int calls = cell_frame_calls;
    if (block.cells() > 1)
        ++calls;  // Borders
    if (block.columns() > 1)
        calls += inside_direction_calls;
    if (block.rows() > 1)
        calls += inside_direction_calls;
    return calls;
}

std::vector<cell_block> plan_frame_blocks(const std::vector<sheet_cell>& cells)
{
    std::vector<cell_block> planned;
    for (const cell_block& block : cover_with_blocks(cells)) {
        // The comparison is strict, so ties go to single cells: a 1×4 block costs 8 either way,
        // while a 3×3 block costs 13 against 18.
        if (block.cells() * cell_frame_calls > block_frame_calls(block)) {
            planned.push_back(block);
            continue;
        }
        for (int64_t row = block.first_row; row <= block.last_row; ++row)
            for (int64_t column = block.first_column; column <= block.last_column; ++column) {
                const auto r = static_cast<int32_t>(row), c = static_cast<int32_t>(column);
                planned.push_back({r, c, r, c});
            }
    }
    return planned;
}

bool parse_cell_reference(const char* reference, sheet_cell* cell)
{
    const char* at = reference;
    if (*at == '$')
        ++at;
    int64_t column = 0;
    int letters = 0;
    // The loop takes up to four letters, so that a fourth letter is counted and then turned down
    // below; digits are read the same way, up to eight. "$AB$12" gives column 1·26+2 = 28 and row
    // 12.
    for (; *at >= 'A' && *at <= 'Z' && letters <= 3; ++at, ++letters)
        column = column * 26 + (*at - 'A' + 1);
    if (*at == '$')
        ++at;
    int64_t row = 0;
    int digits = 0;
    for (; *at >= '0' && *at <= '9' && digits <= 7; ++at, ++digits)
        row = row * 10 + (*at - '0');
    if (letters == 0 || letters > 3 || digits == 0 || digits > 7 || *at != '\0' || row < 1 || row > sheet_last_row ||
        column > sheet_last_column)
        return false;
    *cell = {static_cast<int32_t>(row), static_cast<int32_t>(column)};
    return true;
}
