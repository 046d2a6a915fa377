/* camtools_abi.h: what every camtools header needs to declare its exports
   and check its record layouts under any C or C++ compiler (C89 and later,
   C++98 and later, GCC, Clang, MinGW-w64, MSVC).

   CAMTOOLS_CALL   the calling convention of every export: cdecl, also for an
                   add-on built with another default (MSVC /Gz or /Gr).
   camtools_int32  a 32-bit signed integer: int32_t from <stdint.h>, or the
                   compiler's own __int32 where Visual C++ before 2010 has no
                   <stdint.h>.
   Records         each header sets its records' packing itself (8, the
                   Windows default) and restores the caller's after them, so
                   a caller built with /Zp1, /Zp4 or #pragma pack in force
                   sees the same layout; the layout checks prove it.
   CAMTOOLS_LAYOUT_CHECK(name, condition)
                   fails to compile when `condition` (a constant expression)
                   is false: the array type `name` then has a negative size
                   (the form of Windows' own C_ASSERT). Each check needs a
                   name of its own at file scope.
   CAMTOOLS_OFFSET_CHECK(prefix, type, field, offset)
   CAMTOOLS_SIZE_CHECK(prefix, type, size)
                   the checks of a record's layout, named after what they
                   check: the compiler's error names the field. */
#ifndef CAMTOOLS_ABI_H
#define CAMTOOLS_ABI_H

#include <stddef.h>

#if defined(_MSC_VER) && _MSC_VER < 1600
typedef __int32 camtools_int32;
#else
#include <stdint.h>
typedef int32_t camtools_int32;
#endif

#if defined(_WIN32)
#define CAMTOOLS_CALL __cdecl
#else
#define CAMTOOLS_CALL
#endif

#define CAMTOOLS_LAYOUT_CHECK(name, condition) typedef char name[(condition) ? 1 : -1]

/* `field` of `struct type` starts at byte `offset`. */
#define CAMTOOLS_OFFSET_CHECK(prefix, type, field, offset) \
    CAMTOOLS_LAYOUT_CHECK(prefix##_##type##_##field##_at_##offset, offsetof(struct type, field) == (offset))

/* `struct type` is `size` bytes. */
#define CAMTOOLS_SIZE_CHECK(prefix, type, size) \
    CAMTOOLS_LAYOUT_CHECK(prefix##_##type##_is_##size##_bytes, sizeof(struct type) == (size))

#endif
