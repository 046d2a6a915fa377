/*
 * Turns a linked list of program entries into rows of a sheet. run_program_table builds a
 * table_run that walks the list once, keeping the current row, the program count, the last group
 * name and the running sum of machining minutes. A group row is written whenever the group name
 * changes, then one row per program whose cells follow the request's column codes, and a framed
 * totals row before each group change and after the last entry. Each cell's text is built into one
 * reused buffer, then written and framed through the sheet interface. The first failing sheet call
 * ends the run and is returned.
 */
#include "table_run.h"

#include "ansi_text.h"
#include "ledgerfill.h"
#include "messages.h"
#include "value_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void cell_reference(int32_t row, int32_t column, char (&out)[cell_reference_size])
{
    if (column <= 26) {
        const char letter = column >= 1 ? static_cast<char>('A' + column - 1) : '@';
        std::snprintf(out, sizeof out, "$%c$%d", letter, row);
        return;
    }
    // Column letters count 1 to 26 in each place: AA follows Z, AAA follows ZZ.
    char letters[8];
    int count = 0;
    // Letters come out last first and are reversed below. For 28: 27 % 26 gives B, rest becomes 1,
    // which gives A, so the result is AB. An int32 column needs at most seven letters, since 26^7
    // exceeds INT32_MAX.
    for (int64_t rest = column; rest > 0; rest = (rest - 1) / 26)
        letters[count++] = static_cast<char>('A' + (rest - 1) % 26);
    char* at = out;
    while (count > 0)
        *at++ = letters[--count];
    // At most seven letters, eleven row characters and the NUL, so cell_reference_size is never
    // exceeded.
    std::snprintf(at, sizeof out - (at - out), "%d", row);
}

int16_t frame_weight(int32_t border_weight)
{
    // For example, 65538 keeps its low bits 0x0002 and gives 2.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(border_weight) & 0xFFFFu));
}

failure frame_cell(sheet& target, int32_t row, int32_t column, int16_t weight)
{
    char reference[cell_reference_size];
    cell_reference(row, column, reference);
    return target.frame_range(reference, reference, weight);
}

int32_t time_column(const char* column_codes, size_t room)
{
    // Stops at the first NUL or after room bytes, so an unterminated field is still read safely.
    for (size_t i = 0; i < room && column_codes[i]; ++i)
        if (column_codes[i] == 'l')
            return static_cast<int32_t>(i + 1);
    return 0;
}

namespace {

// A text field into a cell's working buffer, cut between code page 936
// characters where the buffer is shorter.
template <size_t field_room>
void copy_cell_text(const char (&field)[field_room], char* out)
{
    copy_field_text(field, field_room, out, cell_text_room);
}

template <size_t field_room>
void copy_cell_text_or_dash(const char (&field)[field_room], char* out)
{
    // An empty field shows "-" instead of an empty cell.
    if (field[0])
        copy_cell_text(field, out);
    else
        std::strcpy(out, "-");
}

// "%d" of a whole number held in a double; one an int cannot hold has no text.
void whole_number_text(double value, char* out)
{
    // The range check keeps the cast to int defined; 3e9, for example, gives
    // unprintable_value_text.
    if (value >= -2147483648.0 && value <= 2147483647.0)
        std::snprintf(out, value_text_size, "%d", static_cast<int>(value));
    else
        std::strcpy(out, unprintable_value_text);
}

// An exact comparison with the marker the caller stores; any other value, even a close one, counts
// as present.
bool is_missing(double value) { return value == PROGRAM_VALUE_MISSING; }

// Rows are counted beyond the last an int32 names (a list longer than any
// sheet); those reach the sheet as its last row, which it refuses.
int32_t sheet_row(int64_t row) { return row > INT32_MAX ? INT32_MAX : static_cast<int32_t>(row); }

class table_run {
public:
    table_run(sheet& target, const sheet_request& request)
        : target_(target), request_(request), weight_(frame_weight(request.border_weight)),
          time_column_(time_column(request.column_codes, sizeof request.column_codes))
    {
    }

