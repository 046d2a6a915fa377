# Sourced by the build, test and benchmark commands: one configuration of
# each build tree.
#   configure_win_tree [DIR [CMAKE_ARGS...]]
#       the 32-bit Windows binaries (MinGW-w64), Release; DIR build/win and
#       all modules unless told
#   configure_native_tree
#       build/native: the platform-free logic, clang with AddressSanitizer and
#       UndefinedBehaviorSanitizer
# A tree configured before keeps its toolchain: the toolchain file is given
# only to a new tree, where CMake reads it (later it would go unused, and
# CMake would warn).

_build_trees_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

configure_win_tree() {
  local dir=${1:-build/win}
  [ $# -gt 0 ] && shift
  [ $# -gt 0 ] || set -- -DMODULES=
  local toolchain=()
  [ -f "$dir/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$_build_trees_root/cmake/mingw-i686.cmake")
  cmake -S "$_build_trees_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" "$@" >/dev/null
}

configure_native_tree() {
  cmake -S "$_build_trees_root" -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DMODULES= \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
}
