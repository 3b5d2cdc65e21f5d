#!/usr/bin/env bash
# test-install-folder.sh PREFIX BIN FOLDER
# Puts the built programs (BIN, with the tests, fixtures and packages beside
# them) into FOLDER inside the Wine prefix PREFIX, where the Windows tests
# run them: a folder below "Program Files (x86)", as on users' machines,
# whose name has blanks, parentheses and a character outside ASCII. What an
# earlier run left there is replaced.
set -euo pipefail
prefix=$1
bin=$2
folder=$3
case "$folder" in
  "$prefix"/drive_c/*) ;;
  *) echo "test-install-folder.sh: $folder is not inside $prefix/drive_c" >&2; exit 2 ;;
esac
# Boots the prefix when it is new, so that its drive C exists. The screen's
# DPI goes back to Wine's default: the high-DPI test sets it for its own run
# only, but a run cut short would leave it for every later one.
"$(dirname "$0")/wine-run.sh" "$prefix" reg.exe delete 'HKCU\Control Panel\Desktop' /v LogPixels /f \
  >/dev/null 2>&1 || true
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
cp -a "$bin" "$folder"
