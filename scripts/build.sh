#!/usr/bin/env bash
# Builds the release of each architecture into dist/ and runs the demo, an
# example caller, under Wine with each: win32 (i686, PE32, for a 32-bit host)
# and win64 (x86-64, PE32+, for a 64-bit host), one folder per architecture:
#   dist/<arch>/bin      the deliverables, stripped
#   dist/<arch>/debug    their debug files
#   dist/<arch>/include  the C headers
#   dist/<arch>/lib      import libraries
#   dist/<arch>/docs     deploying.md, notices
#   dist/<arch>/SHA256SUMS
#   dist/camtools-<version>-<arch>.zip   all of dist/<arch> but debug
#   dist/camtools-<version>-<arch>-debug.zip   dist/<arch>/debug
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
rm -rf dist build/demo
for arch in "${WINDOWS_ARCHS[@]}"; do
  tree=$(windows_tree "$arch")
  configure_windows_tree "$arch"
  # What ships and what the demo runs; the tests, doubles and benchmarks are
  # left to scripts/test.sh.
  cmake --build "$tree" -j "$(nproc)" --target release camtools_demo
  cmake --install "$tree" --prefix "dist/$arch" >/dev/null
  mv "dist/$arch"/*.zip dist/
  # The demo loads the shipped libraries from its own directory, as the add-on
  # does; the stand-in for NX's libugui.dll sits beside it there, in the build
  # tree, and never in dist/.
  demo=$root/build/demo/$arch
  mkdir -p "$demo"
  mv "dist/$arch/demo/camtools_demo.exe" "$demo/" && rmdir "dist/$arch/demo"
  cp "dist/$arch"/bin/* "$demo/"
  [ -f "$tree/bin/libugui_double.dll" ] && cp "$tree/bin/libugui_double.dll" "$demo/libugui.dll"
done
echo "build: the release in $root/dist:"
(cd dist && ls -l ./*.zip && for arch in "${WINDOWS_ARCHS[@]}"; do
   (cd "$arch" && sha256sum -c --quiet SHA256SUMS && ls -l bin debug lib)
 done)

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
for arch in "${WINDOWS_ARCHS[@]}"; do
  demo=$root/build/demo/$arch
  out="$demo/output"
  mkdir -p "$out"
  (
    trap wine_env_down EXIT
    wine_env_up "$arch"
    # Module hooks that lay out what the demo reads (ledgerfill: its template).
    for hook in "$root"/*/tests/demo-env.sh; do
      # shellcheck disable=SC1090
      [ -f "$hook" ] && source "$hook"
    done
    echo
    echo "build: the $arch demo"
    wine "$demo/camtools_demo.exe" "Z:${out//\//\\}"
  )
  echo
  echo "build: $arch demo output in $out"
done
