// The demo's parts: one per module, run in the order they were registered.
#pragma once

#include <windows.h>

#include "../testsupport/message_box_catcher.h"

#include <string>

struct demo_part {
    const char* name;
    void (*run)(const std::string& bin_dir, const std::string& out_dir);
    demo_part(const char* part_name, void (*part_run)(const std::string&, const std::string&));
};

// An ANSI text (code page 936 on the add-on's machines) as UTF-8, the
// encoding the demo prints in, so Chinese texts read right in a terminal.
std::string shown(const std::string& ansi_text);

// Loads a library from the demo's directory; prints and returns null when it is missing.
HMODULE demo_load(const std::string& bin_dir, const char* library);

// While it lives, the message boxes the calling thread shows (the libraries'
// own) are closed with OK, so that the demo never waits for a user; at its end
// it prints what they said.
class boxes_printed {
public:
    boxes_printed() = default;
    ~boxes_printed();
    boxes_printed(const boxes_printed&) = delete;
    boxes_printed& operator=(const boxes_printed&) = delete;

private:
    message_box_catcher catcher_;
};

// Announces a call made to fail on purpose, so that its message reads as what
// the demo shows and not as a fault of the demo.
void deliberate_failure(const char* what);
