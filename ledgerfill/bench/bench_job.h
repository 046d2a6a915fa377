// The benchmarks' table: 5,000 programs (by default) with 30 codes, in groups
// of 50 unless told otherwise, every value set.
#pragma once

#include "ledgerfill.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// strlen gives 30, the count table_bench prints.
inline const char codes[] = "abcdefghijklmnopqstuvwxyz12345";  // 30 codes; without r every cell is written
constexpr int programs_per_group = 50;

struct bench_job {
    std::unique_ptr<sheet_request> request = std::make_unique<sheet_request>();
    std::vector<std::unique_ptr<program_entry>> programs;

    bench_job(const std::string& workbook, int count, int per_group = programs_per_group)
    {
        // Zeroes every field, so unset numbers are 0 and every string is terminated.
        std::memset(request.get(), 0, sizeof *request);
        // size - 1 keeps the last byte at the memset's zero, so even a cut-off path stays
        // terminated.
        std::strncpy(request->workbook_path, workbook.c_str(), sizeof request->workbook_path - 1);
        std::strcpy(request->column_codes, codes);
        request->first_row = 10;
        request->group_name_column = 2;
        request->time_as_hours = 1;
        request->border_weight = 2;
        request->level_base = 50;
        for (int n = 1; n <= count; ++n) {
            auto entry = std::make_unique<program_entry>();
            std::memset(entry.get(), 0, sizeof *entry);
            // Programs 1 to 50 fall in GROUP_0 and program 51 starts GROUP_1.
            std::snprintf(entry->group_name, sizeof entry->group_name, "GROUP_%d", (n - 1) / per_group);
            std::snprintf(entry->text_b, sizeof entry->text_b, "O%05d", n);
            std::strcpy(entry->text_c, "\xC6\xBD\xB5\xD7\xB5\xB6");  // 平底刀
            std::snprintf(entry->text_g, sizeof entry->text_g, "CAVITY_MILL_%d", n);
            entry->tool_number = n % 20;
            entry->tool_diameter = 6;
            entry->corner_radius = 0.5;
            entry->value_f = 800 + 0.125 * n;
            entry->value_t = 0.25;
            entry->value_n = 3000 + n;
            entry->value_m = 1.2345;
            entry->level = 40 - 0.01 * n;
            entry->machining_minutes = n % 90 + 0.3;
            entry->value_y = 3.3;
            std::strcpy(entry->text_q, "HSM");
            std::strcpy(entry->text_w, "climb");
            // Links the entries through next; the last one's next stays null from the memset. Each
            // entry is held by unique_ptr, so its address stays fixed as the vector grows.
            if (!programs.empty())
                programs.back()->next = entry.get();
            programs.push_back(std::move(entry));
        }
    }
    // Needs at least one program.
    const program_entry* first() const { return programs.front().get(); }
};
