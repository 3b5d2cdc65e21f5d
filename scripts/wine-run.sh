#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]
# Runs a Windows program under Wine in PREFIX (a 64-bit prefix, created on
# first use). wineserver is started detached from our output pipes so test
# runners do not wait for it after every test.
set -e
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$prefix"
(
  flock 9
  if [ ! -f "$prefix/.corvale-ready" ]; then
    wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    # Without a window manager every window would take seconds to close.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 9>&-
    # Let the first session end so that the prefix is complete (services
    # among it) before anything runs in it.
    wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$prefix/.corvale-ready"
  fi
  # A fresh session's system processes (services, devices, desktop) are
  # started here, detached from our pipes: started by the program under test
  # they would inherit its output and hold the test runner for a minute.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"
# The Windows tests run the programs from their install folder in the prefix
# (scripts/test-install-folder.sh put them there): a program of the build's
# bin folder is started from its copy there.
if [ -n "${CORVALE_BUILT_BIN:-}" ] && [ -n "${CORVALE_INSTALLED_BIN:-}" ]; then
  case "$1" in
    "$CORVALE_BUILT_BIN"/*) program=$CORVALE_INSTALLED_BIN/${1#"$CORVALE_BUILT_BIN"/}; shift; set -- "$program" "$@" ;;
  esac
fi
exec wine "$@"
