/*
 * Builds the failure text and the line about what was thrown in stack buffers, then shows it in
 * the module's message box, allocating nothing, so it still works when the heap is exhausted.
 */
#include "win/export_barrier.h"

#include "win/app.h"

#include <cwchar>

namespace export_barrier_detail {

void tell(const wchar_t* failure, UINT flags, bool out_of_memory, const char* what) noexcept
{
    if (!failure)
        return;
    // Fixed room on the stack: memory may be what ran out.
    wchar_t text[512];
    wchar_t thrown[200] = L"";
    // A what() text that fails to convert, for instance one longer than 199 characters, leaves
    // thrown empty, which gives the bare internal-error line.
    if (what && !MultiByteToWideChar(CP_ACP, 0, what, -1, thrown, 200))
        thrown[0] = L'\0';
    if (out_of_memory)
        std::swprintf(text, 512, L"%ls\n内存不足", failure);
    else if (thrown[0])
        std::swprintf(text, 512, L"%ls\n内部错误: %ls", failure, thrown);
    else
        std::swprintf(text, 512, L"%ls\n内部错误", failure);
    app::message_box_noexcept(text, flags);
}

}  // namespace export_barrier_detail
