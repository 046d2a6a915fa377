// Prints the short (8.3) form of each path given, one a line, as the system
// reports it: the PDF checks run on Linux and cannot ask for it themselves.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        char path[MAX_PATH];
        DWORD length = GetShortPathNameA(argv[i], path, sizeof path);
        if (length == 0 || length >= sizeof path)
            return 1;
        std::printf("%s\n", path);
    }
    return 0;
}
