// A library loaded by a test program or the demo as the add-on loads it, and
// freed when its owner goes; its exports are bound by their plain names.
#pragma once

#include "win/unique_handle.h"

#include <windows.h>

#include <string>

class loaded_library {
public:
    loaded_library() = default;  // no library
    explicit loaded_library(const std::string& path)
        : module_(LoadLibraryA(path.c_str())), load_error_(module_ ? 0 : GetLastError())
    {
    }

    explicit operator bool() const { return static_cast<bool>(module_); }
    HMODULE get() const { return module_.get(); }
    // GetLastError() of a load that failed; 0 after one that succeeded.
    DWORD load_error() const { return load_error_; }

    // The export `name` as an `Entry`; null when the library or the export is missing.
    template <typename Entry>
    Entry entry(const char* name) const
    {
        return module_ ? reinterpret_cast<Entry>(GetProcAddress(module_.get(), name)) : nullptr;
    }

    // Frees the library now; false when FreeLibrary fails.
    bool free() { return module_.close(); }

private:
    unique_module module_;
    DWORD load_error_ = 0;
};
