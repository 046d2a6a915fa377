#!/usr/bin/env bash
# One real job past 2 GB (and one past 4 GB) through pagebinder.exe under Wine:
# qpdf --check, every page and bookmark, each image's bytes, wall time and
# peak memory.
#   pagebinder/bench/large_job.sh [--arch win32|win64] [--gigabytes G,G...]
# --arch: the 32-bit program (win32, the default) or the 64-bit one under
# wine64, each built in its own bench tree.
# Needs about twice the largest G of free disk; everything it writes is
# removed at the end.
set -euo pipefail
usage="usage: pagebinder/bench/large_job.sh [--arch win32|win64] [--gigabytes G,G...]"
arch=win32
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --arch)
      case "${2:-}" in
        win32|win64) arch=$2 ;;
        *) echo "large_job.sh: $1 needs win32 or win64" >&2; echo "$usage" >&2; exit 2 ;;
      esac
      shift 2 ;;
    --gigabytes)
      [[ ${2:-} =~ ^[0-9]+(\.[0-9]+)?(,[0-9]+(\.[0-9]+)?)*$ ]] || { echo "large_job.sh: $1 needs sizes such as 2.2,4.5" >&2; echo "$usage" >&2; exit 2; }
      args+=("$1" "$2")
      shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "large_job.sh: unknown argument $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done
set -- "${args[@]+"${args[@]}"}"
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
win=build/pagebinder-bench-win
wine_do=(scripts/wine-do)
if [ "$arch" = win64 ]; then
  win=build/pagebinder-bench-win64
  wine_do=(scripts/wine-do --win64)
fi

# shellcheck source=../../scripts/build-trees.sh
source scripts/build-trees.sh
configure_windows_tree "$arch" "$win" -DBUILD_TESTING=OFF -DMODULES=pagebinder
cmake --build "$win" -j2 --target pagebinder >/dev/null

exec "${wine_do[@]}" /usr/bin/python3 pagebinder/bench/large_job.py \
  --exe "$win/bin/pagebinder.exe" --winerun "$root/scripts/winerun" "$@"
