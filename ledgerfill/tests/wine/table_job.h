// A realistic job for the program table: the request and its program list.
#pragma once

#include "driver_test_support.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Marks a time or level as absent; a program given it as its minutes shows '-' in its time cell in
// the fill tests.
inline const double missing = PROGRAM_VALUE_MISSING;

// One program to make: its group name in UTF-8 and its time in minutes, or missing.
struct planned_program {
    const char* group;  // UTF-8
    double minutes;
};

// A job's records: the request and the program list, linked in order.
struct table_job {
    // The request and every entry are owned here; entries are also chained by raw next pointers,
    // so the list stays valid only while the table_job lives.
    std::unique_ptr<sheet_request> request;
    std::vector<std::unique_ptr<program_entry>> programs;

    table_job(const std::string& workbook, const char* codes, int32_t time_as_hours,
              const std::vector<planned_program>& planned)
        : request(new_request(workbook))
    {
        // Copied with no bound, so the codes must fit in column_codes.
        std::strcpy(request->column_codes, codes);
        request->group_name_column = 2;
        request->time_as_hours = time_as_hours;
        request->border_weight = -4138;  // xlMedium
        request->level_base = 50;
        request->e_addend = 1;
        request->x_addend = 0.5;
        request->y_addend = 0.2;
        // n counts from 1, giving O0001 for the first entry and keeping 1.0 / n away from a
        // division by zero.
        int n = 0;
        for (const planned_program& p : planned) {
            auto entry = new_entry();
            ++n;
            std::strcpy(entry->group_name, ansi(p.group).c_str());
            entry->machining_minutes = p.minutes;
            std::snprintf(entry->text_b, sizeof entry->text_b, "O%04d", n);
            std::strcpy(entry->text_c, ansi("平底刀").c_str());
            std::snprintf(entry->text_g, sizeof entry->text_g, "CAVITY_MILL_%d", n);
            // Values cycle with n so neighbouring rows differ: for n = 1 the tool is 2, the
            // diameter 6 and the corner radius 0.5.
            entry->tool_number = n % 4 + 1;
            entry->tool_diameter = 4 + 2 * (n % 3);
            entry->corner_radius = n % 2 ? 0.5 : 0;
            entry->value_f = 800 + 12.345 * n;
            entry->value_t = 0.25 * n;
            entry->value_n = 3000 + 100 * n;
            entry->value_m = -0.0004 * n;
            entry->value_p = 1.0 / n;
            entry->value_o = 0.1;
            entry->value_h = 2.5;
            entry->value_i = -7.125;
            // Every third program (n = 3, 6, 9) has no level and a value_y of 0.
            entry->level = n % 3 ? 40.0 - n : missing;
            entry->number_z = 100 - n;
            entry->flag_1 = n % 2;
            entry->value_u = 1.5;
            entry->value_v = 0.3333;
            entry->value_y = n % 3 ? 3.3 : 0;
            entry->x_subtrahend = 0.125;
            std::strcpy(entry->text_w, ansi("顺铣").c_str());
            std::strcpy(entry->text_6, "six");
            std::strcpy(entry->text_7, "seven");
            std::strcpy(entry->text_q, "HSM");
            if (n % 2)
                std::strcpy(entry->text_2, "two");
            std::strcpy(entry->text_3, "three");
            std::strcpy(entry->text_5, "five");
            // Each entry is hooked onto the previous one before ownership moves into the vector;
            // the raw pointer stays valid because moving the unique_ptr does not move the entry.
            if (!programs.empty())
                programs.back()->next = entry.get();
            programs.push_back(std::move(entry));
        }
    }
};

// Groups that recur, a group without times, a missing time amid others.
inline const std::vector<planned_program> machining_plan = {
    {"粗加工", 10.04}, {"粗加工", 62},     {"粗加工", 0.5},  {"半精加工", 12}, {"半精加工", missing},
    {"半精加工", 30},  {"精加工", missing}, {"精加工", missing}, {"粗加工", 125.3},
};

