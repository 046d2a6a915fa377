/*
 * Checks how a request's header items reach a sheet. header_write_order fixes the order of the 26
 * items and where their texts lie in sheet_request, field_text reads a text field of fixed room,
 * and write_header writes each enabled item's text to its cell. The tests fill a zeroed request
 * with enable and strcpy, run write_header against cell_log_sheet, and compare the recorded
 * writes. Writes follow header_write_order rather than item number, so that table decides both the
 * order of the writes and which item wins a shared cell.
 */
#include "header_items.h"

#include "ledgerfill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what reaches the cells; can be told to fail the n-th write.
class cell_log_sheet : public sheet {
public:
    struct write {
        int32_t row, column;
        std::string text;
    };
    std::vector<write> writes;
    int fail_at_write = 0;  // 1-based; 0: never

    // A refused write is not recorded, so writes.size() counts only accepted writes; with
    // fail_at_write 3 the first two pass and the third returns a failure whose reason is
    // "refused".
    failure write_cell_text(int32_t row, int32_t column, const char* text) override
    {
        if (static_cast<int>(writes.size()) + 1 == fail_at_write)
            return {"write " + std::to_string(row) + "," + std::to_string(column), "refused"};
        writes.push_back({row, column, text});
        return {};
    }
    // Any call fails the test, since writing a header never frames a cell.
    failure frame_range(const char*, const char*, int16_t) override
    {
        ADD_FAILURE() << "header cells get no frame";
        return {"frame", "not for headers"};
    }
    failure range_geometry(const char*, const char*, range_box*) override { return {"geometry", "none"}; }
    failure add_picture(const char*, float, float, float, float) override { return {"picture", "none"}; }

    // Replays the writes in order, so a cell written twice keeps its last text; this is how the
    // tests see which item wins a shared cell.
    std::map<std::pair<int32_t, int32_t>, std::string> cells() const
    {
        std::map<std::pair<int32_t, int32_t>, std::string> result;
        for (const write& w : writes)
            result[{w.row, w.column}] = w.text;
        return result;
    }
};

std::unique_ptr<sheet_request> blank_request()
{
    auto request = std::make_unique<sheet_request>();
    // A zeroed request has every item's first field 0, which the tests treat as disabled, and
    // every text empty; each test then enables only the items it needs.
    std::memset(request.get(), 0, sizeof *request);
    return request;
}

void enable(sheet_request& request, int item, int32_t row, int32_t column)
{
    // The first value 1 marks the item enabled; row and column name its target cell.
    request.header_items[item] = {1, row, column};
}

TEST(HeaderWriteOrder, FollowsTheRecordAndCoversEveryItemOnce)
{
    const int expected_items[26] = {0,  1,  14, 15, 2,  3,  4,  5,  6,  7,  8,  9,  10,
                                    11, 12, 16, 17, 18, 19, 20, 21, 13, 22, 23, 24, 25};
    // The text fields lie back to back, the first at offset 340 and the last ending exactly where
    // workbook_path begins, so one wrong text_room shifts every later offset and fails here.
    size_t next_offset = 340;
    bool seen[26] = {};
    for (int i = 0; i < 26; ++i) {
        const header_text_slot& slot = header_write_order[i];
        EXPECT_EQ(expected_items[i], slot.item) << "position " << i;
        EXPECT_EQ(next_offset, slot.text_offset) << "texts lie back to back, position " << i;
        next_offset = slot.text_offset + slot.text_room;
        // seen catches an item listed twice; with 26 positions and no repeats, every item appears
        // once.
        EXPECT_FALSE(seen[slot.item]);
        seen[slot.item] = true;
    }
    EXPECT_EQ(offsetof(sheet_request, workbook_path), next_offset);
}

TEST(FieldText, StopsAtTheNulOrTheRoom)
{
    struct {
        const char* bytes;
        size_t room;
        const char* expected;
    } cases[] = {
        {"abc\0zz", 6, "abc"},
        {"\0abc", 4, ""},
        {"abcd", 4, "abcd"},  // no NUL: the whole room, nothing after it
        {"\xd7\xdc\xbc\xc6:", 5, "\xd7\xdc\xbc\xc6:"},
    };
    for (const auto& c : cases) {
        // Exactly the room on the heap, so that a read past it is caught.
        std::unique_ptr<char[]> field(new char[c.room]);
        std::memcpy(field.get(), c.bytes, c.room);
        // Bytes above 0x7F pass through as they are, as the last case shows.
        EXPECT_EQ(c.expected, field_text(field.get(), c.room)) << c.bytes;
    }
}

