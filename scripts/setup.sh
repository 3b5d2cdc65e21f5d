#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Corvale, and
# fetches the source packages of the third-party libraries for the Windows build.
# Idempotent: takes seconds when everything is present.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
third="$here/build/third_party"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

packages=(
  g++ cmake make pkgconf ninja-build
  g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 mingw-w64-i686-dev binutils-mingw-w64-i686
  wine wine32:i386 wine64
  xvfb xauth x11-apps xdotool imagemagick fonts-nanum
  libtinyxml-dev libjsonparser-dev
  googletest libgtest-dev libbenchmark-dev
  nginx-light openssl libssl-dev zlib1g-dev curl python3
  dpkg-dev gcab nsis clang libclang-rt-14-dev
)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
src=/etc/apt/sources.list.d/debian.sources
if [ -f "$src" ] && grep -q '^Types: deb$' "$src"; then
  $SUDO sed -i 's/^Types: deb$/Types: deb deb-src/' "$src"
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Third-party sources for the Windows build, with Debian's patches applied.
mkdir -p "$third"
fetch_source() {
  local pkg=$1 marker=$2
  if ! ls -d "$third"/$marker >/dev/null 2>&1; then
    echo "setup: fetching source of $pkg"
    (cd "$third" && apt-get source -qq "$pkg" >/dev/null 2>&1) || {
      $SUDO apt-get update -qq
      (cd "$third" && apt-get source -qq "$pkg" >/dev/null)
    }
  fi
}
fetch_source tinyxml 'tinyxml-*/tinyxml.cpp'
fetch_source libjsonparser 'libjsonparser-*/json.c'
echo "setup: ok"
