#!/usr/bin/env bash
# Builds the release into dist/ and runs the demo, a 32-bit example caller,
# under Wine:
#   dist/bin      the deliverables, stripped      dist/debug    their debug files
#   dist/include  the C headers                   dist/lib      import libraries
#   dist/docs     deploying.md, notices           dist/SHA256SUMS
#   dist/camtools-<version>-win32.zip             all of it but dist/debug
#   dist/camtools-<version>-win32-debug.zip       dist/debug
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

case "$#:${1:-}" in
  0:) ;;
  1:-h|1:--help) echo "usage: scripts/build.sh   (no arguments; see the README)"; exit 0 ;;
  *) echo "build.sh: unknown arguments: $*" >&2; echo "usage: scripts/build.sh   (no arguments; see the README)" >&2; exit 2 ;;
esac

bash scripts/setup.sh
# shellcheck source=build-trees.sh
source scripts/build-trees.sh
configure_win_tree
cmake --build build/win -j "$(nproc)"
rm -rf dist build/demo
cmake --install build/win --prefix dist >/dev/null
# The demo loads the shipped libraries from its own directory, as the add-on
# does; the stand-ins for Excel and NX's libugui.dll sit beside it there, in
# the build tree, and never in dist/.
demo=$root/build/demo
mkdir -p "$demo"
mv dist/demo/camtools_demo.exe "$demo/" && rmdir dist/demo
cp dist/bin/* "$demo/"
[ -f build/win/bin/libugui_double.dll ] && cp build/win/bin/libugui_double.dll "$demo/libugui.dll"
echo "build: the release in $root/dist:"
(cd dist && ls -l ./*.zip && sha256sum -c --quiet SHA256SUMS && ls -l bin debug lib)

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap wine_env_down EXIT
wine_env_up
out="$demo/output"
mkdir -p "$out"
# Module hooks that lay out what the demo reads (ledgerfill: its template).
for hook in "$root"/*/tests/demo-env.sh; do
  # shellcheck disable=SC1090
  [ -f "$hook" ] && source "$hook"
done
echo
wine "$demo/camtools_demo.exe" "Z:${out//\//\\}"
echo
echo "build: demo output in $out"
