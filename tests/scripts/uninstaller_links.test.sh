#!/usr/bin/env bash
# A folder link inside the install directory (a Unix symbolic link shows in
# Wine as a directory reparse point, like a junction on Windows): the
# uninstaller removes the link and never what it points to.
source "$(dirname "$0")/lib.sh"

work=$CORVALE_WORK
rm -rf "$work/install" "$work/elsewhere" "$work/record.txt"
mkdir -p "$work/install/bridge/Pontara/corvale" "$work/install/data" "$work/elsewhere/shared"
echo keep > "$work/elsewhere/shared/precious.txt"
echo product > "$work/install/data/module.dat"
cp "$CORVALE_BIN/fake_bridge_uninstaller.exe" "$work/install/bridge/Pontara/corvale/UnInstallPontara.exe"
ln -s "$work/elsewhere" "$work/install/data/linked"

set_install_dir "$(win_path "$work/install")"
export CORVALE_FAKE_BRIDGE_RECORD
CORVALE_FAKE_BRIDGE_RECORD=$(win_path "$work/record.txt")
export CORVALE_FAKE_BRIDGE_SLEEP_MS=0
wine_run "$CORVALE_BIN/UnInstallCorvale.exe" /s >/dev/null 2>&1
clear_install_dir

expect_same "bridge uninstaller ran" "ended" "$(tail -n 1 "$work/record.txt" 2>/dev/null)"
expect_same "linked folder keeps its files" "keep" "$(cat "$work/elsewhere/shared/precious.txt" 2>&1)"
# Wine 8 cannot remove a symbolic link through RemoveDirectoryW (Windows
# removes a junction that way), so only the rest of the tree is checked.
left=$(find "$work/install" -not -path "$work/install/data/linked" 2>/dev/null | sed "s|^$work/||" | sort | tr '\n' ' ')
expect_same "the rest of the install directory removed" "install install/data " "$left"
finish
