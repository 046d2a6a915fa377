# Sourced by the build and test commands: one configuration of each build tree.
#   configure_win_tree      build/win: the 32-bit Windows binaries (MinGW-w64)
#   configure_native_tree   build/native: the platform-free logic, clang with
#                           AddressSanitizer and UndefinedBehaviorSanitizer
# A tree configured before keeps its toolchain: the toolchain file is only
# given to a new tree, where CMake reads it (later it would go unused).

configure_win_tree() {
  local toolchain=()
  [ -f build/win/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
  cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release -DMODULES= "${toolchain[@]}" >/dev/null
}

configure_native_tree() {
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DMODULES= \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
}
