#!/usr/bin/env bash
# A page's whole road on a Korean system: Wine with a Korean locale (ANSI
# code page 949, Korean UI), Corvale installed in a folder with a Korean
# name below "Program Files (x86)", a setup info in euc-kr with Korean
# module names. Checked: the status list's bytes as the page receives them
# (code page 949), the install manager's boxes in Korean, the setup logs the
# log server receives, and the status list after the installation.
source "$(dirname "$0")/lib.sh"
: "${CORVALE_TEST_SERVER:?}" "${CORVALE_KOREAN_LOCALES:?}"
# shellcheck disable=SC1091
source "$CORVALE_TEST_SERVER/ports.env"

# Every Windows program of this test runs on the Korean system; Wine takes
# the system's locale (and so its code page) from the Unix locale, and
# needs the locale's data to name files in it.
export LOCPATH=$CORVALE_KOREAN_LOCALES LC_ALL=ko_KR.UTF-8


install_unix="$WINEPREFIX/drive_c/Program Files (x86)/토바렐 보안 (시험)/Corvale"
install_win='C:\Program Files (x86)\토바렐 보안 (시험)\Corvale'
site_dir=$CORVALE_TEST_SERVER/www/korean
server="http://127.0.0.1:$CORVALE_HTTP_PORT/korean/"
site_guid='{3e5a7c90-1b2d-4f6e-8a0c-2d4f6b8e0a1c}'
control_clsid='{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}'
tool_key='HKLM\Software\Example\SampleTool'

reg32() { wine_run 'C:\windows\syswow64\reg.exe' "$@" >/dev/null 2>&1 || true; }
# What the installation leaves on the machine goes again, before and after.
clean_machine() {
  reg32 delete "HKCR\\CLSID\\$control_clsid" /f
  reg32 delete "HKLM\\SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\$control_clsid" /f
  reg32 delete "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\$control_clsid" /f
  reg32 delete "$tool_key" /f
  rm -f "$WINEPREFIX/drive_c/windows/Downloaded Program Files/sample_control.ocx"
  rm -rf "$WINEPREFIX/drive_c/Program Files (x86)/Example/SampleTool"
  rm -rf "$install_unix" "$site_dir"
}
restore() {
  clean_machine
  set_install_dir "$(win_path "$CORVALE_BIN")"
}
trap restore EXIT
clean_machine

# The product in its Korean-named folder.
mkdir -p "$install_unix"
for file in PontaraClient.dll Corvale.dll CorvaleAdm.exe; do cp "$CORVALE_BIN/$file" "$install_unix/"; done
set_install_dir "$install_win"

# The site: an ActiveX control in a cabinet and a setup program, listed in a
# setup info written in euc-kr and sealed with the operator's tool.
mkdir -p "$site_dir/packages" "$site_dir/file/script"
(cd "$CORVALE_BIN/sample" && gcab -c -z -n "$site_dir/packages/sample_control.cab" sample_control.ocx)
cp "$CORVALE_BIN/sample/sample_tool_setup.exe" "$site_dir/packages/"
cab_hash=$(sha256sum "$site_dir/packages/sample_control.cab" | cut -c1-64)
exe_hash=$(sha256sum "$site_dir/packages/sample_tool_setup.exe" | cut -c1-64)
iconv -f UTF-8 -t CP949 >"$CORVALE_WORK/setupinfo.xml" <<XML
<?xml version="1.0" encoding="euc-kr"?>
<SetupInfo>
  <Module id="ko-control" name="보안 입력 컨트롤" version="1.0.0.1" must="Y"
          clsid="$control_clsid" cab="packages/sample_control.cab" cab2=""
          hash="$cab_hash" option="" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-]" bit="32;64" language=""/>
  </Module>
  <Module id="ko-tool" name="전자서명 도구" version="2.1.0.0" must="N"
          clsid="APPLICATION2:HKLM;Software\\Example\\SampleTool;Path;;RCN" cab="packages/sample_tool_setup.exe" cab2=""
          hash="$exe_hash" option="/S" helpurl="">
    <Condition type="os" version="windows[xp-]" bit="32;64"/>
    <Condition type="browser" version="chrome[60-]" bit="32;64" language=""/>
  </Module>
