#!/usr/bin/env bash
# The product installer under Wine: a silent install puts the deliverables
# and the product's keys in place, the stand-in host loads the installed
# plug-in and library, and the uninstaller removes what the installer wrote.
source "$(dirname "$0")/lib.sh"

setup="$CORVALE_BIN/CorvaleSetup.exe"
if [ ! -f "$setup" ]; then
  echo "FAILED: $setup was not built"
  exit 1
fi

reg32() { wine_run 'C:\windows\syswow64\reg.exe' "$@" 2>/dev/null | tr -d '\r'; }
reg_value() {  # KEY VALUE-NAME (empty for the default value)
  if [ -z "$2" ]; then reg32 query "$1" /ve; else reg32 query "$1" /v "$2"; fi |
    sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -1
}

install_key='HKLM\Software\Tovarel\Corvale\corvale\Install'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hestra Corvale'
target_win='C:\Program Files (x86)\Tovarel\Corvale'
target_unix="$WINEPREFIX/drive_c/Program Files (x86)/Tovarel/Corvale"

rm -rf "$target_unix"
wine_run "$setup" /S
for file in PontaraClient.dll Corvale.dll CorvaleAdm.exe UnInstallCorvale.exe; do
  [ -f "$target_unix/$file" ] || { echo "FAILED: $file not installed"; failures=$((failures + 1)); }
done
expect_same "install directory key" "$target_win" "$(reg_value "$install_key" '')"
expect_same "uninstall entry name" "Corvale" "$(reg_value "$uninstall_key" DisplayName)"
expect_same "uninstall entry version" "1.0.0.402" "$(reg_value "$uninstall_key" DisplayVersion)"
expect_same "uninstall entry publisher" "Tovarel" "$(reg_value "$uninstall_key" Publisher)"
expect_same "uninstall command" "\"$target_win\\UnInstallCorvale.exe\"" "$(reg_value "$uninstall_key" UninstallString)"
expect_same "quiet uninstall command" "\"$target_win\\UnInstallCorvale.exe\" /s" \
  "$(reg_value "$uninstall_key" QuietUninstallString)"

# The installed plug-in finds the installed library and its version.
actual=$(host_session --plugin "$target_win\\PontaraClient.dll" <<'SESSION'
call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SERVERVERSION","value":"1.0.0.402"}]}}
call {"tabid":"t1","exfunc":{"fname":"CheckStatus","args":[]}}
SESSION
)
expect_same "installed library answers" '{"reply":{"status":"0", "reply":"0"}}
{"reply":{"status":"0", "reply":"0"}}' "$actual"

# The quiet uninstall command runs the bridge framework's uninstaller for
# our component (a stand-in here), then removes the files and the keys.
mkdir -p "$target_unix/bridge/Pontara/corvale"
cp "$CORVALE_BIN/fake_bridge_uninstaller.exe" "$target_unix/bridge/Pontara/corvale/UnInstallPontara.exe"
export CORVALE_FAKE_BRIDGE_RECORD
CORVALE_FAKE_BRIDGE_RECORD=$(win_path "$CORVALE_WORK/bridge.txt")
rm -f "$CORVALE_WORK/bridge.txt"
wine_run "$target_win\\UnInstallCorvale.exe" /s
grep -q '^started' "$CORVALE_WORK/bridge.txt" || { echo "FAILED: the bridge uninstaller did not run"; failures=$((failures + 1)); }
# The running uninstaller cannot delete its own file; everything else goes,
# and the file with its folder is left to the next start of Windows.
expect_same "left in the install directory" "UnInstallCorvale.exe" "$(cd "$target_unix" 2>/dev/null && find . -mindepth 1 | sed 's|^\./||')"
pending=$(wine_run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' || true)
case "$pending" in
  *"Tovarel\Corvale\UnInstallCorvale.exe"*) echo "ok: uninstaller removed at the next start" ;;
  *) echo "FAILED: uninstaller not scheduled for removal: $pending"; failures=$((failures + 1)) ;;
esac
expect_same "install key removed" "" "$(reg_value "$install_key" '')"
expect_same "uninstall entry removed" "" "$(reg_value "$uninstall_key" DisplayName)"

# Pinned site keys for a silent install: the .reg file corvale-seal prints
# (from a folder with blanks in its name), and the policy. A file holding
# anything else ends the setup before anything is installed.
site_guid='{3b7d9e21-6a4c-4f08-b5d2-91e0c3a4f6b7}'
keys_dir="$CORVALE_WORK/Site Keys"
mkdir -p "$keys_dir"
wine_run "$CORVALE_BIN/corvale-seal.exe" --pin-reg --guid "$site_guid" --output "$(win_path "$keys_dir/site.reg")" \
  "$(win_path "$CORVALE_BIN/operator_keys/site_3072.pem")" "$(win_path "$CORVALE_BIN/operator_keys/next_2048.pem")"
site_key=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --public-key "$(win_path "$CORVALE_BIN/operator_keys/site_3072.pem")" | tr -d '\r\n')
next_key=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --public-key "$(win_path "$CORVALE_BIN/operator_keys/next_2048.pem")" | tr -d '\r\n')
site_keys_key='HKLM\Software\Tovarel\Corvale\corvale\SiteKeys'
product_key='HKLM\Software\Tovarel\Corvale\corvale'

{ cat "$keys_dir/site.reg"; printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\x]\r\n@="y"\r\n'; } >"$keys_dir/more.reg"
rm -rf "$target_unix"
status=0
wine_run "$setup" /S "/SITEKEYS=$(win_path "$keys_dir/more.reg")" || status=$?
expect_same "a .reg file with another key is refused" "2" "$status"
[ ! -e "$target_unix/Corvale.dll" ] || { echo "FAILED: installed despite the refused .reg file"; failures=$((failures + 1)); }
expect_same "nothing pinned from a refused file" "" "$(reg_value "$site_keys_key" "$site_guid")"

wine_run "$setup" /S "/SITEKEYS=$(win_path "$keys_dir/site.reg")" /REQUIRESITEKEYS=1
expect_same "site key pinned" "$site_key" "$(reg_value "$site_keys_key" "$site_guid")"
expect_same "second site key pinned" "$next_key" "$(reg_value "$site_keys_key" "$site_guid.2")"
expect_same "RequireSiteKeys set" "0x1" "$(reg_value "$product_key" RequireSiteKeys)"
mkdir -p "$target_unix/bridge/Pontara/corvale"
cp "$CORVALE_BIN/fake_bridge_uninstaller.exe" "$target_unix/bridge/Pontara/corvale/UnInstallPontara.exe"
wine_run "$target_win\\UnInstallCorvale.exe" /s
expect_same "site keys removed with the product" "" "$(reg_value "$site_keys_key" "$site_guid")"
expect_same "RequireSiteKeys removed with the product" "" "$(reg_value "$product_key" RequireSiteKeys)"
wine_run 'C:\windows\syswow64\reg.exe' delete "$site_keys_key" /f >/dev/null 2>&1 || true
wine_run 'C:\windows\syswow64\reg.exe' delete "$product_key" /v RequireSiteKeys /f >/dev/null 2>&1 || true

set_install_dir "$(win_path "$CORVALE_BIN")"
finish
