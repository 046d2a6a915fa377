/*
 * Converts between A1-style cell references and numeric rows and columns. Columns use letters
 * counted in base 26 with no zero digit, and the error text names a range by its two corners.
 * Parsing drops '$' signs and accepts a reference only when the whole string is consumed and both
 * parts lie within sheet_columns and sheet_rows.
 */
#include "package_parts.h"

#include <cctype>

int32_t column_number(const char*& text)
{
    int32_t column = 0;
    int letters = 0;
    while (std::isalpha(static_cast<unsigned char>(*text))) {
        // A fourth letter gives 0, which cell_of_reference then rejects as out of range.
        if (++letters > 3)
            return 0;
        // For "AB": A gives 1, then B gives 1 * 26 + 2 = 28.
        column = column * 26 + (std::toupper(static_cast<unsigned char>(*text)) - 'A' + 1);
        ++text;
    }
    return column;
}

std::string column_letters(int32_t column)
{
    std::string letters;
    // Column 28 gives (27 % 26) = 1, which is 'B', then (27 / 26) = 1 gives 'A', so the result is
    // "AB". A column of 0 or less gives an empty string.
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

std::string reference_text(int32_t row, int32_t column) { return column_letters(column) + std::to_string(row); }

std::string range_operation(const char* first_cell, const char* last_cell)
{
    return std::string("Range(") + (first_cell ? first_cell : "") + ", " + (last_cell ? last_cell : "") + ")";
}

bool cell_of_reference(const char* reference, cell_position* cell)
{
    const char* at = reference;
    cell->column = column_number(at);
    int32_t row = 0;
    int digits = 0;
    // At most eight digits are taken. A ninth digit is left at `at`, so the final check fails.
    while (*at >= '0' && *at <= '9' && digits < 8) {
        row = row * 10 + (*at++ - '0');
        ++digits;
    }
    cell->row = row;
    return *at == '\0' && cell->column >= 1 && cell->column <= sheet_columns && row >= 1 && row <= sheet_rows;
}

bool parse_cell_reference(const char* text, cell_position* cell)
{
    if (!text)
        return false;
    std::string plain;
    for (const char* at = text; *at; ++at)
        if (*at != '$')
            plain += *at;
    return cell_of_reference(plain.c_str(), cell);
}
