#!/usr/bin/env bash
# The sessions shown in the guides: every ```session block is run through the
# stand-in host and its replies must equal the ```replies block after it.
source "$(dirname "$0")/lib.sh"

set_install_dir "$(win_path "$CORVALE_BIN")"
checked=0
for guide in "$CORVALE_SOURCE"/docs/*.md; do
  # Split the guide into numbered session/replies files.
  awk -v dir="$CORVALE_WORK" -v base="$(basename "$guide" .md)" '
    /^```session$/ { n++; out = dir "/" base "." n ".session"; inside = 1; next }
    /^```replies$/ { out = dir "/" base "." n ".replies"; inside = 1; next }
    /^```$/ { inside = 0; next }
    inside { print > out }
  ' "$guide"
  for session in "$CORVALE_WORK/$(basename "$guide" .md)".*.session; do
    [ -f "$session" ] || continue
    replies=${session%.session}.replies
    start_box_closer
    actual=$(host_session <"$session")
    stop_box_closer
    expect_same "$(basename "$session")" "$(cat "$replies")" "$actual"
    checked=$((checked + 1))
  done
done
expect_same "sessions found in the guides" "yes" "$([ $checked -gt 0 ] && echo yes || echo no)"
finish
