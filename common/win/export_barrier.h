// The one barrier every export of the libraries runs its body behind. A C++
// exception must never reach the host: the run-time would end NX with the
// user's unsaved work. Whatever is thrown (std::bad_alloc, std::length_error,
// anything) becomes the module's failure message, where the export shows
// messages, and the export's neutral result.
#pragma once

#include <windows.h>

#include <exception>
#include <new>

namespace export_barrier_detail {

// Shows `failure` (null: nothing is shown) with a line saying what was
// thrown; `what` is null for a shortage of memory and for what is not a
// std::exception. Never throws: it allocates nothing of the C++ run-time.
void tell(const wchar_t* failure, UINT flags, bool out_of_memory, const char* what) noexcept;

// Does nothing in the shipped libraries; a test build links a version that
// throws on request (common/tests/throwing_probe.cpp).
void probe();

}  // namespace export_barrier_detail

// Runs `body` and returns its result, or `neutral` after telling `failure`
// when it throws.
template <typename Result, typename Body>
Result export_barrier(const wchar_t* failure, UINT flags, Result neutral, Body&& body) noexcept
{
    try {
        export_barrier_detail::probe();
        return body();
    } catch (const std::bad_alloc&) {
        export_barrier_detail::tell(failure, flags, true, nullptr);
    } catch (const std::exception& thrown) {
        export_barrier_detail::tell(failure, flags, false, thrown.what());
    } catch (...) {
        export_barrier_detail::tell(failure, flags, false, nullptr);
    }
    return neutral;
}

// For an export without a result.
template <typename Body>
void export_barrier(const wchar_t* failure, UINT flags, Body&& body) noexcept
{
    export_barrier(failure, flags, 0, [&body] {
        body();
        return 0;
    });
}
