#!/usr/bin/env bash
# Benchmark of pagebinder: time, peak memory and output size against the bare
# libharu calls (images held in memory, and read on save) and img2pdf, for the
# native core (optimised build, no sanitizers) and the real pagebinder.exe
# under Wine, at 200 and 2,000 pages; and the cost of the read-back check.
#   pagebinder/bench/bench.sh [--counts N,N...] [--repeat N]
# The JPEGs are made once and kept in build/pagebinder-bench/images.
set -euo pipefail
usage="usage: pagebinder/bench/bench.sh [--counts N,N...] [--repeat N]"
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: $1 needs a positive number" >&2; echo "$usage" >&2; exit 2; }
      shift 2 ;;
    --counts)
      [[ ${2:-} =~ ^[1-9][0-9]*(,[1-9][0-9]*)*$ ]] || { echo "bench.sh: $1 needs page counts such as 200,2000" >&2; echo "$usage" >&2; exit 2; }
      shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bench=build/pagebinder-bench
win=build/pagebinder-bench-win

cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DMODULES=pagebinder \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$bench" -j2 --target pagebinder_native pagebinder_bare pagebinder_readback >/dev/null
# shellcheck source=../../scripts/build-trees.sh
source scripts/build-trees.sh
configure_win_tree "$win" -DBUILD_TESTING=OFF -DMODULES=pagebinder
cmake --build "$win" -j2 --target pagebinder >/dev/null

exec scripts/wine-do /usr/bin/python3 pagebinder/bench/bench.py \
  --native "$bench/bin/pagebinder_native" --bare "$bench/bin/pagebinder_bare" \
  --readback "$bench/bin/pagebinder_readback" \
  --exe "$win/bin/pagebinder.exe" --winerun "$root/scripts/winerun" \
  --images "$bench/images" "$@"
