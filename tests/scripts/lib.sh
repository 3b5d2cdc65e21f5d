# Shared helpers of the script tests. Sourced; expects the ctest environment
# (CORVALE_BIN, CORVALE_SOURCE, WINEPREFIX, CORVALE_WINE_RUN, CORVALE_WORK).
set -euo pipefail

: "${CORVALE_BIN:?}" "${WINEPREFIX:?}" "${CORVALE_WINE_RUN:?}" "${CORVALE_WORK:?}"
mkdir -p "$CORVALE_WORK"

failures=0

wine_run() { "$CORVALE_WINE_RUN" "$WINEPREFIX" "$@"; }

# Windows form of a Unix path: C:\... inside the prefix's drive C, Z:\...
# elsewhere.
win_path() {
  case "$1" in
    "$WINEPREFIX"/drive_c/*) printf 'C:\\%s' "$(printf '%s' "${1#"$WINEPREFIX"/drive_c/}" | tr '/' '\\')" ;;
    *) printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')" ;;
  esac
}

# The product's install-directory value, written in the 32-bit registry view
# the 32-bit deliverables read.
set_install_dir() {
  wine_run 'C:\windows\syswow64\reg.exe' add 'HKLM\Software\Tovarel\Corvale\corvale\Install' \
    /ve /d "$1" /f >/dev/null 2>&1
}
clear_install_dir() {
  wine_run 'C:\windows\syswow64\reg.exe' delete 'HKLM\Software\Tovarel\Corvale\corvale\Install' \
    /f >/dev/null 2>&1 || true
}

# Runs a page session (standard input) through the stand-in host.
host_session() { wine_run "$CORVALE_BIN/pontara-host.exe" "$@" 2>"$CORVALE_WORK/host.stderr"; }

# Message boxes of a session: start_box_closer before, stop_box_closer after;
# the texts of the boxes it pressed OK on are then in $CORVALE_WORK/boxes.txt.
start_box_closer() {
  rm -f "$CORVALE_WORK/boxes.txt" "$CORVALE_WORK/boxes.stop"
  : >"$CORVALE_WORK/boxes.txt"
  wine_run "$CORVALE_BIN/box_closer.exe" "${1:-Corvale}" "$(win_path "$CORVALE_WORK/boxes.txt")" \
    "$(win_path "$CORVALE_WORK/boxes.stop")" &
  box_closer_pid=$!
}
stop_box_closer() {
  touch "$CORVALE_WORK/boxes.stop"
  wait "$box_closer_pid" || true
}

# expect_same NAME EXPECTED ACTUAL
expect_same() {
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") || true
    failures=$((failures + 1))
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
}
