#!/usr/bin/env bash
# The main job: a page's whole road on a sample site served from 127.0.0.1.
#
#  1. sets up what is missing and builds the Windows deliverables;
#  2. installs Corvale with its installer into a Wine prefix of its own, in
#     a folder below "Program Files (x86)" whose name has blanks,
#     parentheses and a character outside ASCII, as users' folders may;
#  3. publishes a sample site on nginx: a sealed setup info, an ActiveX
#     control in a CAB and a setup program, and a log sink;
#  4. runs a page session through the stand-in host: the status list;
#  5. launches the installation: the install manager opens, Install is
#     pressed, a screenshot is saved;
#  6. prints the status list again and the setup logs the server received;
#  7. uninstalls the product.
# Every server it starts is stopped when it ends, also on failure or Ctrl-C.
# With DISPLAY set the install manager appears there; otherwise on an Xvfb
# display of its own.
set -euo pipefail
# Wine names files in the Unix locale's character set: a UTF-8 one, so that
# the install folder's name can be written.
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

work=$root/build/sample
prefix=$work/wineprefix
site=$work/site
bin=$root/build/win/bin
shot=$work/install-manager.png
site_guid='{6b29fc40-ca47-1067-b31d-00dd010662da}'
site_id=sample

step() { printf '\n== %s\n' "$*"; }
note() { printf '   %s\n' "$*"; }
run() { "$root/scripts/wine-run.sh" "$prefix" "$@"; }
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

xvfb_pid=
cleanup() {
  set +e
  bash "$root/scripts/test-server.sh" stop "$site" >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "Setting up and building"
bash scripts/setup.sh >/dev/null
mkdir -p build
build_log=$root/build/sample-build.log
if ! { cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw32.cmake \
         -DCMAKE_BUILD_TYPE=Release || cmake -S . -B build/win; } >"$build_log" 2>&1 ||
   ! cmake --build build/win -j"$(nproc)" >>"$build_log" 2>&1; then
  tail -30 "$build_log"
  echo "build failed: see $build_log" >&2
  exit 1
fi
note "deliverables, installer and sample packages in $bin"

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  sleep 1
  note "no display: using Xvfb $DISPLAY"
fi

step "Installing Corvale with CorvaleSetup.exe /S"
rm -rf "$work"
mkdir -p "$work"
install_dir="C:\\Program Files (x86)\\Tovarel · Corvale (Sample)"
install_unix="$prefix/drive_c/Program Files (x86)/Tovarel · Corvale (Sample)"
# The installer takes its folder unquoted, blanks and all, as the last
# switch: the command line is handed over as it is through cmd.
run cmd /c "$(winpath "$bin/CorvaleSetup.exe") /S /D=$install_dir"
[ -f "$install_unix/CorvaleAdm.exe" ] || { echo "installation into $install_dir failed" >&2; exit 1; }
note "installed into $install_dir (Wine prefix $prefix)"

step "Publishing the sample site on nginx (127.0.0.1)"
mkdir -p "$site/www/packages" "$site/www/file/script"
bash scripts/test-server.sh start "$site" >/dev/null
# shellcheck disable=SC1091
source "$site/ports.env"
server="http://127.0.0.1:$CORVALE_HTTP_PORT/"
gcab -c -z -n "$site/www/packages/sample_control.cab" -C "$bin/sample" sample_control.ocx 2>/dev/null ||
  (cd "$bin/sample" && gcab -c -z -n "$site/www/packages/sample_control.cab" sample_control.ocx)
cp "$bin/sample/sample_tool_setup.exe" "$site/www/packages/"
cab_hash=$(sha256sum "$site/www/packages/sample_control.cab" | cut -c1-64)
exe_hash=$(sha256sum "$site/www/packages/sample_tool_setup.exe" | cut -c1-64)
cat >"$work/setupinfo.xml" <<XML
<?xml version="1.0" encoding="euc-kr"?>
<SetupInfo>
  <Module id="sample-activex" name="Sample Control" version="1.0.0.1" must="Y"
          clsid="{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}" cab="packages/sample_control.cab" cab2=""
          hash="$cab_hash" option="" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-];ie[8-];edge[79-]" bit="32;64" language=""/>
  </Module>
  <Module id="sample-tool" name="Sample Tool" version="2.1.0.0" must="N"
          clsid="APPLICATION2:HKLM;Software\\Example\\SampleTool;Path;;RCN" cab="packages/sample_tool_setup.exe" cab2=""
          hash="$exe_hash" option="/S" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-];ie[8-];edge[79-]" bit="32;64" language=""/>
  </Module>
