// Filling the caller's printer name slots from the spooler's entries. Platform-free.
#pragma once

#include "ansi_text.h"

#include <cstddef>

constexpr size_t name_slot_size = 256;
constexpr int name_slot_count = 100;

// Copies `name` into slot number `slot`: cut to the longest run of whole
// characters within 255 bytes, terminated, nothing written after the
// terminator. A null or empty name takes no slot: false, nothing written.
bool put_name_in_slot(char* slots, int slot, const char* name, lead_byte_test is_lead = gbk_lead_byte);

// Copies the names of `count` entries, each read through its member `name`,
// into consecutive slots from slot 0 (see put_name_in_slot). Stops once every
// slot is filled, without looking at the entries left; unused slots are not
// written. Returns the number of slots filled.
template <typename Entry, typename Name>
int fill_name_slots(char* slots, const Entry* entries, size_t count, Name Entry::*name,
                    lead_byte_test is_lead = gbk_lead_byte)
{
    int filled = 0;
    for (size_t i = 0; i < count && filled < name_slot_count; ++i) {
        if (put_name_in_slot(slots, filled, entries[i].*name, is_lead))
            ++filled;
    }
    return filled;
}
