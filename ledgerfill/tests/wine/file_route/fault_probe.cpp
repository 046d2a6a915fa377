// Linked only into the test build of ledgerfill.dll (bin/throwing/): the
// step LEDGERFILL_FAULT names fails, "edit:N" at the N-th package edit, the
// others ("png", "write", "flush", "move") each time they run. The count of
// edits starts again whenever the setting changes.
#include "injected_fault.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

bool injected_fault(const char* step)
{
    static char setting[64] = "";
    static long edits = 0;
    char now[64] = "";
    DWORD length = GetEnvironmentVariableA("LEDGERFILL_FAULT", now, sizeof now);
    if (length == 0 || length >= sizeof now)
        return false;
    if (std::strcmp(now, setting) != 0) {
        std::strcpy(setting, now);
        edits = 0;
    }
    size_t step_length = std::strlen(step);
    if (std::strncmp(now, step, step_length) != 0)
        return false;
    if (now[step_length] == '\0')
        return true;
    return now[step_length] == ':' && ++edits == std::atol(now + step_length + 1);
}