</SetupInfo>
XML
run "$bin/corvale-seal.exe" --guid "$site_guid" "$(winpath "$work/setupinfo.xml")" \
  --output "$(winpath "$site/www/file/script/${site_id}_setupinfo.xml.enc")"
domain_hash=$(run "$bin/corvale-seal.exe" --domainhash "$server" | tr -d '\r\n')
note "module server $server, setup info sealed for SITEGUID $site_guid"
note "packages: sample_control.cab (sha256 ${cab_hash:0:16}...), sample_tool_setup.exe (sha256 ${exe_hash:0:16}...)"

properties='call {"tabid":"tab1","exfunc":{"fname":"SetProperty","args":[
{"name":"SKELLANURL","value":"'$server'"},{"name":"DOMAINHASH","value":"'$domain_hash'"},
{"name":"SKELLANADMINURL","value":"'$server'"},{"name":"LOGPATH","value":"ok/setuplog"},
{"name":"SITEID","value":"'$site_id'"},{"name":"SITEGUID","value":"'$site_guid'"},
{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36"},
{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"UITYPE","value":"1"}]}}'
properties=$(printf '%s' "$properties" | tr -d '\n')

# Prints "name: status" for each module of a status-list reply.
summarize() {
  sed -n 's/.*"reply":{\(.*\)}}$/\1/p' | grep -o '"name":"[^"]*"\|"status":"[a-z. ]*"' |
    sed 's/"name":"\(.*\)"/\1/; s/"status":"\(.*\)"/\1/' | paste -d'|' - - | sed 's/|/: /; s/^/   /'
}

host_session() { run "$bin/pontara-host.exe" --plugin "$install_dir\\PontaraClient.dll"; }
list_call='call {"tabid":"tab1","exfunc":{"fname":"GetAppsStatusList","args":[]}}'

step "Page session: the status list"
printf '%s\n%s\n' "$properties" "$list_call" | host_session | tail -1 | summarize

step "Page session: installing (the install manager opens; Install is pressed)"
ready=$work/manager.ready
go=$work/manager.go
boxes=$work/manager-boxes.txt
run "$bin/sample/press_install.exe" "$(winpath "$ready")" "$(winpath "$go")" "$(winpath "$boxes")" &
driver=$!
(
  for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
  if [ -e "$ready" ]; then
    import -window root "$shot" 2>/dev/null || xwd -root -silent | convert xwd:- "$shot"
  fi
  touch "$go"
) &
shooter=$!
printf '%s\n%s\n' "$properties" 'call {"tabid":"tab1","exfunc":{"fname":"ProcInstallApps","args":[]}}' |
  host_session >"$work/install-session.txt" &
page=$!
wait "$shooter" || true
if ! wait "$driver"; then
  note "the install manager did not finish as expected; closing it"
  run taskkill /IM CorvaleAdm.exe /F >/dev/null 2>&1 || true
fi
wait "$page" || true
note "ProcInstallApps answered: $(tail -1 "$work/install-session.txt")"
[ -s "$boxes" ] && sed 's/^/   install manager said: /' "$boxes"
[ -f "$shot" ] && note "screenshot of the install manager: $shot"

step "Page session: the status list again"
printf '%s\n%s\n' "$properties" "$list_call" | host_session | tail -1 | summarize

step "Setup logs received by the log server"
grep ' /ok/setuplog' "$site/access.log" | awk '{print $3}' |
  sed 's/.*moduleName=\([^&]*\).*resultCode=\([0-9]*\).*/   module \1: result \2/' |
  while IFS= read -r line; do printf '%b\n' "${line//%/\\x}"; done || note "none"

step "Uninstalling Corvale (UnInstallCorvale.exe /s)"
# The bridge framework's own uninstaller for our component is outside the
# product; a stand-in plays it here.
bridge_dir="$install_unix/bridge/Pontara/corvale"
mkdir -p "$bridge_dir"
cp "$bin/fake_bridge_uninstaller.exe" "$bridge_dir/UnInstallPontara.exe"
CORVALE_FAKE_BRIDGE_RECORD=$(winpath "$work/bridge-uninstall.txt") run "$install_dir\\UnInstallCorvale.exe" /s
left=$(ls "$install_unix" 2>/dev/null | tr '\n' ' ')
note "left in the install folder: ${left:-nothing}"
reply=$(printf '%s\n' 'call {"tabid":"tab1","exfunc":{"fname":"CheckStatus","args":[]}}' | host_session 2>/dev/null || true)
note "the bridge now answers: ${reply:-nothing (plug-in gone)}"

step "Done"
