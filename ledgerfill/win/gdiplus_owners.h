// GDI+ owners shared by the picture trimming and the workbook-file route.
#pragma once

#include "win/unique_handle.h"

#include <windows.h>
#include <objidl.h>  // PROPID, left out by WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

// GDI+ for the length of one call, whether or not the host runs it too: each
// start is counted and undone by its own shutdown.
class gdiplus_session {
public:
    gdiplus_session()
    {
        Gdiplus::GdiplusStartupInput input;
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~gdiplus_session()
    {
        if (started_)
            Gdiplus::GdiplusShutdown(token_);
    }
    gdiplus_session(const gdiplus_session&) = delete;
    gdiplus_session& operator=(const gdiplus_session&) = delete;
    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

struct gdiplus_bitmap_traits {
    using pointer = Gdiplus::GpBitmap*;
    static pointer invalid() { return nullptr; }
    static bool close(pointer image) { return Gdiplus::DllExports::GdipDisposeImage(image) == Gdiplus::Ok; }
};
using unique_gdiplus_bitmap = unique_handle<gdiplus_bitmap_traits>;
