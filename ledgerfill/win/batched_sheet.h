// The application route's sheet in a few round trips: cell texts and cell
// frames are collected and sent a block of cells at a time, everything else
// goes to the sheet that makes one call per cell. The sheet the user sees is
// the same: each cell holds the text written to it last, each framed cell
// shows its four lines, and a cell nothing was written to is never touched.
#pragma once

#include "automation.h"
#include "cell_blocks.h"
#include "excel_sheet.h"
#include "sheet.h"

#include <string>
#include <utility>
#include <vector>

class batched_sheet : public sheet {
public:
    // Both stay owned by the caller and must outlive this sheet.
    batched_sheet(excel_sheet& one_by_one, automation& calls) : one_by_one_(one_by_one), calls_(calls) {}

    failure write_cell_text(int32_t row, int32_t column, const char* text) override;
    failure frame_range(const char* first_cell, const char* last_cell, int16_t weight) override;
    failure range_geometry(const char* first_cell, const char* last_cell, range_box* box) override;
    failure add_picture(const char* path, float left, float top, float width, float height) override;

    // Sends what is still collected; the failure of the call that failed.
    failure flush();

private:
    failure flush_texts();
    failure flush_frames();
    failure write_block(const cell_block& block);
    const std::string& text_at(int32_t row, int32_t column) const;
    failure frame_block(const cell_block& block);

    excel_sheet& one_by_one_;
    automation& calls_;
    // Collected in the order written; sorted by cell when sent, the last
    // text of a cell winning.
    std::vector<std::pair<sheet_cell, std::string>> texts_;  // ANSI
    std::vector<sheet_cell> framed_;                         // all with frame_weight_
    int16_t frame_weight_ = 0;
};
