# Sourced by the build, test and benchmark commands: one configuration of
# each build tree.
#   configure_windows_tree ARCH [DIR [CMAKE_ARGS...]]
#       the Windows binaries (MinGW-w64), Release, of ARCH: win32 (i686,
#       PE32; DIR build/win unless told) or win64 (x86-64, PE32+; DIR
#       build/win64); all modules unless told
#   configure_win_tree [DIR [CMAKE_ARGS...]]
#       the same for win32
#   configure_native_tree
#       build/native: the platform-free logic, clang with AddressSanitizer and
#       UndefinedBehaviorSanitizer
#   windows_tree ARCH   prints the tree of ARCH (build/win, build/win64)
#   WINDOWS_ARCHS       the architectures both commands build and test
# A tree configured before keeps its toolchain: the toolchain file is given
# only to a new tree, where CMake reads it (later it would go unused, and
# CMake would warn).

_build_trees_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WINDOWS_ARCHS=(win32 win64)

windows_tree() {
  case "$1" in
    win32) echo build/win ;;
    win64) echo build/win64 ;;
    *) echo "build-trees: no architecture '$1' (win32, win64)" >&2; return 2 ;;
  esac
}

configure_windows_tree() {
  local arch=$1 toolchain_file
  shift
  case "$arch" in
    win32) toolchain_file=mingw-i686.cmake ;;
    win64) toolchain_file=mingw-x86_64.cmake ;;
    *) echo "build-trees: no architecture '$arch' (win32, win64)" >&2; return 2 ;;
  esac
  local dir=${1:-$(windows_tree "$arch")}
  [ $# -gt 0 ] && shift
  [ $# -gt 0 ] || set -- -DMODULES=
  local toolchain=()
  [ -f "$dir/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$_build_trees_root/cmake/$toolchain_file")
  cmake -S "$_build_trees_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" "$@" >/dev/null
}

configure_win_tree() {
  configure_windows_tree win32 "$@"
}

configure_native_tree() {
  cmake -S "$_build_trees_root" -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DMODULES= \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
}
