#!/usr/bin/env bash
# The nginx test servers themselves: they serve what the tests publish over
# HTTP and HTTPS, log the exact request URIs, move to other ports when their
# own are taken, refuse explicit ports that are busy, and stop by their PID.
source "$(dirname "$0")/lib.sh"

server="$CORVALE_SOURCE/scripts/test-server.sh"
first="$CORVALE_WORK/first"
second="$CORVALE_WORK/second"
blocker="$CORVALE_WORK/blocker"
cleanup() {
  for dir in "$first" "$second" "$blocker"; do bash "$server" stop "$dir" || true; done
}
trap cleanup EXIT
cleanup
rm -rf "$first" "$second" "$blocker"

port_of() { sed -n "s/^$2=//p" "$1/ports.env"; }
fetch() { curl -sk --noproxy '*' --max-time 10 "$@"; }

bash "$server" start "$first"
http=$(port_of "$first" CORVALE_HTTP_PORT)
https=$(port_of "$first" CORVALE_HTTPS_PORT)
printf 'published' >"$first/www/doc.txt"
expect_same "plain HTTP serves the docroot" "published" "$(fetch "http://127.0.0.1:$http/doc.txt")"
expect_same "HTTPS serves the same docroot" "published" "$(fetch "https://127.0.0.1:$https/doc.txt")"
expect_same "the certificate is self-signed for localhost" "subject=CN = localhost" \
  "$(openssl x509 -in "$first/server.crt" -noout -subject)"
expect_same "a redirect points where asked" "http://127.0.0.1:$http/doc.txt" \
  "$(fetch -o /dev/null -w '%{redirect_url}' "http://127.0.0.1:$http/redirect?to=/doc.txt")"
expect_same "the log sink answers anything" "OK" "$(fetch "http://127.0.0.1:$http/ok/a/b?x=%41+y")"
printf 'no length' >"$first/www/chunked/c.txt"
expect_same "chunked files go without Content-Length" "" \
  "$(fetch -D - -o /dev/null "http://127.0.0.1:$http/chunked/c.txt" | grep -i '^content-length' || true)"
expect_same "the access log keeps each request URI as sent" \
  "$http GET /ok/a/b?x=%41+y 200 2" "$(grep ' /ok/a/b' "$first/access.log")"

# Explicit ports that are taken fail at once and leave the holder alone.
expect_same "busy explicit ports are refused" "refused" \
  "$(bash "$server" start "$second" "$http" "$https" 2>/dev/null && echo started || echo refused)"
expect_same "no ports are announced after a failed start" "absent" \
  "$( [ -f "$second/ports.env" ] && echo present || echo absent)"
expect_same "the holder still serves" "published" "$(fetch "http://127.0.0.1:$http/doc.txt")"

# A directory's own pair taken by someone else: the server moves on.
bash "$server" start "$second"
own_http=$(port_of "$second" CORVALE_HTTP_PORT)
own_https=$(port_of "$second" CORVALE_HTTPS_PORT)
bash "$server" stop "$second"
bash "$server" start "$blocker" "$own_http" "$own_https"
bash "$server" start "$second"
moved=$(port_of "$second" CORVALE_HTTP_PORT)
expect_same "a taken pair is passed over" "moved" "$( [ "$moved" != "$own_http" ] && echo moved || echo "kept $moved")"
printf 'second' >"$second/www/doc.txt"
expect_same "the moved server serves" "second" "$(fetch "http://127.0.0.1:$moved/doc.txt")"

# Stopping ends the process by its PID and frees the ports.
pid=$(cat "$first/server.pid")
bash "$server" stop "$first"
expect_same "stop ends the server process" "gone" "$(kill -0 "$pid" 2>/dev/null && echo alive || echo gone)"
expect_same "stop frees the port" "closed" \
  "$(fetch -o /dev/null "http://127.0.0.1:$http/doc.txt" && echo open || echo closed)"
bash "$server" start "$first"
expect_same "a stopped server starts again" "published" \
  "$(fetch "http://127.0.0.1:$(port_of "$first" CORVALE_HTTP_PORT)/doc.txt")"

finish