    failure run(const program_entry* first_program)
    {
        // Kept as int64 so that counting past INT32_MAX cannot overflow; sheet_row clamps it for
        // each call.
        int64_t row = request_.first_row;
        for (const program_entry* entry = first_program; entry; entry = entry->next) {
            // Counts from 1 and feeds code 'a'.
            ++program_number_;
            char group[group_name_room];
            // The name is cut to group_name_room first, so two names that differ only beyond the
            // cut count as one group.
            copy_field_text(entry->group_name, sizeof entry->group_name, group, sizeof group);
            // previous_group_ starts empty, so a first entry with an empty group name gets no
            // group row.
            if (std::strcmp(group, previous_group_) != 0) {
                // The totals of the group just ended come before the new group's name row; the sum
                // is reset so that each totals row covers one group.
                if (totals_due()) {
                    if (failure failed = write_totals(sheet_row(row)))
                        return failed;
                    running_minutes_ = 0;
                    ++row;
                }
                if (failure failed = target_.write_cell_text(sheet_row(row), request_.group_name_column, group))
                    return failed;
                std::memcpy(previous_group_, group, sizeof group);
                ++row;
            }
            if (failure failed = write_program_row(sheet_row(row), *entry))
                return failed;
            ++row;
            // The last entry closes its group with a totals row as well.
            if (!entry->next && totals_due()) {
                if (failure failed = write_totals(sheet_row(row)))
                    return failed;
            }
        }
        return {};
    }

private:
    // A zero sum writes no totals row, whether it comes from no 'l' code, a missing time resetting
    // the sum, or the times adding up to zero.
    bool totals_due() const { return running_minutes_ != 0 && time_column_ != 0; }

    failure write_framed(int32_t row, int32_t column, const char* text)
    {
        if (failure failed = target_.write_cell_text(row, column, text))
            return failed;
        return frame_cell(target_, row, column, weight_);
    }

    failure write_totals(int32_t row)
    {
        // With the time in the first column the label has no cell to its left.
        if (time_column_ > 1) {
            if (failure failed = write_framed(row, time_column_ - 1, message::totals_label))
                return failed;
        }
        char total[value_text_size];
        // 125 minutes give "2:05" as hours and "125" otherwise, since number_text drops the
        // trailing zeros of "125.000".
        if (request_.time_as_hours)
            minutes_text(running_minutes_, total);
        else
            number_text(running_minutes_, 3, total);
        return write_framed(row, time_column_, total);
    }

    failure write_program_row(int32_t row, const program_entry& entry)
    {
        const char* codes = request_.column_codes;
        int32_t column = 1;
        // Code 'r' frames an empty cell. A character that is not a code takes no column, so the
        // following codes shift left.
        for (size_t i = 0; i < sizeof request_.column_codes && codes[i]; ++i) {
            const char code = codes[i];
            if (code == 'r') {
                if (failure failed = frame_cell(target_, row, column, weight_))
                    return failed;
            } else if (cell_text_of(code, entry)) {
                if (failure failed = write_framed(row, column, cell_text_))
                    return failed;
            } else {
                continue;  // not a code: no cell
            }
            ++column;
        }
        return {};
    }

    // Machining time: any time below one minute counts as one, others are
    // rounded up from .05; a missing time drops the group's sum so far.
    void machining_time_text(double minutes, char* out)
    {
        if (is_missing(minutes)) {
            std::strcpy(out, "-");
            // The sum is dropped, so the next totals row counts only the entries after this one.
            running_minutes_ = 0;
            return;
        }
        // 0.3 gives 1, 2.0 gives trunc(2.95) = 2, and 2.1 gives trunc(3.05) = 3.
        const double whole = minutes >= 0 && minutes < 1 ? 1 : std::trunc(minutes + 0.95);
        if (request_.time_as_hours)
            minutes_text(whole, out);
        else
            whole_number_text(whole, out);
        // The rounded value is added, so a totals row equals the sum of the times shown above it.
        running_minutes_ += whole;
    }