TEST(WriteHeader, WritesEnabledItemsInOrderAndSkipsTheRest)
{
    auto request = blank_request();
    enable(*request, 0, 1, 1);
    std::strcpy(request->header_text_0, "job");
    enable(*request, 14, 2, 3);
    std::strcpy(request->header_text_14, "\xc1\xe3\xbc\xfe");  // GBK bytes pass unchanged
    enable(*request, 5, 4, 4);                                 // empty text: the cell is emptied
    std::strcpy(request->header_text_7, "disabled");
    request->header_items[7] = {0, 9, 9};
    enable(*request, 13, 6, 6);  // empty item 13: untouched
    enable(*request, 25, 7, 7);
    std::strcpy(request->header_text_25, "last");

    cell_log_sheet target;
    // header_write_order puts item 14 before item 5, so the four writes come as items 0, 14, 5 and
    // 25; item 13 is left out because its text is empty.
    ASSERT_EQ("", write_header(target, *request).operation);
    ASSERT_EQ(4u, target.writes.size());
    EXPECT_EQ("job", target.writes[0].text);
    EXPECT_EQ((std::pair<int32_t, int32_t>{2, 3}), std::make_pair(target.writes[1].row, target.writes[1].column));
    EXPECT_EQ("\xc1\xe3\xbc\xfe", target.writes[1].text);
    EXPECT_EQ("", target.writes[2].text);
    EXPECT_EQ(4, target.writes[2].row);
    EXPECT_EQ("last", target.writes[3].text);

    // Once item 13 has a text it is written like the others.
    std::strcpy(request->header_text_13, "x");
    cell_log_sheet again;
    ASSERT_EQ("", write_header(again, *request).operation);
    EXPECT_EQ("x", (again.cells()[{6, 6}]));
}

TEST(WriteHeader, LaterItemOnTheSameCellWins)
{
    // Item 2 is written after item 15, item 13 after item 21.
    auto request = blank_request();
    enable(*request, 2, 3, 3);
    std::strcpy(request->header_text_2, "item 2");
    enable(*request, 15, 3, 3);
    std::strcpy(request->header_text_15, "item 15");
    enable(*request, 13, 5, 5);
    std::strcpy(request->header_text_13, "item 13");
    enable(*request, 21, 5, 5);
    std::strcpy(request->header_text_21, "item 21");

    cell_log_sheet target;
    ASSERT_EQ("", write_header(target, *request).operation);
    // cells() keeps the last write per cell, so item 2 at position 4 beats item 15 at position 3,
    // and item 13 at position 21 beats item 21 at position 20.
    auto cells = target.cells();
    EXPECT_EQ("item 2", (cells[{3, 3}]));
    EXPECT_EQ("item 13", (cells[{5, 5}]));
}

TEST(WriteHeader, FullFieldIsReadWithinItsRoom)
{
    auto request = blank_request();
    enable(*request, 19, 1, 1);
    // Field 19 holds no NUL and field 20 holds text, so a read that ran past field 19's room would
    // append "next field"; the write must be exactly the 30 bytes of the field.
    std::memset(request->header_text_19, 'x', sizeof request->header_text_19);
    std::strcpy(request->header_text_20, "next field");
    cell_log_sheet target;
    ASSERT_EQ("", write_header(target, *request).operation);
    ASSERT_EQ(1u, target.writes.size());
    EXPECT_EQ(std::string(30, 'x'), target.writes[0].text);
}

TEST(WriteHeader, StopsAtTheFirstFailedWrite)
{
    auto request = blank_request();
    // Every item is enabled on its own row; the other empty texts are still written as empty
    // cells, so only item 13 needs a text.
    for (int item = 0; item < 26; ++item)
        enable(*request, item, item + 1, 1);
    std::strcpy(request->header_text_13, "x");
    cell_log_sheet target;
    // The third write in header order is refused; its reason comes back from write_header and only
    // the two accepted writes are recorded.
    target.fail_at_write = 3;
    EXPECT_EQ("refused", write_header(target, *request).reason);
    EXPECT_EQ(2u, target.writes.size());
}

}  // namespace
