// Linked only into the test builds of the libraries (bin/throwing/): every
// export's barrier meets what CAMTOOLS_THROW names (bad_alloc, length_error,
// or anything else: a thrown int), as if the export's own work had thrown it.
#include "win/export_barrier.h"

#include <cstring>
#include <stdexcept>

void export_barrier_detail::probe()
{
    char kind[32];
    DWORD length = GetEnvironmentVariableA("CAMTOOLS_THROW", kind, sizeof kind);
    if (length == 0 || length >= sizeof kind)
        return;
    if (std::strcmp(kind, "bad_alloc") == 0)
        throw std::bad_alloc();
    if (std::strcmp(kind, "length_error") == 0)
        throw std::length_error("basic_string::_M_create");
    throw 18;
}
