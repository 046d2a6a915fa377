#include "demo.h"

#include <cstdio>

boxes_printed::~boxes_printed()
{
    for (const caught_box& box : catcher_.boxes())
        std::printf("  message box [%s]: %s\n", shown(box.caption).c_str(), shown(box.text).c_str());
}

void deliberate_failure(const char* what)
{
    std::printf("  deliberate failure: %s\n", what);
}
