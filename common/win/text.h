// Text conversion through the system's code pages: the ANSI code page (GBK
// on the add-on's machines), UTF-16 and UTF-8. Text that does not convert
// comes out as the system's default characters, never cut short.
#pragma once

#include <string>

// The ANSI code page's own lead-byte test, for the functions of ansi_text.h.
bool ansi_lead_byte(unsigned char byte);

std::wstring ansi_to_wide(const char* text);  // null reads as empty
std::wstring ansi_to_wide(const std::string& text);
std::string wide_to_ansi(const std::wstring& text);

std::wstring utf8_to_wide(const std::string& text);
std::string wide_to_utf8(const std::wstring& text);

std::string utf8_to_ansi(const std::string& text);
std::string ansi_to_utf8(const std::string& text);
