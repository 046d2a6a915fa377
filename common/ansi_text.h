// Text in the ANSI code page, as the add-on hands it over: fixed-size fields
// read within their room and cut only between whole characters. Platform-free;
// conversions through the system's code pages are in win/text.h.
#pragma once

#include <cstddef>
#include <string>

// Tells whether a byte starts a double-byte character of the ANSI code page.
using lead_byte_test = bool (*)(unsigned char byte);

// GBK (code page 936): lead bytes are 0x81 to 0xFE.
bool gbk_lead_byte(unsigned char byte);

// Length of the text in a fixed field: up to its first NUL or the field's
// end, never past it.
size_t field_length(const char* field, size_t room);

// The text of a fixed field, as field_length() delimits it.
std::string field_text(const char* field, size_t room);

template <size_t room>
std::string field_text(const char (&field)[room])
{
    return field_text(field, room);
}

// Length of the longest start of text[0, length) that ends between two
// characters and takes at most `limit` bytes. A lead byte with no byte after
// it within `length` counts as a character of its own.
size_t whole_characters_length(const char* text, size_t length, size_t limit, lead_byte_test is_lead = gbk_lead_byte);

// Copies the text of a fixed field into `out` (out_room > 0 bytes), cut to
// whole characters so that it fits with its terminator.
void copy_field_text(const char* field, size_t room, char* out, size_t out_room,
                     lead_byte_test is_lead = gbk_lead_byte);
