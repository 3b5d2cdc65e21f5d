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
# The setup-info example seals and opens byte for byte with the operator's tool.
guide="$CORVALE_SOURCE/docs/site-operator-guide.md"
awk '/^```xml$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$guide" >"$CORVALE_WORK/example.xml"
guid='{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}'
wine_run "$CORVALE_BIN/corvale-seal.exe" --guid "$guid" "$(win_path "$CORVALE_WORK/example.xml")" \
  --output "$(win_path "$CORVALE_WORK/example.enc")"
opened=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --open --guid "$guid" "$(win_path "$CORVALE_WORK/example.enc")")
expect_same "example setup info seals and opens" "$(cat "$CORVALE_WORK/example.xml")" "$opened"
expect_same "example has two modules" "2" "$(grep -c '<Module ' "$CORVALE_WORK/example.xml")"

# ... and passes the operator's check without a finding.
checked_example=$(wine_run "$CORVALE_BIN/corvale-seal.exe" --check "$(win_path "$CORVALE_WORK/example.xml")" |
  tr -d '\r' | tail -n 1)
expect_same "example setup info checks clean" "2 modules, 0 warnings, 0 errors" "$checked_example"

# The Windows tool checks an operator signature (CryptoAPI) as the native
# one (OpenSSL) made it: verified for the server it was signed for, refused
# for another. (Exit 1 for the verified one: the example's backup package
# lies on another server than the one given, a warning.)
native_seal="${CORVALE_NATIVE_BUILD:-}/tools/seal/corvale-seal"
if [ -x "$native_seal" ]; then
  rm -f "$CORVALE_WORK/operator.pem"
  "$native_seal" --genkey --bits 2048 --output "$CORVALE_WORK/operator.pem" >"$CORVALE_WORK/operator.pub"
  "$native_seal" --guid "$guid" --sign-key "$CORVALE_WORK/operator.pem" --server https://modules.example.com/ \
    "$CORVALE_WORK/example.xml" --output "$CORVALE_WORK/signed.enc"
  signature_check() {  # SERVER
    set +e
    wine_run "$CORVALE_BIN/corvale-seal.exe" --check --guid "$guid" --server "$1" \
      --key "$(win_path "$CORVALE_WORK/operator.pub")" "$(win_path "$CORVALE_WORK/signed.enc")" |
      tr -d '\r' | grep '^operator signature' | sed 's/: .*(/: (/'
    echo "exit ${PIPESTATUS[0]}"
    set -e
  }
  expect_same "operator signature verified on Windows" "operator signature: (verified)
exit 1" "$(signature_check https://modules.example.com/)"
  expect_same "operator signature for another server refused" "operator signature: (refused)
exit 3" "$(signature_check https://other.example.com/)"
else
  echo "FAILED: $native_seal is missing: build the native tree first (scripts/test.sh does)"
  failures=$((failures + 1))
fi

# The sample report is what corvale-logs prints for the sample log lines.
awk '/^```setuplog$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$guide" >"$CORVALE_WORK/setuplog.log"
awk '/^```report$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$guide" >"$CORVALE_WORK/report.txt"
logs_tool="${CORVALE_NATIVE_BUILD:-}/tools/logs/corvale-logs"
if [ -x "$logs_tool" ]; then
  expect_same "sample setup-log report" "$(cat "$CORVALE_WORK/report.txt")" \
    "$(cd "$CORVALE_WORK" && "$logs_tool" setuplog.log)"
else
  echo "FAILED: $logs_tool is missing: build the native tree first (scripts/test.sh does)"
  failures=$((failures + 1))
fi

# The nginx example is a configuration nginx accepts.
conf_dir="$CORVALE_WORK/nginx"
mkdir -p "$conf_dir/www" "$conf_dir/logs"
awk '/^```nginx$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$guide" |
  sed "s|/srv/corvale|$conf_dir|g" >"$conf_dir/nginx.conf"
if nginx -t -q -p "$conf_dir" -c "$conf_dir/nginx.conf" -e "$conf_dir/logs/error.log" \
  -g "pid $conf_dir/nginx.pid;" >"$conf_dir/check.txt" 2>&1; then
  echo "ok: nginx example accepted"
else
  echo "FAILED: nginx example: $(cat "$conf_dir/check.txt")"
  failures=$((failures + 1))
fi

expect_same "sessions found in the guides" "yes" "$([ $checked -gt 0 ] && echo yes || echo no)"
finish
