// The demo's parts: one per module, run in the order they were registered.
#pragma once

#include "loaded_library.h"
#include "message_box_catcher.h"

#include <windows.h>

#include <string>

struct demo_part {
    const char* name;
    void (*run)(const std::string& bin_dir, const std::string& out_dir);
    demo_part(const char* part_name, void (*part_run)(const std::string&, const std::string&));
};

// Loads a library from the demo's directory; prints why when it cannot.
loaded_library demo_load(const std::string& bin_dir, const char* library);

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
