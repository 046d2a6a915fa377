#!/usr/bin/env bash
# Automation calls and times of the application route through the spreadsheet
# double, in process and out of process (see table_bench.cpp):
#   ledgerfill/bench/table_bench.sh [PROGRAMS [RUNS]]
# A Wine prefix's first start keeps its service manager busy for minutes on
# a loaded machine, and local COM servers need its RpcSs: the benchmark runs
# after a restart of the prefix's wineserver, with RpcSs started first.
set -uo pipefail
usage="usage: ledgerfill/bench/table_bench.sh [PROGRAMS [RUNS]]"
for argument in "$@"; do
  case "$argument" in
    -h|--help) echo "$usage"; exit 0 ;;
    *[!0-9]*|'') echo "table_bench: not a number: $argument" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
[ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --build build/win -j2 --target ledgerfill_table_bench >/dev/null || exit 1
# shellcheck source=../../scripts/wine-env.sh
source scripts/wine-env.sh
trap wine_env_down EXIT
wine_env_up || exit 1
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search \
  wineserver -p >/dev/null 2>&1
wine net start RpcSs >/dev/null 2>&1
scripts/winerun build/win/bin/ledgerfill_table_bench.exe "$@"
status=$?
# The benchmark waits for the server to end, and ends it by its process id
# if it has not; the environment's teardown ends the prefix's wineserver
# with whatever else Wine started there.
rm -f build/win/bin/excel_double_server.pid
exit $status
