// A failure as a value: which operation failed, why, and the system's code
// where there is one. Every operation on the sheet, the automation layer and
// the package editor returns one; it travels up unchanged to the export,
// which shows it once. An empty value (no operation) is success.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct failure {
    std::string operation;  // as the user reads it, UTF-8: "Cells.Item(3, 2)", "Workbook.Save"
    std::string reason;     // UTF-8; empty when only the code says why
    uint32_t code = 0;      // HRESULT or Win32 error; 0 when there is none

    failure() = default;
    failure(std::string failed_operation, std::string why, uint32_t system_code = 0)
        : operation(std::move(failed_operation)), reason(std::move(why)), code(system_code)
    {
    }

    explicit operator bool() const { return !operation.empty(); }
};

// Where several steps may fail one after another (a clean-up after a failed
// fill), the first failure is the one told.
class first_failure {
public:
    // Keeps `next` unless a failure is kept already; true when `next` failed.
    bool note(failure next)
    {
        bool failed = static_cast<bool>(next);
        if (failed && !first_)
            first_ = std::move(next);
        return failed;
    }
    explicit operator bool() const { return static_cast<bool>(first_); }
    const failure& get() const { return first_; }

private:
    failure first_;
};
