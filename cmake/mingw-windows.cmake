# Cross build of the Windows deliverables with MinGW-w64 on Debian, for the
# architecture the including toolchain file names (mingw-i686.cmake,
# mingw-x86_64.cmake): MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

# The win32 thread model: its run-time takes no TLS slot and no thread of its
# own at start-up, and what it does take a library gives back when it is freed
# (common/win/library_entry.cpp). The POSIX model's winpthread keeps a TLS slot,
# an event and a thread handle per load for the life of the process.
set(CMAKE_C_COMPILER   ${MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER  ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the Windows binaries run under Wine; the wrapper supplies the prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/winerun)

# GoogleTest needs std::mutex, which GCC 12 has only in the POSIX thread model:
# the GoogleTest programs are compiled and linked with that model's driver
# (use_posix_thread_model in project.cmake), everything else with the win32 one.
set(POSIX_THREAD_MODEL_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/posix-thread-model)
