#!/usr/bin/env bash
# Two pages asking for an installation at the same moment, each in its own
# browser process (two stand-in hosts, each with the bridge plug-in and the
# library): each launch draws its own request number, and each page gets
# the answer of its own manager. The stand-in managers answer with the
# module list their page sent, one second after they start, so that both
# run at once: one answers 7 (the page gets 0), the other -31 (the page gets
# 12 and the library's notice with that code).
source "$(dirname "$0")/lib.sh"

install="$CORVALE_WORK/install"
rm -rf "$install"
mkdir -p "$install"
cp "$CORVALE_BIN/Corvale.dll" "$install/"
cp "$CORVALE_BIN/manager_stand_in.exe" "$install/CorvaleAdm.exe"
echo 'list' >"$install/stand_in.txt"
set_install_dir "$(win_path "$install")"

properties='call {"tabid":"t1","exfunc":{"fname":"SetProperty","args":[{"name":"SITEID","value":"site01"},{"name":"SKELLANURL","value":"http://127.0.0.1/m/"},{"name":"UITYPE","value":"1"}]}}'

rm -f "$CORVALE_WORK"/page_*
mkfifo "$CORVALE_WORK/page_a.in" "$CORVALE_WORK/page_b.in"
start_box_closer
wine_run "$CORVALE_BIN/pontara-host.exe" <"$CORVALE_WORK/page_a.in" >"$CORVALE_WORK/page_a.out" \
  2>"$CORVALE_WORK/page_a.err" &
host_a=$!
wine_run "$CORVALE_BIN/pontara-host.exe" <"$CORVALE_WORK/page_b.in" >"$CORVALE_WORK/page_b.out" \
  2>"$CORVALE_WORK/page_b.err" &
host_b=$!
exec 3>"$CORVALE_WORK/page_a.in" 4>"$CORVALE_WORK/page_b.in"

# Both pages are set up (each host has answered its first call) before
# either asks for the installation.
echo "$properties" >&3
echo "$properties" >&4
for _ in $(seq 600); do
  [ -s "$CORVALE_WORK/page_a.out" ] && [ -s "$CORVALE_WORK/page_b.out" ] && break
  sleep 0.1
done
printf '%s\n' 'call {"tabid":"t1","exfunc":{"fname":"ProcInstallApps","args":["7"]}}' >&3
printf '%s\n' 'call {"tabid":"t1","exfunc":{"fname":"ProcInstallApps","args":["-31"]}}' >&4
exec 3>&- 4>&-
wait "$host_a" || true
wait "$host_b" || true
stop_box_closer

ok='{"reply":{"status":"0", "reply":"0"}}'
expect_same "first page gets its manager's success" "$ok
$ok" "$(tr -d '\r' <"$CORVALE_WORK/page_a.out")"
expect_same "second page gets its manager's failure" "$ok
"'{"reply":{"status":"0", "reply":"12"}}' "$(tr -d '\r' <"$CORVALE_WORK/page_b.out")"
# (The box's narrow text is in the machine's code page: its code is compared.)
expect_same "one notice, with the second manager's code" '[-31]' \
  "$(sed 's/\r$//; s/.*\(\[[^]]*\]\)$/\1/' "$CORVALE_WORK/boxes.txt")"

number_of() { sed -n 's/.*&rrn=\([0-9]*\)$/\1/p' "$1" 2>/dev/null; }
number_a=$(number_of "$install/command_line_7.txt")
number_b=$(number_of "$install/command_line_%2D31.txt")
expect_same "both managers were given a number" "yes" \
  "$([ -n "$number_a" ] && [ -n "$number_b" ] && echo yes || echo "no: '$number_a' '$number_b'")"
expect_same "each launch its own number" "different" \
  "$([ "$number_a" != "$number_b" ] && echo different || echo "both $number_a")"
result_of() {
  wine_run 'C:\windows\syswow64\reg.exe' query "HKCU\\Software\\Tovarel\\Corvale\\corvale\\Corvale$1" /ve 2>/dev/null |
    tr -d '\r' | sed -n 's/.*REG_SZ[[:space:]]*//p'
}
expect_same "each result under its own key" "7 -31" "$(result_of "$number_a") $(result_of "$number_b")"
for number in "$number_a" "$number_b"; do
  [ -n "$number" ] && wine_run 'C:\windows\syswow64\reg.exe' delete \
    "HKCU\\Software\\Tovarel\\Corvale\\corvale\\Corvale$number" /f >/dev/null 2>&1 || true
done
clear_install_dir

finish
