#include "demo.h"

#include <cstdio>
#include <cstring>

namespace {

thread_local HHOOK box_hook = nullptr;

// Wine activates a box before its text is set: the text is read as it closes.
LRESULT CALLBACK close_boxes(int code, WPARAM wparam, LPARAM lparam)
{
    HWND window = reinterpret_cast<HWND>(wparam);
    char class_name[16] = {};
    if ((code == HCBT_ACTIVATE || code == HCBT_DESTROYWND) && GetClassNameA(window, class_name, sizeof class_name) &&
        std::strcmp(class_name, "#32770") == 0) {
        if (code == HCBT_ACTIVATE) {
            PostMessageA(window, WM_COMMAND, IDOK, 0);
        } else {
            char caption[128] = {}, text[1024] = {};
            GetWindowTextA(window, caption, sizeof caption);
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            std::printf("  message box [%s]: %s\n", shown(caption).c_str(), shown(text).c_str());
        }
    }
    return CallNextHookEx(box_hook, code, wparam, lparam);
}

}  // namespace

boxes_printed::boxes_printed() : hook_(SetWindowsHookExA(WH_CBT, close_boxes, nullptr, GetCurrentThreadId()))
{
    box_hook = hook_;
}

boxes_printed::~boxes_printed()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
    box_hook = nullptr;
}

void deliberate_failure(const char* what)
{
    std::printf("  deliberate failure: %s\n", what);
}
