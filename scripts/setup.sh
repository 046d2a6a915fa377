#!/usr/bin/env bash
# Installs what the build and the tests need, once; safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-tidy libclang-rt-14-dev googletest libgtest-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-posix
  libz-mingw-w64-dev zlib1g-dev patch
  wine wine32:i386 wine64 xvfb xauth
  fonts-dejavu-core fonts-wqy-zenhei
  poppler-utils libjpeg-turbo-progs python3
  dpkg-dev xz-utils
)

# A module may need more: one Debian package name a line in <module>/packages.txt.
root=$(cd "$(dirname "$0")/.." && pwd)
for list in "$root"/*/packages.txt; do
  [ -f "$list" ] || continue
  while read -r p _; do
    case "$p" in ''|'#'*) ;; *) packages+=("$p") ;; esac
  done < "$list"
done

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo_ dpkg --add-architecture i386
  fi
  sudo_ apt-get -o DPkg::Lock::Timeout=600 update -qq
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# A Windows build tree configured when the toolchain named the POSIX thread
# model's compiler keeps that compiler: it is configured afresh.
for tree in "$root"/build/win "$root"/build/win64; do
  if grep -qs 'CMAKE_CXX_COMPILER ".*-posix"' "$tree"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    rm -rf "$tree"
  fi
done
