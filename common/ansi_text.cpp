/*
 * Measures and copies text held in fixed-size fields without reading past their room, and cuts a
 * copy only between whole double-byte characters; copy_field_text chains field_length and
 * whole_characters_length and keeps one byte for the terminator.
 */
#include "ansi_text.h"

#include <cstring>

bool gbk_lead_byte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

size_t field_length(const char* field, size_t room)
{
    // Byte by byte: the field may end without a NUL, and nothing after it is ours.
    size_t length = 0;
    while (length < room && field[length] != '\0')
        ++length;
    return length;
}

std::string field_text(const char* field, size_t room) { return std::string(field, field_length(field, room)); }

size_t whole_characters_length(const char* text, size_t length, size_t limit, lead_byte_test is_lead)
{
    size_t kept = 0;
    while (kept < length) {
        // A lead byte takes the next byte only when that byte lies within length. For "a\xC4\xA3"
        // with limit 2, 'a' is kept, the two-byte character would end at 3, so kept stays 1.
        const size_t width = is_lead(static_cast<unsigned char>(text[kept])) && kept + 1 < length ? 2 : 1;
        if (kept + width > limit)
            break;
        kept += width;
    }
    return kept;
}

void copy_field_text(const char* field, size_t room, char* out, size_t out_room, lead_byte_test is_lead)
{
    const size_t kept = whole_characters_length(field, field_length(field, room), out_room - 1, is_lead);
    std::memcpy(out, field, kept);
    out[kept] = '\0';
}
