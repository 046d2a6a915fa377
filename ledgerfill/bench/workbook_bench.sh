#!/usr/bin/env bash
# Benchmark of the workbook-file route: 5,000 programs x 30 codes (texts and
# frames) into the program sheet template, printed as wall time and peak
# memory beside openpyxl (same texts and frames, same template) and
# libxlsxwriter (same cells, new workbook: the floor for writing such a file).
#   ledgerfill/bench/workbook_bench.sh [PROGRAMS]
# The native route and libxlsxwriter come from an optimised build of their
# own (build/ledgerfill-bench); the DLL is run under Wine from build/win.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
programs=${1:-5000}
bench=build/ledgerfill-bench
work=$bench/work
mkdir -p "$work"

cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMODULES=ledgerfill >/dev/null
cmake --build "$bench" -j2 --target ledgerfill_workbook_bench ledgerfill_xlsxwriter_floor >/dev/null
cmake --build build/win -j2 --target ledgerfill ledgerfill_file_bench >/dev/null

/usr/bin/python3 ledgerfill/tests/workbook/program_template.py "$work/template.xlsx" "$work/logo.png"
measure() {  # label, command...: prints seconds and peak resident MiB
  local label=$1; shift
  /usr/bin/time -f '%e %M' "$@" >/dev/null 2>"$work/err"
  read -r seconds kib <<<"$(tail -1 "$work/err")"
  printf '%-44s %8.2f s %8.1f MiB\n' "$label" "$seconds" "$(echo "$kib / 1024" | bc -l)"
  echo "$seconds" >"$work/$label.seconds"
}

echo "table: $programs programs x 30 codes into $work/template.xlsx"
"$bench/bin/ledgerfill_workbook_bench" "$work/template.xlsx" "$work/route.xlsx" "$programs" --dump "$work/cells.txt"
echo "  $(grep -c '^T' "$work/cells.txt") cell texts, $(grep -c '^F' "$work/cells.txt") frames"
measure "file route, native (package editor)" "$bench/bin/ledgerfill_workbook_bench" "$work/template.xlsx" "$work/route.xlsx" "$programs"
measure "libxlsxwriter, new workbook (floor)" "$bench/bin/ledgerfill_xlsxwriter_floor" "$work/cells.txt" "$work/floor.xlsx"
measure "openpyxl, same template" /usr/bin/python3 ledgerfill/bench/openpyxl_fill.py "$work/template.xlsx" "$work/cells.txt" "$work/openpyxl.xlsx"
template="Z:$root/$work/template.xlsx"  # Wine's Z: is the Linux root
scripts/wine-do scripts/winerun build/win/bin/ledgerfill_file_bench.exe "${template//\//\\}" "$programs"

route=$(cat "$work/file route, native (package editor).seconds")
floor=$(cat "$work/libxlsxwriter, new workbook (floor).seconds")
openpyxl=$(cat "$work/openpyxl, same template.seconds")
printf 'file route / libxlsxwriter: %.2fx   openpyxl / file route: %.1fx\n' \
  "$(echo "$route / $floor" | bc -l)" "$(echo "$openpyxl / $route" | bc -l)"
