#!/usr/bin/env bash
# Runs every test: the platform-free logic natively under AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzz targets for a fixed number of runs or a
# time budget and clang-tidy's checks, then the real Windows binaries of each
# architecture under Wine, each in a private prefix of its own: the 32-bit
# ones (build/win) in a win32 prefix, the 64-bit ones (build/win64) under
# wine64 in a win64 prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  cat <<'USAGE'
usage: scripts/test.sh [all|native|wine]
  all      everything (the default)
  native   native tests and fuzz targets only (build/native)
  wine     Windows builds and their tests under Wine only (build/win, build/win64)
environment: FUZZ_RUNS=N      runs of each fuzz target (default 20000)
             FUZZ_SECONDS=S   time budget of each fuzz target, which stops at
                              whichever comes first (default 15; 0: none)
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
if [ -n "${FUZZ_SECONDS:-}" ] && ! [[ $FUZZ_SECONDS =~ ^[0-9]+$ ]]; then
  echo "test.sh: FUZZ_SECONDS must be a number of seconds, not '$FUZZ_SECONDS'" >&2
  exit 2
fi
jobs=$(nproc)

bash scripts/setup.sh
# shellcheck source=build-trees.sh
source scripts/build-trees.sh

status=0
if [ "$what" = all ] || [ "$what" = wine ]; then
  # Each architecture's tests run in a Wine world of its own (prefix,
  # wineserver, display), the worlds side by side. They come up meanwhile
  # (mostly waiting on Wine, not on the processor) and each waits for
  # $wine_gate/go, given once the Windows trees are built, before its tests;
  # $wine_gate/stop, or this script's end, sends them down untested.
  # shellcheck source=wine-env.sh
  source scripts/wine-env.sh
  wine_gate=$(mktemp -d /tmp/camtools-test.XXXXXX)
  test_script=$$
  wine_tests() {
    local arch=$1 started=$SECONDS
    trap wine_env_down EXIT
    wine_env_up "$arch" || return 1
    echo "test: $arch Wine environment ready in $((SECONDS - started)) s"
    until [ -e "$wine_gate/go" ]; do
      if [ -e "$wine_gate/stop" ] || ! kill -0 "$test_script" 2>/dev/null; then return 1; fi
      sleep 0.2
    done
    # One at a time: the programs share one display, and a message box of one
    # must not take the activation another program's box is waiting for.
    ctest --test-dir "$(windows_tree "$arch")" --output-on-failure
  }
  wine_worlds=()
  for arch in "${WINDOWS_ARCHS[@]}"; do
    (wine_tests "$arch") >"$wine_gate/$arch.log" 2>&1 &
    wine_worlds+=("$arch:$!")
  done
  end_wine_worlds() {
    touch "$wine_gate/stop"
    wait
    rm -rf "$wine_gate"
  }
  trap end_wine_worlds EXIT
fi

if [ "$what" = all ] || [ "$what" = native ]; then
  configure_native_tree
  cmake --build build/native -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
  # The checks of .clang-tidy over the project's own sources (not GoogleTest's),
  # as the native tree compiles them, each file once, leaving out what passed
  # before exactly as it is now (scripts/tidy_database.py); any finding fails
  # the run.
  started=$SECONDS
  if /usr/bin/python3 scripts/tidy_database.py build/native build/native/tidy >build/native/clang-tidy.log 2>&1 &&
     run-clang-tidy -p build/native/tidy -quiet -j "$jobs" "^$root/" >>build/native/clang-tidy.log 2>&1 &&
     /usr/bin/python3 scripts/tidy_database.py --passed build/native/tidy >>build/native/clang-tidy.log 2>&1; then
    echo "test: clang-tidy clean in $((SECONDS - started)) s ($(head -1 build/native/clang-tidy.log))"
  else
    grep -E -A3 'error:|warning:' build/native/clang-tidy.log || tail -20 build/native/clang-tidy.log
    echo "test: clang-tidy found faults (build/native/clang-tidy.log)"
    status=1
  fi
  # The commands themselves: a wrong argument must never look like a pass.
  bash scripts/tests/argument_checks.sh build/native || status=1
fi

if [ "$what" = all ] || [ "$what" = wine ]; then
  for arch in "${WINDOWS_ARCHS[@]}"; do
    configure_windows_tree "$arch"
    cmake --build "$(windows_tree "$arch")" -j "$jobs"
  done
  touch "$wine_gate/go"
  # The first world's output as it comes, then the others'.
  for world in "${wine_worlds[@]}"; do
    arch=${world%%:*}
    pid=${world#*:}
    echo "test: the $arch tests under Wine:"
    tail -n +1 --pid="$pid" -f "$wine_gate/$arch.log"
    wait "$pid" || status=1
    cp "$wine_gate/$arch.log" "$(windows_tree "$arch")/wine-tests.log"
  done
fi
exit $status
