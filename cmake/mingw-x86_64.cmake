# The 64-bit Windows deliverables (PE32+), for a 64-bit host.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-windows.cmake)
