#!/usr/bin/env bash
# The operator guide's example setup info, installed: its two modules are
# published on the test server with the project's sample packages (their
# digests in place of the guide's), a page session installs them through the
# bridge, the library and the install manager (a stand-in user presses
# Install and answers the boxes), and the status list then reads both as
# installed, with a 0000 setup log for each.
source "$(dirname "$0")/lib.sh"
: "${CORVALE_TEST_SERVER:?}"
# shellcheck disable=SC1091
source "$CORVALE_TEST_SERVER/ports.env"

guide="$CORVALE_SOURCE/docs/site-operator-guide.md"
work="$CORVALE_WORK"
rm -rf "$work"
mkdir -p "$work"
site="$CORVALE_TEST_SERVER/www/guide"
rm -rf "$site"
mkdir -p "$site/packages" "$site/file/script"
server="http://127.0.0.1:$CORVALE_HTTP_PORT/guide/"
admin="http://127.0.0.1:$CORVALE_HTTP_PORT/"
guid='{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}'
clsid='{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}'
user_agent='Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36'

reg() { wine_run 'C:\windows\syswow64\reg.exe' "$@" >/dev/null 2>&1 || true; }
clean_machine() {
  reg delete "HKCR\\CLSID\\$clsid" /f
  reg delete "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\$clsid" /f
  reg delete "HKLM\\Software\\Microsoft\\Code Store Database\\Distribution Units\\$clsid" /f
  reg delete 'HKLM\Software\Example' /f
  rm -rf "$WINEPREFIX/drive_c/Program Files (x86)/Example" "$WINEPREFIX/drive_c/Program Files/Example"
}
clean_machine
trap clean_machine EXIT

(cd "$CORVALE_BIN/sample" && gcab -c -z -n "$site/packages/sample_control.cab" sample_control.ocx)
cp "$CORVALE_BIN/sample/sample_tool_setup.exe" "$site/packages/"

# The example as the guide prints it; each module's hash then becomes its
# package's digest.
awk '/^```xml$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$guide" >"$work/guide.xml"
python3 - "$work/guide.xml" "$site/packages" "$work/setupinfo.xml" <<'PY'
import hashlib, os, re, sys
text = open(sys.argv[1], encoding="latin-1").read()
modules = re.findall(r"<Module\b.*?</Module>", text, re.S)
assert len(modules) == 2, len(modules)
for module in modules:
    cab = re.search(r'\bcab="([^"]*)"', module).group(1)
    declared = re.search(r'\bhash="([^"]*)"', module).group(1)
    # The guide shows a digest of the right form for every package.
    assert re.fullmatch(r"[0-9a-f]{64}", declared), (cab, declared)
    data = open(os.path.join(sys.argv[2], os.path.basename(cab)), "rb").read()
    text = text.replace(module, module.replace('hash="%s"' % declared,
                                               'hash="%s"' % hashlib.sha256(data).hexdigest()))
open(sys.argv[3], "w", encoding="latin-1").write(text)
PY
wine_run "$CORVALE_BIN/corvale-seal.exe" --guid "$guid" "$(win_path "$work/setupinfo.xml")" \
  --output "$(win_path "$site/file/script/s01_setupinfo.xml.enc")" >/dev/null
domain_hash=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --domainhash "$server" | tr -d '\r\n')

set_install_dir "$(win_path "$CORVALE_BIN")"
properties='call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SKELLANURL","value":"'$server'"},{"name":"DOMAINHASH","value":"'$domain_hash'"},{"name":"SKELLANADMINURL","value":"'$admin'"},{"name":"LOGPATH","value":"ok/guide-setuplog"},{"name":"SITEID","value":"s01"},{"name":"SITEGUID","value":"'$guid'"},{"name":"BROWSERUSERAGENT","value":"'$user_agent'"},{"name":"BROWSERPLATFORM","value":"Win32"},{"name":"UITYPE","value":"1"}]}}'
list_call='call {"tabid":"t1","exfunc":{"fname":"GetAppsStatusList","args":[]}}'
statuses() {  # the "name: status" pairs of a status-list reply
  grep -o '"name":"[^"]*"\|"status":"[a-z. ]*"' | sed 's/"name":"\(.*\)"/\1/; s/"status":"\(.*\)"/\1/' |
    paste -d'|' - - | sed 's/|/: /'
}

before=$(printf '%s\n%s\n' "$properties" "$list_call" | host_session | tail -1 | statuses)
expect_same "before: both missing" 'Sample Control: not installed
Sample Tool: not installed' "$before"

# The user: waits for the manager, presses Install, answers every box and
# closes the window.
ready="$work/ready"
go="$work/go"
boxes="$work/boxes.txt"
touch "$go"
wine_run "$CORVALE_BIN/sample/press_install.exe" "$(win_path "$ready")" "$(win_path "$go")" \
  "$(win_path "$boxes")" >/dev/null 2>&1 &
user=$!
access_start=$(stat -c %s "$CORVALE_TEST_SERVER/access.log")
installed=$(printf '%s\n%s\n' "$properties" 'call {"tabid":"t1","exfunc":{"fname":"ProcInstallApps","args":[]}}' |
  timeout 240 "$CORVALE_WINE_RUN" "$WINEPREFIX" "$CORVALE_BIN/pontara-host.exe" 2>>"$work/host.stderr" | tail -1)
set +e
wait "$user"
user_status=$?
set -e
expect_same "install call" '{"reply":{"status":"0", "reply":"0"}}' "$installed"
expect_same "the user pressed Install and closed the manager" 0 "$user_status"
expect_same "boxes the manager showed" 'CorvaleAdm: Setup completed.' "$(tr -d '\r' <"$boxes" 2>/dev/null)"

after=$(printf '%s\n%s\n' "$properties" "$list_call" | host_session | tail -1 | statuses)
expect_same "after: both installed" 'Sample Control: installed
Sample Tool: installed' "$after"
logs=$(tail -c +"$((access_start + 1))" "$CORVALE_TEST_SERVER/access.log" | grep -o 'guide-setuplog?[^ ]*' |
  sed 's/.*moduleName=\([^&]*\).*resultCode=\([0-9]*\).*/\1 \2/' | sort)
expect_same "setup logs" 'Sample%20Control 0000
Sample%20Tool 0000' "$logs"
finish