</SetupInfo>
XML
wine_run "$CORVALE_BIN/corvale-seal.exe" --guid "$site_guid" "$(win_path "$CORVALE_WORK/setupinfo.xml")" \
  --output "$(win_path "$site_dir/file/script/korean_setupinfo.xml.enc")" >/dev/null
domain_hash=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --domainhash "$server" | tr -d '\r\n')

properties='call {"tabid":"tab1","exfunc":{"fname":"SetProperty","args":[
{"name":"SKELLANURL","value":"'$server'"},{"name":"DOMAINHASH","value":"'$domain_hash'"},
{"name":"SKELLANADMINURL","value":"http://127.0.0.1:'$CORVALE_HTTP_PORT'/"},{"name":"LOGPATH","value":"ok/setuplog"},
{"name":"SITEID","value":"korean"},{"name":"SITEGUID","value":"'$site_guid'"},
{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36"},
{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"UITYPE","value":"1"}]}}'
properties=$(printf '%s' "$properties" | tr -d '\n')
session() {  # CALL: the reply line of CALL after the properties, as the page gets it
  printf '%s\n%s\n' "$properties" "$1" |
    wine_run "$CORVALE_BIN/pontara-host.exe" --plugin "$install_win\\PontaraClient.dll" 2>"$CORVALE_WORK/host.stderr" |
    tail -1
}
list_call='call {"tabid":"tab1","exfunc":{"fname":"GetAppsStatusList","args":[]}}'

# "name: status" of each module of a status list, converted from code page
# 949 for reading; the reply's own bytes are checked separately.
summary() {
  iconv -f CP949 -t UTF-8 | grep -o '"name":"[^"]*"\|"status":"[a-z. ]*"' |
    sed 's/"name":"\(.*\)"/\1/; s/"status":"\(.*\)"/\1/' | paste -d'|' - -
}

# 1. The status list: Korean names arrive as the bytes of code page 949.
before=$(session "$list_call")
printf '%s\n' "$before" >"$CORVALE_WORK/status-before.txt"
expect_same "status list before, read as code page 949" '보안 입력 컨트롤|not installed
전자서명 도구|not installed' "$(printf '%s' "$before" | summary)"
for name in '보안 입력 컨트롤' '전자서명 도구'; do
  bytes=$(printf '"name":"%s"' "$name" | iconv -f UTF-8 -t CP949 | od -An -tx1 | tr -d ' \n')
  if od -An -tx1 <"$CORVALE_WORK/status-before.txt" | tr -d ' \n' | grep -q "$bytes"; then
    echo "ok: $name in code page 949 bytes"
  else
    echo "FAILED: $name is not in the reply as code page 949 bytes"
    failures=$((failures + 1))
  fi
done
if printf '%s' "$before" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
  echo "FAILED: the reply reads as UTF-8; the page of a Korean system gets code page 949"
  failures=$((failures + 1))
fi

# 2. The installation: the manager opens in its Korean folder, a user
# presses Install and answers its boxes.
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
expect_same "the manager's boxes, in Korean" 'CorvaleAdm: 설치가 완료되었습니다.' "$(tr -d '\r' <"$boxes" 2>/dev/null)"

# 3. The setup logs: the module names as the server receives them,
# percent-encoded bytes of code page 949.
encoded() { printf '%s' "$1" | iconv -f UTF-8 -t CP949 | od -An -tx1 | tr -d '\n' | sed 's/ /%/g' | tr 'a-f' 'A-F'; }
log=$(grep ' /ok/setuplog' "$CORVALE_TEST_SERVER/access.log" | grep 'cwURL=korean' || true)
for name in '보안 입력 컨트롤' '전자서명 도구'; do
  expected="moduleName=$(encoded "$name")&"
  if printf '%s' "$log" | grep -qF "$expected"; then
    echo "ok: setup log of $name"
  else
    echo "FAILED: no setup log with $expected"
    printf '%s\n' "$log"
    failures=$((failures + 1))
  fi
done
expect_same "setup logs report success" "2" "$(printf '%s\n' "$log" | grep -c 'resultCode=0000' || true)"

# 4. The status list again: both modules are installed.
expect_same "status list after" '보안 입력 컨트롤|installed
전자서명 도구|installed' "$(session "$list_call" | summary)"
finish
