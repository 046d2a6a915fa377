/*
 * Prints each message box caught while a boxes_printed lived, converted to UTF-8, and announces
 * deliberate failures.
 */
#include "demo.h"
#include "win/text.h"

#include <cstdio>

boxes_printed::~boxes_printed()
{
    for (const caught_box& box : catcher_.boxes())
        std::printf("  message box [%s]: %s\n", ansi_to_utf8(box.caption).c_str(), ansi_to_utf8(box.text).c_str());
}

void deliberate_failure(const char* what) { std::printf("  deliberate failure: %s\n", what); }
