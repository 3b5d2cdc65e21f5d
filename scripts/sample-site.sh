#!/usr/bin/env bash
# The main job: a page's road on a sample site. Sets up what is missing,
# builds the Windows deliverables, installs them into a Wine prefix of its
# own and runs a page session through the stand-in host, printing each call
# and its reply.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh >/dev/null
win=build/win
cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1 || cmake -S . -B "$win"
cmake --build "$win" -j"$(nproc)" --target Corvale PontaraClient pontara-host >/dev/null

prefix=$root/build/sample/wineprefix
install_dir=$root/build/sample/install
mkdir -p "$install_dir"
cp "$win/bin/Corvale.dll" "$win/bin/PontaraClient.dll" "$win/bin/pontara-host.exe" "$install_dir/"

run() { "$root/scripts/wine-run.sh" "$prefix" "$@"; }
step() { printf '\n== %s\n' "$*"; }

cleanup() { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
trap cleanup EXIT INT TERM

step "Installing Corvale into $install_dir (Wine prefix $prefix)"
run 'C:\windows\syswow64\reg.exe' add 'HKLM\Software\Tovarel\Corvale\corvale\Install' /ve \
  /d "Z:$(printf '%s' "$install_dir" | tr '/' '\\')" /f >/dev/null 2>&1
echo "install directory registered"

step "Page session through the bridge"
session=$(cat <<'SESSION'
call {"tabid":"tab1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":"sample"},{"name":"SITEGUID","value":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"},{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"},{"name":"BROWSERPLATFORM","value":"Win32"}]}}
call {"tabid":"tab1","exfunc":{"fname":"GetSerial","args":[]}}
call {"tabid":"tab1","exfunc":{"fname":"NoSuchFunction","args":[]}}
call {"tabid":"tab1","exfunc":{"fname":"__tab_status__","args":["close"]}}
SESSION
)
replies=$(printf '%s\n' "$session" | run "$install_dir/pontara-host.exe" 2>&1)
paste -d '\n' <(printf '%s\n' "$session" | sed 's/^call /page  -> /') <(printf '%s\n' "$replies" | sed 's/^/reply <- /')
step "Done"
