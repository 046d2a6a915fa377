/* Keeps a test run's Wine world up between its programs: a process of the
   run with one hidden window on the default desktop. Without it, Wine stops
   its desktop process and services whenever the last program of the run
   ends and starts them again with the next one, which then inherits them as
   children still holding its output: the caller waits for them to end,
   about 20 s, after every such program. wine-env.sh compiles and starts it,
   its output going nowhere, and waits for the file named by its command line,
   which it makes once its window is up; `wineserver -k` ends it with the
   rest. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    MSG message;
    HANDLE ready;
    (void)previous;
    (void)show;
    /* Never shown, so it takes no activation from the programs' boxes. */
    if (!CreateWindowExA(0, "STATIC", "camtools wine keeper", WS_OVERLAPPED, 0, 0, 0, 0, NULL, NULL, instance, NULL))
        return 1;
    ready = CreateFileA(command_line, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(ready);
    /* Answers what is sent to every top-level window. */
    while (GetMessageA(&message, NULL, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
