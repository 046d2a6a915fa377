#include "cell_blocks.h"

#include "table_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Cells drawn as text: one line per row from `first_row`, '#' a cell, any
// other character none; the first character is column 1.
std::vector<sheet_cell> drawn(int32_t first_row, const std::vector<std::string>& lines)
{
    std::vector<sheet_cell> cells;
    for (size_t r = 0; r < lines.size(); ++r)
        for (size_t c = 0; c < lines[r].size(); ++c)
            if (lines[r][c] == '#')
                cells.push_back({first_row + static_cast<int32_t>(r), static_cast<int32_t>(c + 1)});
    return cells;
}

std::string describe(const std::vector<cell_block>& blocks)
{
    std::string text;
    for (const cell_block& b : blocks)
        text += "(" + std::to_string(b.first_row) + "," + std::to_string(b.first_column) + ")-(" +
                std::to_string(b.last_row) + "," + std::to_string(b.last_column) + ") ";
    return text;
}

TEST(CoverWithBlocks, RowRunsStackedWhileTheRunStaysTheSame)
{
    // Shapes of the program table: rows of programs split by an untouched
    // column (code r), a group row, a totals row of two cells.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<cell_block> blocks;
    } cases[] = {
        {"nothing", {}, {}},
        {"one cell", {"#"}, {{10, 1, 10, 1}}},
        {"programs of one group", {"####", "####", "####"}, {{10, 1, 12, 4}}},
        {"a column left out splits every row", {"##.#", "##.#"}, {{10, 1, 11, 2}, {10, 4, 11, 4}}},
        {"group row, programs, totals row",
         {".#...", "#####", "#####", "..##."},
         {{10, 2, 10, 2}, {11, 1, 12, 5}, {13, 3, 13, 4}}},
        {"a wider row between equal rows ends the block above it",
         {"##", "###", "##"},
         {{10, 1, 10, 2}, {11, 1, 11, 3}, {12, 1, 12, 2}}},
        {"a gap of a row ends a block", {"##", "..", "##"}, {{10, 1, 10, 2}, {12, 1, 12, 2}}},
        {"two runs in a row, one continued", {"#.#", "#.."}, {{10, 1, 11, 1}, {10, 3, 10, 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(c.blocks), describe(cover_with_blocks(drawn(10, c.lines)))) << c.name;
    }
}

TEST(CoverWithBlocks, HoldsEveryCellOnceAtTheSheetsEdges)
{
    // Columns and rows at the limits of int32: no step past them wraps.
    const std::vector<sheet_cell> cells = {
        {-2147483647 - 1, 2147483646}, {-2147483647 - 1, 2147483647}, {2147483647, 2147483647}};
    const std::vector<cell_block> blocks = cover_with_blocks(cells);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ((cell_block{-2147483647 - 1, 2147483646, -2147483647 - 1, 2147483647}), blocks[0]);
    EXPECT_EQ((cell_block{2147483647, 2147483647, 2147483647, 2147483647}), blocks[1]);
}

TEST(LimitBlockSize, BandsOfWholeRows)
{
    const std::vector<cell_block> split = limit_block_size({{1, 1, 10, 3}, {20, 1, 20, 8}}, 7);
    // Two rows of three fit in seven cells; a row of eight stands alone.
    const std::vector<cell_block> expected = {{1, 1, 2, 3}, {3, 1, 4, 3},  {5, 1, 6, 3},
                                              {7, 1, 8, 3}, {9, 1, 10, 3}, {20, 1, 20, 8}};
    EXPECT_EQ(describe(expected), describe(split));
}

TEST(PlanFrameBlocks, ABlockOnlyWhereItTakesFewerCalls)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<cell_block> blocks;
    } cases[] = {
        // Two cells: four calls one by one, eight as a block.
        {"totals row", {"##"}, {{10, 1, 10, 1}, {10, 2, 10, 2}}},
        // Five cells in a row: ten calls one by one, eight as a block.
        {"a row of five", {"#####"}, {{10, 1, 10, 5}}},
        // Two by two: eight one by one, thirteen as a block.
        {"two by two", {"##", "##"}, {{10, 1, 10, 1}, {10, 2, 10, 2}, {11, 1, 11, 1}, {11, 2, 11, 2}}},
        {"three by three", {"###", "###", "###"}, {{10, 1, 12, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.blocks), describe(plan_frame_blocks(drawn(10, c.lines)))) << c.name;
}

TEST(ParseCellReference, ReadsWhatCellReferenceWrites)
{
    for (const sheet_cell& cell : std::vector<sheet_cell>{
             {1, 1}, {7, 3}, {12, 26}, {7, 27}, {9, 702}, {9, 703}, {1, 16384}, {1048576, 2}, {1048576, 16384}}) {
        char reference[cell_reference_size];
        cell_reference(cell.first, cell.second, reference);
        sheet_cell read{};
        EXPECT_TRUE(parse_cell_reference(reference, &read)) << reference;
        EXPECT_EQ(cell, read) << reference;
    }
}

TEST(ParseCellReference, RefusesWhatNamesNoCell)
{
    // Column 0 as cell_reference writes it, beyond the sheet, malformed.
    for (const char* reference : {"$@$7", "", "$", "$C$", "C", "7", "C0", "C1048577", "XFE1", "AAAA1", "c7", "C7 ",
                                  "$C$$7", "C-7", "C12345678"}) {
        sheet_cell read{};
        EXPECT_FALSE(parse_cell_reference(reference, &read)) << reference;
    }
}

}  // namespace
