#!/usr/bin/env bash
# Install calls from a page through the stand-in host and the bridge plug-in:
# the parameter string as a stand-in manager receives it, and the real
# CorvaleAdm.exe answering the library, message boxes included.
source "$(dirname "$0")/lib.sh"

install="$CORVALE_WORK/install"
rm -rf "$install"
mkdir -p "$install"
cp "$CORVALE_BIN/Corvale.dll" "$install/"
cp "$CORVALE_BIN/manager_stand_in.exe" "$install/CorvaleAdm.exe"
echo 'result 0' >"$install/stand_in.txt"
set_install_dir "$(win_path "$install")"

# Page properties of every kind; the library fills in its own version.
actual=$(host_session <<'SESSION'
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":"site01"},{"name":"SKELLANURL","value":"http://127.0.0.1/m/"},{"name":"DOMAINHASH","value":"h+/="}]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0 (X)"},{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"SITEGUID","value":"{g}"}]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"UITYPE","value":"0"},{"name":"COMPLETEALERT","value":"1"},{"name":"LOCAL_SERIAL","value":"0123abcd-4567ef01"}]}}
call {"tabid":"t1","exfunc":{"fname":"ProcInstallApps","args":["a",1,"b"]}}
SESSION
)
expect_same "install call through the bridge" '{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}' "$actual"
sent=$(sed -E 's/&rrn=[1-9][0-9]*$/\&rrn=N/' "$install/command_line.txt")
expect_same "parameter string as the manager receives it" \
  'su=site01&cu=http%3A%2F%2F127%2E0%2E0%2E1%2Fm%2F&au=&bv=Mozilla%2F5%2E0%20%28X%29&bb=Win32&ui=1&nu=&li=&si=&tiu=&gu=%7Bg%7D&clp=&csp=&cpp=&dm=0&md=1&idmi=a%2Cb&hoha=h%2B%2F%3D&sn=0123abcd%2D4567ef01&ocxv=1%2E0%2E0%2E402&stch=&cat=1&ias=A&rrn=N' \
  "$sent"

# The real manager. Complete parameters with UI type 4: it shows nothing,
# answers 1002, and the page gets 0.
set_install_dir "$(win_path "$CORVALE_BIN")"
actual=$(host_session <<'SESSION'
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":"site01"},{"name":"SKELLANURL","value":"http://127.0.0.1/m/"},{"name":"SITEGUID","value":"{g}"}]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"BROWSERUSERAGENT","value":"Mozilla/5.0"},{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"UITYPE","value":"4"}]}}
call {"tabid":"t1","exfunc":{"fname":"ProcInstallMustApps","args":[]}}
SESSION
)
expect_same "manager that shows nothing" '{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}' "$actual"

# A manager whose dialog cannot be created (no X display for its process,
# so Wine has no window driver for it) has installed nothing: it answers
# -10, which the library reports as a cancelled run, not 0. The session's
# own processes were started above with the real display.
result_key='HKCU\Software\Tovarel\Corvale\corvale\Corvale81'
wine_run 'C:\windows\syswow64\reg.exe' delete "$result_key" /f >/dev/null 2>&1 || true
DISPLAY=:9999 timeout 60 "$CORVALE_WINE_RUN" "$WINEPREFIX" "$CORVALE_BIN/CorvaleAdm.exe" \
  'su=s&cu=http%3A%2F%2F127.0.0.1%3A9%2F&bv=ua&bb=Win32&gu=g&ocxv=1.0&rrn=81&md=1&ui=1' >/dev/null 2>&1 || true
written=$(wine_run 'C:\windows\syswow64\reg.exe' query "$result_key" /ve 2>/dev/null | sed -n 's/.*REG_SZ *//p' | tr -d '\r')
expect_same "dialog that cannot be created" "-10" "$written"
wine_run 'C:\windows\syswow64\reg.exe' delete "$result_key" /f >/dev/null 2>&1 || true

# A page that set nothing: the manager shows its two messages and answers
# -2 under the number it could not read; the library then cancels with 12.
wine_run "$CORVALE_BIN/box_answerer.exe" 3 90 CorvaleAdm Corvale >"$CORVALE_WORK/boxes.txt" 2>/dev/null &
answerer=$!
actual=$(echo 'call {"tabid":"t1","exfunc":{"fname":"ProcInstallApps","args":["x"]}}' | host_session)
set +e
wait "$answerer"
answered=$?
set -e
expect_same "incomplete parameters" '{"reply":{"status":"0", "reply":"12"}}' "$actual"
expect_same "all three boxes answered" 0 "$answered"
expect_same "boxes of manager and library" \
  'CorvaleAdm: [Skellan] UnKnow param\nsu=&cu=&au=&bv=&bb=&ui=1&nu=&li=&si=&tiu=&gu=&clp=&csp=&cpp=&dm=0&md=1&idmi=x&hoha=&sn=&ocxv=1%2E0%2E0%2E402&stch=&cat=&ias=A&rrn=N
CorvaleAdm: Parameter Error!
Corvale: CorvaleAdm의 실행이 취소되었습니다.[-2]' \
  "$(sed -E 's/&rrn=[0-9]+/\&rrn=N/; s/\r$//' "$CORVALE_WORK/boxes.txt")"

# The manager's texts by UI language (Wine takes it from LANG): the string
# table of the language, or the site's text between the tags of the
# language ("<2223>" on Korean systems, "<2223eng>" on all others). Site
# texts arrive in the ANSI code page, 949 on Korean systems.
manager_second_box() {  # LANG PARAMETERS
  wine_run "$CORVALE_BIN/box_answerer.exe" 2 60 CorvaleAdm >"$CORVALE_WORK/manager_boxes.txt" 2>/dev/null &
  local answerer=$!
  LANG=$1 LC_ALL=$1 wine_run "$CORVALE_BIN/CorvaleAdm.exe" "$2" >/dev/null 2>&1 || true
  wait "$answerer" || true
  sed -n '2p' "$CORVALE_WORK/manager_boxes.txt" | sed 's/\r$//'
}
both_tags='cuim=%3C2223%3E%BB%E7%C0%CC%C6%AE%3C%2F2223%3E%3C2223eng%3ESite%20text%3C%2F2223eng%3E'
expect_same "Korean table" 'CorvaleAdm: 파라미터 오류!' "$(manager_second_box ko_KR.UTF-8 'su=x')"
expect_same "English table" 'CorvaleAdm: Parameter Error!' "$(manager_second_box en_US.UTF-8 'su=x')"
expect_same "English site text" 'CorvaleAdm: Site text' "$(manager_second_box en_US.UTF-8 "su=x&$both_tags")"
expect_same "Korean site text" 'CorvaleAdm: 사이트' "$(manager_second_box ko_KR.UTF-8 "su=x&$both_tags")"
expect_same "Korean without its tag" 'CorvaleAdm: 파라미터 오류!' \
  "$(manager_second_box ko_KR.UTF-8 'su=x&cuim=%3C2223eng%3ESite%20text%3C%2F2223eng%3E')"

finish
