#!/usr/bin/env bash
# The project's commands refuse what they do not understand: a wrong argument
# prints the usage and fails, so that a typo never looks like a pass.
#   scripts/tests/argument_checks.sh NATIVE_BUILD_DIR
# NATIVE_BUILD_DIR is a built native tree, for the check that FUZZ_RUNS from
# the environment sets the runs of a fuzz target.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native=${1:?usage: scripts/tests/argument_checks.sh NATIVE_BUILD_DIR}
cd "$root"
failures=0

# expect STATUS TEXT COMMAND...: COMMAND exits with STATUS and its output holds TEXT.
expect() {
  local status=$1 text=$2 output actual
  shift 2
  output=$(env -u CAMTOOLS_WINE_ENV "$@" 2>&1 </dev/null)
  actual=$?
  if [ "$actual" -ne "$status" ] || [[ $output != *"$text"* ]]; then
    echo "FAIL: $*: exit $actual (wanted $status), output: ${output:0:300}"
    failures=$((failures + 1))
  fi
}

expect 2 "usage: scripts/test.sh" bash scripts/test.sh bogus
expect 2 "usage: scripts/test.sh" bash scripts/test.sh native wine
expect 0 "usage: scripts/test.sh" bash scripts/test.sh --help
expect 2 "FUZZ_RUNS must be a number" env FUZZ_RUNS=many bash scripts/test.sh native
expect 2 "FUZZ_SECONDS must be a number" env FUZZ_SECONDS=soon bash scripts/test.sh native
expect 2 "usage: scripts/build.sh" bash scripts/build.sh --bogus
expect 2 "usage: scripts/wine-do" bash scripts/wine-do
expect 2 "usage: scripts/wine-do" bash scripts/wine-do --bogus
expect 127 "scripts/wine-do" bash scripts/winerun some.exe
expect 2 "usage: pagebinder/bench/bench.sh" bash pagebinder/bench/bench.sh --bogus
expect 2 "usage: pagebinder/bench/bench.sh" bash pagebinder/bench/bench.sh --count
expect 2 "usage: pagebinder/bench/large_job.sh" bash pagebinder/bench/large_job.sh --arch win16
expect 2 "usage: pagebinder/bench/large_job.sh" bash pagebinder/bench/large_job.sh --arch
expect 2 "usage: glyphtrace/benchmark.sh" bash glyphtrace/benchmark.sh many
expect 2 "usage: ledgerfill/bench/table_bench.sh" bash ledgerfill/bench/table_bench.sh --bogus
expect 2 "usage: ledgerfill/bench/table_bench.sh" bash ledgerfill/bench/table_bench.sh 5000 3 7
# FUZZ_RUNS reaches the fuzz targets that ctest runs.
expect 0 "Done 7 runs" env FUZZ_RUNS=7 ctest --test-dir "$native" -R '^fuzz\.name_slots_fuzz$' -V

if [ "$failures" -eq 0 ]; then echo "argument checks: passed"; else echo "argument checks: $failures failed"; fi
[ "$failures" -eq 0 ]
