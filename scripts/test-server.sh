#!/usr/bin/env bash
# test-server.sh start DIR [HTTP_PORT HTTPS_PORT]
# test-server.sh stop DIR
#
# A real nginx on 127.0.0.1 for the download tests: one plain HTTP and one
# HTTPS server (self-signed certificate made here) over the docroot DIR/www.
# Everything nginx writes stays under DIR. The chosen ports are written to
# DIR/ports.env (shell-sourceable: CORVALE_HTTP_PORT=..., CORVALE_HTTPS_PORT=...)
# for the tests to read, because several build trees may run their servers at
# the same time and a busy port makes us move on to another pair.
#
# Ports: the arguments, else CORVALE_TEST_HTTP_PORT / CORVALE_TEST_HTTPS_PORT,
# else a pair derived from DIR (and the next pairs when that one is taken).
# Explicit ports are used as given or the start fails.
#
# Beside static files the servers answer:
#   /redirect?to=PATH   302 to PATH
#   /chunked/...        files of DIR/www/chunked sent without Content-Length
#   /ok/...             200 "OK" for any path and query (a log sink)
#   DIR/conf.d/*.conf   extra locations, included in both servers
# Access log DIR/access.log: one line per request,
#   "<port> <method> <request URI as sent> <status> <body bytes>";
# the same requests also in nginx's combined format (DIR/combined.log) and
# in the operator guide's setup-log format (DIR/setuplog.log), the two
# layouts corvale-logs reads.
set -u

usage() {
  echo "usage: $0 start DIR [HTTP_PORT HTTPS_PORT] | stop DIR" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
dir=$2

nginx_bin=${NGINX:-nginx}
command -v "$nginx_bin" >/dev/null 2>&1 || nginx_bin=/usr/sbin/nginx

stop_server() {
  local pid_file=$dir/server.pid
  [ -f "$pid_file" ] || return 0
  local pid
  pid=$(cat "$pid_file")
  rm -f "$pid_file"
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null
  return 0
}

write_config() {
  local http_port=$1 https_port=$2
  cat >"$dir/locations.conf" <<EOF
root $dir/www;
location = /redirect {
    return 302 \$arg_to;
}
location /chunked/ {
    # SSI processing drops the length, so these go out chunked.
    ssi on;
    ssi_types *;
}
location /ok/ {
    default_type text/plain;
    return 200 "OK";
}
include $dir/conf.d/*.conf;
EOF
  cat >"$dir/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events {
    worker_connections 64;
}
http {
    default_type application/octet-stream;
    log_format corvale '\$server_port \$request_method \$request_uri \$status \$body_bytes_sent';
    log_format corvale_setup '\$time_iso8601 \$remote_addr "\$request_uri" \$status';
    access_log $dir/access.log corvale;
    access_log $dir/combined.log combined;
    access_log $dir/setuplog.log corvale_setup;
    client_body_temp_path $dir/tmp/client_body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;
    gzip off;
    sendfile off;
    keepalive_timeout 5;
    server {
        listen 127.0.0.1:$http_port;
        server_name localhost;
        include $dir/locations.conf;
    }
    server {
        listen 127.0.0.1:$https_port ssl;
        server_name localhost;
        ssl_certificate $dir/server.crt;
        ssl_certificate_key $dir/server.key;
        include $dir/locations.conf;
    }
}
EOF
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Starts nginx on the pair; 0 when it listens on both, 1 when it died
# (typically a port in use), 2 when it neither died nor came up. nginx writes
# its pid file only after binding every listening socket, so that file is
# the sign that it is ready; a connect test could reach another server
# holding the port while nginx still retries its bind.
try_start() {
  local http_port=$1 https_port=$2
  write_config "$http_port" "$https_port"
  : >"$dir/error.log"
  rm -f "$dir/nginx.pid"
  "$nginx_bin" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" </dev/null >/dev/null 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/server.pid"
  for _ in $(seq 150); do
    if ! kill -0 "$pid" 2>/dev/null; then
      rm -f "$dir/server.pid"
      return 1
    fi
    if [ "$(cat "$dir/nginx.pid" 2>/dev/null)" = "$pid" ]; then
      return 0
    fi
    sleep 0.1
  done
  stop_server
  return 2
}

start_server() {
  stop_server
  mkdir -p "$dir/www/chunked" "$dir/conf.d" "$dir/tmp"
  : >"$dir/access.log"
  : >"$dir/combined.log"
  : >"$dir/setuplog.log"
  rm -f "$dir/ports.env"
  if [ ! -f "$dir/server.crt" ] || [ ! -f "$dir/server.key" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj /CN=localhost \
      -keyout "$dir/server.key" -out "$dir/server.crt" >/dev/null 2>&1 || {
      echo "test-server: openssl could not make the certificate" >&2
      return 1
    }
  fi

  local fixed_http=${3:-${CORVALE_TEST_HTTP_PORT:-}}
  local fixed_https=${4:-${CORVALE_TEST_HTTPS_PORT:-}}
  local tries base http_port https_port
  if [ -n "$fixed_http" ] && [ -n "$fixed_https" ]; then
    tries=1
  else
    tries=20
    # Derived from the directory, so parallel build trees start apart.
    base=$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
    base=$((20000 + (base % 10000) * 2))
  fi
  for ((i = 0; i < tries; i++)); do
    if [ "$tries" = 1 ]; then
      http_port=$fixed_http
      https_port=$fixed_https
      if port_open "$http_port" || port_open "$https_port"; then
        echo "test-server: port $http_port or $https_port is in use" >&2
        return 1
      fi
    else
      http_port=$(((base - 20000 + i * 2) % 20000 + 20000))
      https_port=$((http_port + 1))
      if port_open "$http_port" || port_open "$https_port"; then
        continue
      fi
    fi
    try_start "$http_port" "$https_port"
    case $? in
      0)
        printf 'CORVALE_HTTP_PORT=%s\nCORVALE_HTTPS_PORT=%s\n' "$http_port" "$https_port" \
          >"$dir/ports.env"
        return 0
        ;;
      2) break ;;
    esac
  done
  echo "test-server: nginx did not start; $dir/error.log says:" >&2
  cat "$dir/error.log" >&2
  return 1
}

case $action in
  start) start_server "$@" ;;
  stop) stop_server ;;
  *) usage ;;
esac
