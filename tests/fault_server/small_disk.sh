#!/usr/bin/env bash
# A small disk for the install manager's full-disk test: a 2 MiB tmpfs
# mounted below DIR and mapped as a drive letter in the Wine prefix.
#   small_disk.sh start DIR   the drive ("R:") goes to DIR/drive; when the disk
#                             cannot be had (mounting needs root) the reason
#                             goes to DIR/reason and the tests skip
#   small_disk.sh stop DIR    unmaps and unmounts
# Needs WINEPREFIX.
set -uo pipefail
command=${1:?usage: small_disk.sh start|stop DIR}
dir=${2:?usage: small_disk.sh start|stop DIR}
: "${WINEPREFIX:?}"
disk="$dir/disk"

unmap() {
  if [ -f "$dir/drive" ]; then
    letter=$(tr 'A-Z' 'a-z' <"$dir/drive" | tr -d ':\n')
    link="$WINEPREFIX/dosdevices/$letter:"
    [ -L "$link" ] && [ "$(readlink "$link")" = "$disk" ] && rm -f "$link"
    rm -f "$dir/drive"
  fi
  if mountpoint -q "$disk" 2>/dev/null; then umount "$disk" 2>/dev/null || umount -l "$disk"; fi
}

case $command in
  start)
    mkdir -p "$dir"
    unmap
    rm -f "$dir/reason"
    mkdir -p "$disk"
    if ! mount -t tmpfs -o size=2m,mode=0777 corvale-small-disk "$disk" 2>"$dir/mount.err"; then
      echo "no small disk: mounting a 2 MiB tmpfs failed ($(head -1 "$dir/mount.err"))" >"$dir/reason"
      exit 0
    fi
    # The prefix must exist before a drive can be added to it.
    if [ ! -f "$WINEPREFIX/.corvale-ready" ]; then
      "$(dirname "$0")/../../scripts/wine-run.sh" "$WINEPREFIX" cmd /c exit >/dev/null 2>&1 </dev/null || true
    fi
    for letter in r s t u v w x y; do
      if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ] && [ ! -L "$WINEPREFIX/dosdevices/$letter:" ]; then
        ln -s "$disk" "$WINEPREFIX/dosdevices/$letter:"
        echo "${letter^^}:" >"$dir/drive"
        exit 0
      fi
    done
    echo "no small disk: no free drive letter in the prefix" >"$dir/reason"
    umount "$disk"
    ;;
  stop)
    unmap
    ;;
  *)
    echo "usage: small_disk.sh start|stop DIR" >&2
    exit 2
    ;;
esac
exit 0
