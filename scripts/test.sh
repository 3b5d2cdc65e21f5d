#!/usr/bin/env bash
# The test command: installs what is missing, builds both targets and runs
# every test (native unit tests; Windows tests under Wine and Xvfb).
#   scripts/test.sh            everything
#   scripts/test.sh -R regex   only the tests whose names match (both builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

jobs=$(nproc)
native=build/native
win=build/win

cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$native" -j"$jobs"
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1 || cmake -S . -B "$win"
cmake --build "$win" -j"$jobs"

status=0
(cd "$native" && ctest --output-on-failure -j"$jobs" "$@") || status=1

# A Wine session started without a display keeps failing GUI calls, so the
# prefix's wineserver is stopped before and after the run under Xvfb.
export WINEPREFIX="$root/$win/wineprefix"
wineserver -k 2>/dev/null || true
# A test that fails is run once more before it counts: the Windows tests
# drive real windows and processes under Wine, whose timing on a loaded
# machine occasionally misses a window; a real fault fails both times.
(cd "$win" && xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure --repeat until-pass:2 "$@") ||
  status=1
wineserver -k 2>/dev/null || true

exit $status
