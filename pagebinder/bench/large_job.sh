#!/usr/bin/env bash
# One real job past 2 GB (and one past 4 GB) through the 32-bit pagebinder.exe
# under Wine: qpdf --check, every page and bookmark, each image's bytes,
# wall time and peak memory.
#   pagebinder/bench/large_job.sh [--gigabytes G,G...]
# Needs about twice the largest G of free disk; everything it writes is
# removed at the end.
set -euo pipefail
usage="usage: pagebinder/bench/large_job.sh [--gigabytes G,G...]"
args=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --gigabytes)
      [[ ${2:-} =~ ^[0-9]+(\.[0-9]+)?(,[0-9]+(\.[0-9]+)?)*$ ]] || { echo "large_job.sh: $1 needs sizes such as 2.2,4.5" >&2; echo "$usage" >&2; exit 2; }
      shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "large_job.sh: unknown argument $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
win=build/pagebinder-bench-win

# shellcheck source=../../scripts/build-trees.sh
source scripts/build-trees.sh
configure_win_tree "$win" -DBUILD_TESTING=OFF -DMODULES=pagebinder
cmake --build "$win" -j2 --target pagebinder >/dev/null

exec scripts/wine-do /usr/bin/python3 pagebinder/bench/large_job.py \
  --exe "$win/bin/pagebinder.exe" --winerun "$root/scripts/winerun" "$@"
