# The 32-bit Windows deliverables (PE32), as the 32-bit add-on loads them.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-windows.cmake)
