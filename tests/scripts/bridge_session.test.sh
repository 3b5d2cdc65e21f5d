#!/usr/bin/env bash
# Page calls through the stand-in host, the bridge plug-in and the real module
# library loaded from the install directory named in the registry.
source "$(dirname "$0")/lib.sh"

set_install_dir "$(win_path "$CORVALE_BIN")"

start_box_closer
actual=$(host_session <<'SESSION'
# zero, one and two properties; a failing first one is checked in the native tests
# (install calls start the install manager: install_launch.test.sh)
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":"s01"}]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEGUID","value":"{x}"},{"name":"UITYPE","value":"0"}]}}
call {"tabid":"t1","exfunc":{"fname":"NoSuchExport","args":[]}}
call {"tabid":"t1","exfunc":{"args":[]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":""}]}}
call {"tabid":"t1","exfunc":{"fname":"GetSerial","args":[]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SERVERVERSION","value":"1.0.0.403"}]}}
call {"tabid":"t1","exfunc":{"fname":"CheckStatus","args":[]}}
call {broken
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["open"]}}
SESSION
)
stop_box_closer
expected='{"reply":{"status":"0", "reply":"-100"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"-200"}}
{"reply":{"status":"0", "reply":"-200"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"7"}}
{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"5"}}
{"reply":{"status":"-100", "reply":"false"}}
{"reply":{"status":"0", "reply":"-400"}}'
expect_same "calls into the loaded library" "$expected" "$actual"
expect_same "the library's message box" '[7] : GetSerial : Not Exist Property( "SITEID" )' "$(cat "$CORVALE_WORK/boxes.txt")"

# Tab events: the plug-in holds one reference per tab on the browser object
# and gives it back exactly once when the tab closes.
actual=$(host_session <<'SESSION'
tab 0 b1 {"tabid":"t1","exfunc":{"fname":"new","args":[{"callbackid":"1","callback":"onA"}]}}
refs b1
tab 0 b1 {"tabid":"t1","exfunc":{"fname":"add","args":[{"callbackid":"2","callback":"onB"}]}}
refs b1
tab 1 keytext {"tabid":"t2","exfunc":{"fname":"new","args":[]}}
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["close"]}}
refs b1
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["close"]}}
refs b1
tab 0 b2 {"tabid":"t3","exfunc":{"fname":"add","args":[]}}
refs b2
call {"tabid":"t3","exfunc":{"fname":"__tab_status__","args":["move"]}}
refs b2
SESSION
)
expected='{"reply":{"status":"0", "reply":""}}
refs b1 1
{"reply":{"status":"0", "reply":""}}
refs b1 1
{"reply":{"status":"0", "reply":""}}
{"reply":{"status":"0", "reply":"-400"}}
refs b1 0
{"reply":{"status":"0", "reply":"-400"}}
refs b1 0
{"reply":{"status":"0", "reply":""}}
refs b2 1
{"reply":{"status":"0", "reply":"-400"}}
refs b2 0'
expect_same "browser references released once" "$expected" "$actual"

# Outside COM-browser mode no reference is taken.
actual=$(printf '%s\n' 'tab 0 b1 {"tabid":"t1","exfunc":{"fname":"new","args":[]}}' 'refs b1' | host_session --browser-kind 1)
expect_same "no references outside COM-browser mode" '{"reply":{"status":"0", "reply":""}}
refs b1 0' "$actual"

# A tab notice other than "close" or "move" leaves the tab's entry (and its
# reference) alone; Initialize refuses a null table; after OnUnload the
# library is gone and named calls give -300.
actual=$(host_session <<'SESSION'
tab 0 b1 {"tabid":"t1","exfunc":{"fname":"new","args":[]}}
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["open"]}}
refs b1
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["close"]}}
refs b1
initialize-null
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"A","value":"1"}]}}
unload
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"A","value":"1"}]}}
call {"tabid":"t1","exfunc":{"fname":"CheckStatus","args":[]}}
SESSION
)
expected='{"reply":{"status":"0", "reply":""}}
{"reply":{"status":"0", "reply":"-400"}}
refs b1 1
{"reply":{"status":"0", "reply":"-400"}}
refs b1 0
initialize-null -1
{"reply":{"status":"0", "reply":"0"}}
unload 0
{"reply":{"status":"0", "reply":"-300"}}
{"reply":{"status":"0", "reply":"-300"}}'
expect_same "open notice, null table, calls after unload" "$expected" "$actual"

# Without the library every named call gives -300; tab notices still -400.
clear_install_dir
actual=$(host_session <<'SESSION'
call {"tabid":"t1","exfunc":{"fname":"GetSerial","args":[]}}
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"A","value":"1"}]}}
call {"tabid":"t1","exfunc":{"fname":"__tab_status__","args":["close"]}}
SESSION
)
expect_same "no install directory" '{"reply":{"status":"0", "reply":"-300"}}
{"reply":{"status":"0", "reply":"-300"}}
{"reply":{"status":"0", "reply":"-400"}}' "$actual"

set_install_dir 'C:\nowhere\corvale'
actual=$(echo 'call {"tabid":"t1","exfunc":{"fname":"CheckStatus","args":[]}}' | host_session)
expect_same "library missing from the install directory" '{"reply":{"status":"0", "reply":"-300"}}' "$actual"

# A plug-in that cannot be loaded: a message and exit code 2.
set +e
echo '' | host_session --plugin 'C:\nowhere\PontaraClient.dll' >/dev/null
rc=$?
set -e
expect_same "unloadable plug-in exits 2" "2" "$rc"
grep -q "cannot load plug-in" "$CORVALE_WORK/host.stderr" || { echo "FAILED: no message on stderr"; failures=$((failures + 1)); }

set_install_dir "$(win_path "$CORVALE_BIN")"
finish
