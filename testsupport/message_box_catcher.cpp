/*
 * Catches message boxes on the current thread through a thread-specific WH_CBT hook that lives as
 * long as a message_box_catcher. When a dialog-class window owned by this thread is activated, the
 * hook records its caption, text and buttons and posts an OK command, so the box's modal call
 * returns IDOK. When that window is destroyed, the hook reads it again into the same slot.
 * Catchers nest: each constructor saves the thread's current catcher and its destructor restores
 * it, so catchers must end in reverse order on the thread that made them.
 */
#include "message_box_catcher.h"

#include <windows.h>

#include <algorithm>

namespace {
// The hook procedure gets no context argument, so it finds its catcher through this per-thread
// pointer.
thread_local message_box_catcher* current_catcher = nullptr;
}

// Caption, text and buttons as the box shows them now.
static caught_box read_box(HWND box)
{
    caught_box seen;
    char buffer[4096];
    // Reset before each read so that a failed call leaves an empty string rather than the previous
    // text.
    buffer[0] = '\0';
    GetWindowTextA(box, buffer, sizeof buffer);
    seen.caption = buffer;
    buffer[0] = '\0';
    GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
    seen.text = buffer;
    seen.has_ok = GetDlgItem(box, IDOK) != nullptr;
    seen.has_cancel = GetDlgItem(box, IDCANCEL) != nullptr;
    return seen;
}

struct catcher_hook {
    static LRESULT CALLBACK proc(int code, WPARAM wparam, LPARAM lparam)
    {
        message_box_catcher* self = current_catcher;
        if (!self)
            return CallNextHookEx(nullptr, code, wparam, lparam);
        auto& open = self->open_boxes_;
        if (code == HCBT_ACTIVATE) {
            HWND box = reinterpret_cast<HWND>(wparam);
            char class_name[32] = {};
            // Wine also reports the activation of another program's window
            // when one of ours closes: only this thread's own boxes count.
            if (box && GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() &&
                GetClassNameA(box, class_name, sizeof class_name) && lstrcmpA(class_name, "#32770") == 0 &&
                std::find_if(open.begin(), open.end(), [box](const auto& o) { return o.first == box; }) == open.end()) {
                // The box is paired with its slot so that HCBT_DESTROYWND can overwrite that same
                // entry.
                open.emplace_back(box, self->boxes_.size());
                self->boxes_.push_back(read_box(box));
                // Posted rather than sent, so the box handles the click from its own modal loop
                // once it is running.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        } else if (code == HCBT_DESTROYWND) {
            HWND gone = reinterpret_cast<HWND>(wparam);
            // A task-modal box is activated before its text and buttons are
            // set; as it closes it shows what the user saw.
            for (const auto& o : open) {
                // The bound check covers a clear() made while the box was still open.
                if (o.first == gone && o.second < self->boxes_.size())
                    self->boxes_[o.second] = read_box(gone);
            }
            open.erase(std::remove_if(open.begin(), open.end(), [gone](const auto& o) { return o.first == gone; }),
                       open.end());
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
};

message_box_catcher::message_box_catcher()
{
    previous_ = current_catcher;
    current_catcher = this;
    // Hooks only this thread, so no module handle is passed; if this fails, hook_ stays null and
    // no box is caught.
    hook_ = SetWindowsHookExA(WH_CBT, catcher_hook::proc, nullptr, GetCurrentThreadId());
}

message_box_catcher::~message_box_catcher()
{
    if (hook_)
        UnhookWindowsHookEx(static_cast<HHOOK>(hook_));
    // Restores the outer catcher, or null when there was none.
    current_catcher = static_cast<message_box_catcher*>(previous_);
}

std::vector<std::string> message_box_catcher::texts() const
{
    std::vector<std::string> out;
    for (const auto& box : boxes_)
        out.push_back(box.text);
    return out;
}
