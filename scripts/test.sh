#!/usr/bin/env bash
# Runs every test: the platform-free logic natively under AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzz targets for a fixed number of runs and
# clang-tidy's checks, then the real Windows binaries under Wine in a private
# prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  cat <<'USAGE'
usage: scripts/test.sh [all|native|wine]
  all      everything (the default)
  native   native tests and fuzz targets only (build/native)
  wine     Windows build and the tests under Wine only (build/win)
environment: FUZZ_RUNS=N   runs of each fuzz target (default 20000)
USAGE
}
case "$#:${1:-}" in
  0:) what=all ;;
  1:all|1:native|1:wine) what=$1 ;;
  1:-h|1:--help) usage; exit 0 ;;
  *) echo "test.sh: unknown arguments: $*" >&2; usage >&2; exit 2 ;;
esac
if [ -n "${FUZZ_RUNS:-}" ] && ! [[ $FUZZ_RUNS =~ ^[0-9]+$ ]]; then
  echo "test.sh: FUZZ_RUNS must be a number of runs, not '$FUZZ_RUNS'" >&2
  exit 2
fi
jobs=$(nproc)

bash scripts/setup.sh
# shellcheck source=build-trees.sh
source scripts/build-trees.sh

status=0
if [ "$what" = all ] || [ "$what" = native ]; then
  configure_native_tree
  cmake --build build/native -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
  # The checks of .clang-tidy over the project's own sources (not GoogleTest's),
  # as the native tree compiles them; any finding fails the run.
  started=$SECONDS
  if run-clang-tidy -p build/native -quiet -j "$jobs" "^$root/" >build/native/clang-tidy.log 2>&1; then
    echo "test: clang-tidy clean in $((SECONDS - started)) s"
  else
    grep -E -A3 'error:|warning:' build/native/clang-tidy.log || tail -20 build/native/clang-tidy.log
    echo "test: clang-tidy found faults (build/native/clang-tidy.log)"
    status=1
  fi
  # The commands themselves: a wrong argument must never look like a pass.
  bash scripts/tests/argument_checks.sh build/native || status=1
fi

if [ "$what" = all ] || [ "$what" = wine ]; then
  configure_win_tree
  cmake --build build/win -j "$jobs"
  # shellcheck source=wine-env.sh
  source scripts/wine-env.sh
  trap wine_env_down EXIT
  started=$SECONDS
  wine_env_up
  echo "test: Wine environment ready in $((SECONDS - started)) s"
  # One at a time: the programs share one display, and a message box of one
  # must not take the activation another program's box is waiting for.
  ctest --test-dir build/win --output-on-failure || status=1
fi
exit $status
