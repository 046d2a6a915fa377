/*
 * Collects cell texts in texts_ and single-cell frames in framed_ instead of sending each one at
 * once, then sends them as planned blocks of cells. A block of one cell goes through one_by_one_;
 * a larger block goes out as one Value2 put of a text table, or as one BorderAround plus its
 * inside borders. Collected work is flushed when a budget is reached, when the frame weight
 * changes, and before a call that goes straight to one_by_one_; for a frame of several cells only
 * the frames are flushed. A flush empties its list only after every block in it succeeded.
 */
#include "batched_sheet.h"

#include "table_run.h"
#include "win/text.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace {

// Texts collected before they are sent, and the most cells one put carries:
// bounds the memory of the table of texts and of its copy in the application.
constexpr size_t text_budget = 65536;
// Framed cells collected before they are sent; each costs a few bytes.
constexpr size_t frame_budget = 1048576;

// These are the Borders.Item indexes of the lines between cells; the names below spell the same
// numbers for failure messages.
constexpr LONG inside_vertical = 11;    // xlInsideVertical
constexpr LONG inside_horizontal = 12;  // xlInsideHorizontal

// One fixed set of failure names per inside direction, so frame_block can name each call without
// building strings.
struct inside_member_names {
    const wchar_t *item, *line_style, *weight, *color_index, *color;
};
constexpr inside_member_names vertical_names = {L"Borders.Item(11)", L"Borders.Item(11).LineStyle",
                                                L"Borders.Item(11).Weight", L"Borders.Item(11).ColorIndex",
                                                L"Borders.Item(11).Color"};
constexpr inside_member_names horizontal_names = {L"Borders.Item(12)", L"Borders.Item(12).LineStyle",
                                                  L"Borders.Item(12).Weight", L"Borders.Item(12).ColorIndex",
                                                  L"Borders.Item(12).Color"};

}  // namespace

failure batched_sheet::write_cell_text(int32_t row, int32_t column, const char* text)
{
    // A cell no reference names fails in the application as it always did.
    if (!on_sheet({row, column})) {
        // Texts already collected go out first, so the application receives the writes in the
        // order they were made.
        if (failure failed = flush())
            return failed;
        return one_by_one_.write_cell_text(row, column, text);
    }
    try {
        // Appending keeps the order of writes; which text of a cell wins is settled only when
        // flush_texts sorts.
        texts_.emplace_back(sheet_cell{row, column}, text);
    } catch (const std::bad_alloc&) {
        return out_of_memory(operation_name::cell(row, column, L"Value2"));
    }
    // Example: with 65535 texts collected, the next one brings the size to text_budget and sends
    // them all.
    return texts_.size() < text_budget ? failure() : flush_texts();
}

failure batched_sheet::frame_range(const char* first_cell, const char* last_cell, int16_t weight)
{
    sheet_cell first{}, last{};
    // Only a frame of exactly one cell, with both references parsed, is collected. Any other range
    // is drawn at once after the frames collected before it, while collected texts stay collected.
    if (!parse_cell_reference(first_cell, &first) || !parse_cell_reference(last_cell, &last) || first != last) {
        if (failure failed = flush_frames())
            return failed;
        return one_by_one_.frame_range(first_cell, last_cell, weight);
    }
    // Lines of another weight would meet these at shared edges: the later
    // frame must stay the one drawn last.
    if (!framed_.empty() && weight != frame_weight_) {
        if (failure failed = flush_frames())
            return failed;
    }
    try {
        framed_.push_back(first);
    } catch (const std::bad_alloc&) {
        return out_of_memory(operation_name::range(first_cell, last_cell, L"BorderAround"));
    }
    // frame_weight_ now holds for every cell in framed_, because the flush above emptied it
    // whenever the weight changed.
    frame_weight_ = weight;
    return framed_.size() < frame_budget ? failure() : flush_frames();
}

failure batched_sheet::range_geometry(const char* first_cell, const char* last_cell, range_box* box)
{
    // Collected texts and frames are sent first, so the application has every earlier write before
    // this call.
    if (failure failed = flush())
        return failed;
    return one_by_one_.range_geometry(first_cell, last_cell, box);
}

failure batched_sheet::add_picture(const char* path, float left, float top, float width, float height)
{
    // Likewise, the picture is added only after every earlier write has reached the application.
    if (failure failed = flush())
        return failed;
    return one_by_one_.add_picture(path, left, top, width, height);
}

failure batched_sheet::flush()
{
    // Texts go before frames, and a failure while sending texts leaves the frames collected.
    if (failure failed = flush_texts())
        return failed;
    return flush_frames();
}