    // Builds cell_text_ for a code; false when the character is not a code.
    bool cell_text_of(char code, const program_entry& entry)
    {
        char* out = cell_text_;
        switch (code) {
        case 'a': std::snprintf(out, cell_text_room, "%d", program_number_); break;
        case 'b': copy_cell_text(entry.text_b, out); break;
        case 'c': copy_cell_text(entry.text_c, out); break;
        case 'd': std::snprintf(out, cell_text_room, "T%d", entry.tool_number); break;
        case 'e':
            if (is_missing(entry.level))
                std::strcpy(out, "-");
            else
                whole_number_text(std::floor(request_.level_base - entry.level + 0.5 + request_.e_addend), out);
            break;
        case 'f': number_text(entry.value_f, 3, out); break;
        case 'g': copy_cell_text(entry.text_g, out); break;
        case 'h': number_text(entry.value_h, 3, out); break;
        case 'i': number_text(entry.value_i, 3, out); break;
        case 'j':
            if (is_missing(entry.level))
                std::strcpy(out, "-");
            else
                number_text(entry.level - request_.level_base, 2, out);
            break;
        case 'k':
            if (is_missing(entry.level))
                std::strcpy(out, "-");
            else
                number_text(entry.level, 2, out);
            break;
        case 'l': machining_time_text(entry.machining_minutes, out); break;
        case 'm': number_text(entry.value_m, 3, out); break;
        case 'n': number_text(entry.value_n, 3, out); break;
        case 'o': number_text(entry.value_o, 3, out); break;
        case 'p': number_text(entry.value_p, 3, out); break;
        case 'q': copy_cell_text(entry.text_q, out); break;
        // 'D' plus the diameter, then 'R' plus the radius only when the radius is above 0: 10 and
        // 0.5 give "D10R0.5".
        case 's': {
            out[0] = 'D';
            number_text(entry.tool_diameter, 3, out + 1);
            if (entry.corner_radius > 0) {
                char* end = out + std::strlen(out);
                *end = 'R';
                number_text(entry.corner_radius, 3, end + 1);
            }
            break;
        }
        case 't': number_text(entry.value_t, 3, out); break;
        case 'u': number_text(entry.value_u, 3, out); break;
        case 'v': number_text(entry.value_v, 3, out); break;
        case 'w': copy_cell_text(entry.text_w, out); break;
        case 'x': number_text(entry.value_f - entry.x_subtrahend + request_.x_addend, 3, out); break;
        case 'y':
            // With y at 3.2 and an addend of 0, 3.7 is passed on; number_text moves it to 4.2 and
            // cuts it to "4".
            if (entry.value_y > 0.01)
                number_text(entry.value_y + request_.y_addend + 0.5, 0, out);
            else
                std::strcpy(out, "-");
            break;
        case 'z': std::snprintf(out, cell_text_room, "%d", entry.number_z); break;
        case '1': std::strcpy(out, entry.flag_1 ? "Yes" : "-"); break;
        case '2': copy_cell_text_or_dash(entry.text_2, out); break;
        case '3': copy_cell_text_or_dash(entry.text_3, out); break;
        case '4': copy_cell_text_or_dash(entry.text_4, out); break;
        case '5': copy_cell_text(entry.text_5, out); break;
        case '6': copy_cell_text(entry.text_6, out); break;
        case '7':
        // Codes '7' and '8' both show text_7.
        case '8': copy_cell_text(entry.text_7, out); break;
        // The caller then skips the character without taking a column.
        default: return false;
        }
        return true;
    }

    sheet& target_;
    // Held by reference; run_program_table keeps the request alive for the whole run.
    const sheet_request& request_;
    const int16_t weight_;
    const int32_t time_column_;
    int32_t program_number_ = 0;
    double running_minutes_ = 0;  // whole minutes since the last totals row
    char previous_group_[group_name_room] = {};
    // Overwritten for every cell and read by write_framed right after it is built.
    char cell_text_[cell_text_room];
};

}  // namespace

failure run_program_table(sheet& target, const sheet_request& request, const program_entry* first_program)
{
    // A fresh table_run per call, so the program count, the group name and the sum start again at
    // each table.
    return table_run(target, request).run(first_program);
}
