// The program table end to end: excel_file_2010 of the real DLL fills the
// spreadsheet double, whose model must hold, cell by cell and line by line,
// what the table run writes into a recording sheet, and nothing more.
#include "driver_test_support.h"

#include "../native/recording_sheet.h"
#include "table_job.h"
#include "table_run.h"
#include "win/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A template with texts of its own: a title, and the checked column of code r.
double_workbook template_book(int r_column)
{
    double_workbook book;
    book.cells[{1, 1}] = utf8_to_ansi("数控程序单");
    for (int row = 10; row <= 30; ++row)
        book.cells[{row, r_column}] = utf8_to_ansi("检");
    return book;
}

// Fills through the DLL and checks the double's workbook against the table
// run over a recording sheet holding the same template.
void fill_and_compare(const table_job& job, const double_workbook& book, double_model* model)
{
    ASSERT_NE(nullptr, excel_file_2010_export());
    recording_sheet expected;
    expected.cells = book.cells;
    ASSERT_EQ("", run_program_table(expected, *job.request, job.programs.front().get()).operation);

    double_control("reset");
    message_box_catcher boxes;
    excel_file_2010_export()(job.request.get(), job.programs.front().get());
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
    *model = read_double_model();
    ASSERT_TRUE(model->found);

    EXPECT_EQ(expected.cells, model->workbook.cells);
    // Every text the run wrote arrived as a text, and nothing else was written.
    std::map<double_workbook::cell, int> written;
    for (const std::string& line : expected.log) {
        int row = 0, column = 0, offset = 0;
        if (std::sscanf(line.c_str(), "write %d,%d %n", &row, &column, &offset) == 2 && line.size() > size_t(offset))
            written[{row, column}] = VT_BSTR;
    }
    EXPECT_EQ(written, model->workbook.value_types);
    // Each cell shows the lines it shows when framed one by one, and no
    // other edge of the sheet has a line.
    double_workbook one_by_one;
    const double_line line{1, frame_weight(job.request->border_weight), 1, 0};
    for (const auto& frame : expected.frames) {
        const auto where = recording_sheet::parse_reference(frame.first);
        ASSERT_EQ(frame.first, frame.last);
        one_by_one.draw_around(where.first, where.second, where.first, where.second, line);
    }
    EXPECT_EQ(one_by_one.lines.size(), model->workbook.lines.size());
    for (const auto& [edge, drawn] : one_by_one.lines) {
        auto found = model->workbook.lines.find(edge);
        ASSERT_NE(model->workbook.lines.end(), found)
            << "no line at " << std::get<0>(edge) << " " << std::get<1>(edge) << "," << std::get<2>(edge);
        EXPECT_EQ(drawn, found->second);
    }
    EXPECT_EQ(0, model->live_objects);
    EXPECT_EQ(1, model->saves);
}

TEST(ProgramTableFill, RealisticJobInBothTimeModes)
{
    // 20 codes; the time is the 7th, code r the 19th.
    const char codes[] = "abcdsflmnotkjyxegqrw";
    struct {
        int32_t time_as_hours;
        const char *first_total, *second_total, *last_total, *first_time;
    } const modes[] = {{1, "1:13", "0:30", "2:06", "0:10"}, {0, "73", "30", "126", "10"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.time_as_hours ? "hours and minutes" : "whole minutes");
        const double_workbook book = template_book(19);
        const std::string path = write_template("table_fill_realistic", book);
        table_job job(path, codes, mode.time_as_hours, machining_plan);
        double_model model;
        fill_and_compare(job, book, &model);
        const double_workbook& sheet = model.workbook;

        // Rows from 10: group, 3 programs, total; group, 3 programs, total;
        // group, 2 programs without times and no total; group, 1 program, total.
        EXPECT_EQ(utf8_to_ansi("粗加工"), sheet.at(10, 2));
        EXPECT_EQ("1", sheet.at(11, 1));
        EXPECT_EQ("O0001", sheet.at(11, 2));
        EXPECT_EQ(mode.first_time, sheet.at(11, 7));
        EXPECT_EQ(utf8_to_ansi("总计:"), sheet.at(14, 6));
        EXPECT_EQ(mode.first_total, sheet.at(14, 7));
        EXPECT_EQ(utf8_to_ansi("半精加工"), sheet.at(15, 2));
        EXPECT_EQ("-", sheet.at(17, 7));
        EXPECT_EQ(mode.second_total, sheet.at(19, 7));
        EXPECT_EQ(utf8_to_ansi("精加工"), sheet.at(20, 2));
        EXPECT_EQ(utf8_to_ansi("粗加工"), sheet.at(23, 2));
        EXPECT_EQ("9", sheet.at(24, 1));
        EXPECT_EQ(mode.last_total, sheet.at(25, 7));
        EXPECT_FALSE(sheet.has(26, 6) || sheet.has(26, 7));
        EXPECT_EQ(utf8_to_ansi("检"), sheet.at(11, 19));  // code r framed it and left it
        EXPECT_EQ(utf8_to_ansi("数控程序单"), sheet.at(1, 1));
    }
}

TEST(ProgramTableFill, ThirtyCodesReachColumnAD)
{
    // A dash takes no column: the time lands in column 12, its total in 13.
    const char codes[] = "abcdefghijk-lmnopqrstuvwxyz1234";
    const double_workbook book = template_book(18);
    const std::string path = write_template("table_fill_wide", book);
    table_job job(path, codes, 0, machining_plan);
    double_model model;
    fill_and_compare(job, book, &model);
    const double_workbook& sheet = model.workbook;
    EXPECT_EQ("10", sheet.at(11, 12));
    EXPECT_EQ(utf8_to_ansi("总计:"), sheet.at(14, 12));
    EXPECT_EQ("73", sheet.at(14, 13));
    EXPECT_EQ("-", sheet.at(11, 30));  // code 4 with an empty text
    // A few round trips per block of cells: one by one, the 276 framed cells
    // and 280 texts took 1,121.
    EXPECT_LT(model.calls, 150);
    const double_line medium{1, -4138, 1, 0};
    EXPECT_EQ(std::vector<double_line>(4, medium), sheet.cell_frame(11, 30));
}

// Blocks of one row or one column, which the application reads differently
// from the rest (a 1-D array, a repeated row or column, no inside border in
// one direction): the sheet still comes out as written cell by cell.
TEST(ProgramTableFill, BlocksOfOneRowOrOneColumn)
{
    const struct {
        const char* name;
        const char* codes;
        std::vector<planned_program> plan;
    } cases[] = {
        {"one column of times", "l", machining_plan},
        {"a program per group: rows of one", "abcdl", {{"A", 1}, {"B", 2}, {"C", missing}}},
        {"one program, one code", "a", {{"A", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double_workbook book = template_book(19);
        const std::string path = write_template("table_fill_shapes", book);
        table_job job(path, c.codes, 0, c.plan);
        double_model model;
        fill_and_compare(job, book, &model);
    }
}

}  // namespace
