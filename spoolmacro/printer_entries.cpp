/*
 * Runs the spooler's size-then-fill enumeration through the given call, reallocating while the
 * reported need grows, and returns an owned buffer whose count fits in it.
 */
#include "printer_entries.h"

#include <new>

printer_entries read_printer_entries(const enumerate_call& enumerate, size_t entry_size)
{
    uint32_t needed = 0;
    uint32_t returned = 0;
    // The sizing call's result is ignored; a failure shows up on the fill call.
    enumerate(nullptr, 0, &needed, &returned);
    for (int attempt = 0; attempt < enumeration_attempts; ++attempt) {
        printer_entries entries;
        uint32_t size = needed;
        entries.buffer.reset(new (std::nothrow) unsigned char[size]);
        if (!entries.buffer)
            return {};
        returned = 0;
        enumeration_result result = enumerate(size ? entries.buffer.get() : nullptr, size, &needed, &returned);
        if (result == enumeration_result::done) {
            // For example, 5 returned into 300 bytes of 100-byte entries gives a count of 3.
            entries.count = returned < size / entry_size ? returned : size / entry_size;
            return entries;
        }
        // On failure the buffer holds nothing to read; only a list that grew is asked for again.
        if (result != enumeration_result::buffer_too_small || needed <= size)
            return {};
    }
    return {};
}
