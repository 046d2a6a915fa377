/*
 * Copies one printer name into its fixed-size slot, cut at a character boundary and terminated.
 */
#include "name_slots.h"

bool put_name_in_slot(char* slots, int slot, const char* name, lead_byte_test is_lead)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    copy_field_text(name, name_slot_size, slots + name_slot_size * slot, name_slot_size, is_lead);
    return true;
}
