#!/usr/bin/env bash
# An upgrade on a machine where the site's modules are already present at
# older versions: an ActiveX control registered from C:\Cache at 1.0.0.9
# (an Add.Code file there), and a program a setup program installed, found
# through its registry entry, at 1.0.0.9. The page's status list says
# "update" for both; the installation replaces the control with 1.0.0.10
# (a version that compares lower as text) and runs the setup program; the
# status list then says "installed". A file of the same package that is
# newer in C:\Cache than the package's own copy is kept.
source "$(dirname "$0")/lib.sh"
: "${CORVALE_TEST_SERVER:?}"
# shellcheck disable=SC1091
source "$CORVALE_TEST_SERVER/ports.env"

site_dir=$CORVALE_TEST_SERVER/www/upgrade
server="http://127.0.0.1:$CORVALE_HTTP_PORT/upgrade/"
site_guid='{7c1e9a35-2b4d-4e6f-8a1b-3c5d7e9f1a2b}'
clsid='{5C0A1E00-0000-4C0A-8000-00000000C0DE}'
cache_unix=$WINEPREFIX/drive_c/Cache
tool_unix="$WINEPREFIX/drive_c/Program Files (x86)/Upgrade Tool (Test)/tool.exe"
tool_win='C:\Program Files (x86)\Upgrade Tool (Test)\tool.exe'
tool_key='HKLM\Software\CorvaleTest\UpgradeTool'
old_control=$CORVALE_BIN/package/v1009/activex_probe.dll
new_control=$CORVALE_BIN/package/v1010/activex_probe.dll
tool_setup=$CORVALE_BIN/fixtures/idle_program.exe  # copies itself (3.1.0.0) to its second argument

reg32() { wine_run 'C:\windows\syswow64\reg.exe' "$@" >/dev/null 2>&1; }
clean_machine() {
  reg32 delete "HKCR\\CLSID\\$clsid" /f || true
  reg32 delete "HKLM\\SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\$clsid" /f || true
  reg32 delete "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\$clsid" /f || true
  reg32 delete "$tool_key" /f || true
  rm -f "$cache_unix/activex_probe.dll" "$cache_unix/upgrade_helper.dll"
  rm -rf "$(dirname "$tool_unix")" "$site_dir"
}
trap clean_machine EXIT
clean_machine
set_install_dir "$(win_path "$CORVALE_BIN")"

# The machine: the older control in C:\Cache, registered; a newer helper
# file beside it; the older program where its registry entry says.
mkdir -p "$cache_unix" "$(dirname "$tool_unix")"
cp "$old_control" "$cache_unix/activex_probe.dll"
cp "$new_control" "$cache_unix/upgrade_helper.dll"
reg32 add "HKCR\\CLSID\\$clsid\\InprocServer32" /ve /d 'C:\Cache\activex_probe.dll' /f
cp "$old_control" "$tool_unix"
reg32 add "$tool_key" /v Path /d "$tool_win" /f

# The site: the control at 1.0.0.10 with the helper at 1.0.0.9 in a
# cabinet whose INF puts both into C:\Cache, and the setup program.
mkdir -p "$site_dir/packages" "$site_dir/file/script" "$CORVALE_WORK/cab"
rm -f "$CORVALE_WORK/cab/"*
cp "$new_control" "$CORVALE_WORK/cab/activex_probe.dll"
cp "$old_control" "$CORVALE_WORK/cab/upgrade_helper.dll"
cat >"$CORVALE_WORK/cab/upgrade.inf" <<INF
[Version]
Signature="\$CHICAGO\$"
AdvancedINF=2.0

[Add.Code]
activex_probe.dll=activex_probe.dll
upgrade_helper.dll=upgrade_helper.dll

[activex_probe.dll]
file-win32-x86=thiscab
clsid=$clsid
FileVersion=1,0,0,10
RegisterServer=yes

[upgrade_helper.dll]
file-win32-x86=thiscab
FileVersion=1,0,0,9
INF
(cd "$CORVALE_WORK/cab" && gcab -c -z -n "$site_dir/packages/upgrade.cab" upgrade.inf activex_probe.dll upgrade_helper.dll)
cp "$tool_setup" "$site_dir/packages/tool_setup.exe"
cab_hash=$(sha256sum "$site_dir/packages/upgrade.cab" | cut -c1-64)
exe_hash=$(sha256sum "$site_dir/packages/tool_setup.exe" | cut -c1-64)
cat >"$CORVALE_WORK/setupinfo.xml" <<XML
<?xml version="1.0" encoding="euc-kr"?>
<SetupInfo>
  <Module id="up-control" name="UpgradeControl" version="1.0.0.10" must="Y"
          clsid="$clsid" cab="packages/upgrade.cab" cab2="" hash="$cab_hash" option="" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-]" bit="32;64" language=""/>
  </Module>
  <Module id="up-tool" name="UpgradeTool" version="3.1.0.0" must="N"
          clsid="APPLICATION2:HKLM;Software\\CorvaleTest\\UpgradeTool;Path;;RCN" cab="packages/tool_setup.exe" cab2=""
          hash="$exe_hash" option="0 &quot;$tool_win&quot;" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-]" bit="32;64" language=""/>
  </Module>
