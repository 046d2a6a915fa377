/*
 * Writes a request's header texts by going through a fixed table of slots, each of which finds one
 * text in the request record by its byte offset and field size.
 */
#include "header_items.h"

#include "ledgerfill.h"

#include <cstring>

// clang-format off
#define SLOT(k) {k, offsetof(sheet_request, header_text_##k), sizeof(sheet_request::header_text_##k)}
// clang-format on

const header_text_slot header_write_order[26] = {
    SLOT(0),  SLOT(1),  SLOT(14), SLOT(15), SLOT(2),  SLOT(3),  SLOT(4),  SLOT(5),  SLOT(6),
    SLOT(7),  SLOT(8),  SLOT(9),  SLOT(10), SLOT(11), SLOT(12), SLOT(16), SLOT(17), SLOT(18),
    SLOT(19), SLOT(20), SLOT(21), SLOT(13), SLOT(22), SLOT(23), SLOT(24), SLOT(25),
};

#undef SLOT

std::string header_text(const sheet_request& request, const header_text_slot& slot)
{
    // The record is read as bytes so that the slot's offset reaches the field; field_text reads no
    // further than the field's size.
    const char* record = reinterpret_cast<const char*>(&request);
    return field_text(record + slot.text_offset, slot.text_room);
}

failure write_header(sheet& target, const sheet_request& request)
{
    // The order counts: when two enabled items name one cell, the later write overwrites the
    // earlier one.
    for (const header_text_slot& slot : header_write_order) {
        const header_item& item = request.header_items[slot.item];
        if (!item.enabled)
            continue;
        std::string text = header_text(request, slot);
        // Skipping this write leaves the cell as it was, including any text an earlier item put
        // there.
        if (slot.item == header_item_written_when_not_empty && text.empty())
            continue;
        if (failure failed = target.write_cell_text(item.row, item.column, text.c_str()))
            return failed;
    }
    return {};
}