failure batched_sheet::flush_texts()
{
    std::vector<cell_block> blocks;
    try {
        // Sorted by cell, each cell's texts in the order written: the last stays.
        std::stable_sort(texts_.begin(), texts_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Compacts in place, moving only the last entry of each run of equal cells down to kept.
        // Example: (1,1) "x", (1,1) "y", (1,2) "z" keep "y" and "z".
        auto kept = texts_.begin();
        for (auto it = texts_.begin(); it != texts_.end(); ++it) {
            if (std::next(it) != texts_.end() && std::next(it)->first == it->first)
                continue;
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        texts_.erase(kept, texts_.end());
        std::vector<sheet_cell> cells;
        cells.reserve(texts_.size());
        for (const auto& entry : texts_)
            cells.push_back(entry.first);
        // Blocks are planned only from collected cells; write_block reads every cell of a block
        // through text_at, which expects each one in texts_.
        blocks = limit_block_size(cover_with_blocks(cells), text_budget);
    } catch (const std::bad_alloc&) {
        // The operation is named by its member alone, since no single cell or range is at fault.
        return out_of_memory(L"Value2");
    }
    for (const cell_block& block : blocks) {
        if (failure failed = write_block(block))
            return failed;
    }
    // Cleared only after every block went out, so a failed flush leaves the texts collected.
    texts_.clear();
    return {};
}

failure batched_sheet::flush_frames()
{
    std::vector<cell_block> blocks;
    try {
        std::sort(framed_.begin(), framed_.end());
        // A cell framed twice is framed once; all of them share frame_weight_.
        framed_.erase(std::unique(framed_.begin(), framed_.end()), framed_.end());
        blocks = plan_frame_blocks(framed_);
    } catch (const std::bad_alloc&) {
        return out_of_memory(L"BorderAround");
    }
    for (const cell_block& block : blocks) {
        if (failure failed = frame_block(block))
            return failed;
    }
    framed_.clear();
    return {};
}

// The text of a collected cell, once texts_ is sorted and holds each cell once.
const std::string& batched_sheet::text_at(int32_t row, int32_t column) const
{
    const sheet_cell cell{row, column};
    // Binary search over the sorted, deduplicated texts_. The cell must be present, since the
    // found entry is used as it stands.
    return std::lower_bound(texts_.begin(), texts_.end(), cell,
                            [](const auto& entry, const sheet_cell& c) { return entry.first < c; })
        ->second;
}

failure batched_sheet::write_block(const cell_block& block)
{
    // A single cell needs no table and no Range object, so it takes the one-call path.
    if (block.cells() == 1)
        return one_by_one_.write_cell_text(block.first_row, block.first_column,
                                           text_at(block.first_row, block.first_column).c_str());
    char first[cell_reference_size], last[cell_reference_size];
    cell_reference(block.first_row, block.first_column, first);
    cell_reference(block.last_row, block.last_column, last);
    // Texts are laid out row by row to match put_texts. A 2 by 3 block from (4, 2) gives (4,2),
    // (4,3), (4,4), (5,2), (5,3), (5,4).
    std::vector<std::wstring> texts;
    try {
        texts.reserve(static_cast<size_t>(block.cells()));
        for (int32_t row = block.first_row; row <= block.last_row; ++row)
            for (int32_t column = block.first_column; column <= block.last_column; ++column)
                texts.push_back(ansi_to_wide(text_at(row, column)));
    } catch (const std::bad_alloc&) {
        return out_of_memory(operation_name::range(first, last, L"Value2"));
    }
    com_ptr<IDispatch> area;
    // The Range is fetched only after every text is converted, so a memory failure costs no call
    // to the application.
    if (failure failed = one_by_one_.range(first, last, &area))
        return failed;
    return calls_.put_texts(area.get(), member::value2, operation_name::range(first, last, L"Value2"),
                            static_cast<LONG>(block.rows()), static_cast<LONG>(block.columns()), texts);
}

failure batched_sheet::frame_block(const cell_block& block)
{
    char first[cell_reference_size], last[cell_reference_size];
    cell_reference(block.first_row, block.first_column, first);
    cell_reference(block.last_row, block.last_column, last);
    // A single framed cell is drawn the way one_by_one_ draws any frame.
    if (block.cells() == 1)
        return one_by_one_.frame_range(first, last, frame_weight_);
    com_ptr<IDispatch> area;
    if (failure failed = one_by_one_.range(first, last, &area))
        return failed;
    auto name = [&](const wchar_t* member) { return operation_name::range(first, last, member); };
    // BorderAround draws only the block's outline; the lines inside it come next.
    if (failure failed = one_by_one_.border_around(area.get(), first, last, frame_weight_))
        return failed;
    // The lines between the cells, of the same style, weight and colour; a
    // direction the block does not have is never asked for.
    com_ptr<IDispatch> borders;
    if (failure failed =
            calls_.get_object(area.get(), member::borders, DISPATCH_PROPERTYGET, name(L"Borders"), {}, &borders))
        return failed;
    for (const LONG direction : {inside_vertical, inside_horizontal}) {
        // Example: a block of one row and five columns gets only its vertical inside lines.
        if ((direction == inside_vertical ? block.columns() : block.rows()) == 1)
            continue;
        const inside_member_names& names = direction == inside_vertical ? vertical_names : horizontal_names;
        argument_list index;
        index.push_back(unique_variant::i4(direction));
        com_ptr<IDispatch> border;
        // Borders.Item(direction) yields the border object whose four properties follow; each put
        // can fail the block on its own.
        if (failure failed = calls_.get_object(borders.get(), member::item, DISPATCH_PROPERTYGET, name(names.item),
                                               std::move(index), &border))
            return failed;
        if (failure failed =
                calls_.put(border.get(), member::line_style, name(names.line_style), unique_variant::i4(1)))
            return failed;
        if (failure failed =
                calls_.put(border.get(), member::weight, name(names.weight), unique_variant::i4(frame_weight_)))
            return failed;
        if (failure failed =
                calls_.put(border.get(), member::color_index, name(names.color_index), unique_variant::i4(1)))
            return failed;
        if (failure failed = calls_.put(border.get(), member::color, name(names.color), unique_variant::ui4(0)))
            return failed;
    }
    return {};
}