</SetupInfo>
XML
wine_run "$CORVALE_BIN/corvale-seal.exe" --guid "$site_guid" "$(win_path "$CORVALE_WORK/setupinfo.xml")" \
  --output "$(win_path "$site_dir/file/script/upgrade_setupinfo.xml.enc")" >/dev/null
domain_hash=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --domainhash "$server" | tr -d '\r\n')

properties='call {"tabid":"tab1","exfunc":{"fname":"SetProperty","args":[
{"name":"SKELLANURL","value":"'$server'"},{"name":"DOMAINHASH","value":"'$domain_hash'"},
{"name":"SKELLANADMINURL","value":"http://127.0.0.1:'$CORVALE_HTTP_PORT'/"},{"name":"LOGPATH","value":"ok/setuplog"},
{"name":"SITEID","value":"upgrade"},{"name":"SITEGUID","value":"'$site_guid'"},
{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36"},
{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"UITYPE","value":"1"}]}}'
properties=$(printf '%s' "$properties" | tr -d '\n')
session() {  # CALL: the reply line of CALL after the properties
  printf '%s\n%s\n' "$properties" "$1" | host_session | tail -1
}
list_call='call {"tabid":"tab1","exfunc":{"fname":"GetAppsStatusList","args":[]}}'
# "name|installed version|status" of each module of a status list.
summary() {
  grep -o '"name":"[^"]*"\|"status":{"version":"[^"]*"\|"status":"[a-z. ]*"' |
    sed 's/"name":"\(.*\)"/\1/; s/"status":{"version":"\(.*\)"/\1/; s/"status":"\(.*\)"/\1/' | paste -d'|' - - -
}

# 1. The page sees both modules as outdated.
expect_same "status list before" 'UpgradeControl|1,0,0,9|update
UpgradeTool|1,0,0,9|update' "$(session "$list_call" | tr -d '\n ' | summary)"

# 2. The installation, played by a user who presses Install.
ready=$CORVALE_WORK/manager.ready
go=$CORVALE_WORK/manager.go
boxes=$CORVALE_WORK/manager-boxes.txt
rm -f "$ready" "$go" "$boxes"
touch "$go"
wine_run "$CORVALE_BIN/sample/press_install.exe" "$(win_path "$ready")" "$(win_path "$go")" "$(win_path "$boxes")" &
driver=$!
install_reply=$(session 'call {"tabid":"tab1","exfunc":{"fname":"ProcInstallApps","args":[]}}')
driver_result=0
wait "$driver" || driver_result=$?
expect_same "the manager was played to its end" 0 "$driver_result"
expect_same "install call" '{"reply":{"status":"0", "reply":"0"}}' "$install_reply"
expect_same "the manager's boxes" 'CorvaleAdm: Setup completed.' "$(tr -d '\r' <"$boxes" 2>/dev/null)"
log=$(grep ' /ok/setuplog' "$CORVALE_TEST_SERVER/access.log" | grep 'cwURL=upgrade&' || true)
for module in 'UpgradeControl&moduleVer=1%2E0%2E0%2E10' 'UpgradeTool&moduleVer=3%2E1%2E0%2E0'; do
  if printf '%s\n' "$log" | grep -qF "moduleName=$module&resultCode=0000"; then
    echo "ok: setup log of ${module%%&*}"
  else
    echo "FAILED: no successful setup log of ${module%%&*}"
    printf '%s\n' "$log"
    failures=$((failures + 1))
  fi
done

# 3. What is on the machine now: the new control in C:\Cache, the newer
# helper kept, the program the setup program installed.
same_file() {  # NAME EXPECTED ACTUAL
  if cmp -s "$2" "$3"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
same_file "control replaced by 1.0.0.10" "$new_control" "$cache_unix/activex_probe.dll"
same_file "newer helper kept (1.0.0.10 over the package's 1.0.0.9)" "$new_control" "$cache_unix/upgrade_helper.dll"
same_file "program installed by the setup program" "$tool_setup" "$tool_unix"

# 4. The page sees both modules installed.
expect_same "status list after" 'UpgradeControl|1,0,0,10|installed
UpgradeTool|3,1,0,0|installed' "$(session "$list_call" | tr -d '\n ' | summary)"
finish
