#include "name_slots.h"

#include <cstring>

int fill_name_slots(char* slots, const void* entries, size_t count, size_t entry_size, lead_byte_test is_lead)
{
    const char* entry = static_cast<const char*>(entries);
    int filled = 0;
    for (size_t i = 0; i < count && filled < name_slot_count; ++i, entry += entry_size) {
        const char* name;
        std::memcpy(&name, entry, sizeof name);
        if (name == nullptr || name[0] == '\0')
            continue;
        copy_field_text(name, name_slot_size, slots + name_slot_size * filled, name_slot_size, is_lead);
        ++filled;
    }
    return filled;
}
