#!/usr/bin/env bash
# Builds the release twice, from two clones at different places, and fails
# unless every file of the two releases (archives, binaries, debug files,
# import libraries) is the same byte for byte.
#   check_reproducible.sh SOURCE_TREE "MODULES"
# MODULES: the module directories to build ("" for all of them); the test
# builds a few, a release manager all. The clones hold the working tree's
# tracked files as they are now (`git stash create`), so uncommitted changes
# are checked too; the two builds share the source tree's .cache/.
set -euo pipefail
source_tree=$(cd "${1:?source tree}" && pwd)
modules=${2-}
work=$(mktemp -d /tmp/camtools-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

snapshot=$(git -C "$source_tree" stash create)
snapshot=${snapshot:-$(git -C "$source_tree" rev-parse HEAD)}
build_release() {
  local clone=$1
  git clone -q --shared --no-checkout "$source_tree" "$clone"
  git -C "$clone" checkout -q "$snapshot"
  ln -s "$source_tree/.cache" "$clone/.cache"
  cmake -S "$clone" -B "$clone/build/win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$clone/cmake/mingw-i686.cmake" -DMODULES="${modules// /;}" >"$work/configure.log"
  cmake --build "$clone/build/win" --target release -j 2 >"$work/build.log" ||
    { tail -30 "$work/build.log"; exit 1; }
}
build_release "$work/a/camtools"
build_release "$work/second/clone/of/camtools"

status=0
cd "$work/a/camtools/build/win/release"
files=$(find camtools-*.zip camtools-*/ -type f | sort)
for file in $files; do
  other="$work/second/clone/of/camtools/build/win/release/$file"
  if ! cmp -s "$file" "$other"; then
    echo "FAIL: $file differs between the two builds"
    status=1
  fi
done
echo "$(echo "$files" | wc -w) files of the release compared, commit $snapshot"
# A build path left in a shipped file would differ between the clones; say where.
# shellcheck disable=SC2086
if grep -l -a "$work" $files; then
  echo "FAIL: the files above hold the build's path"
  status=1
fi
exit $status
