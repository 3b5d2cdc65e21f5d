#!/usr/bin/env python3
"""A misbehaving HTTP server on 127.0.0.1 for the fault tests.

    fault_server.py start DIR   serve in the background; the port goes to DIR/port
    fault_server.py stop DIR    stop the server started for DIR

Paths and what they do:
    /close-mid-body   promises 100000 bytes, sends 1000, closes the connection
    /short-length     the first 10 bytes of an envelope, announced as the whole
    /status500        500 Internal Server Error
    /redirect-loop    302 to itself, for ever
    /huge             64 MiB of bytes that are no envelope
    /garbage          4 KiB of random bytes with 200
    /slow?ms=N        waits N milliseconds before answering, then garbage
    /stall            sends 1000 of 100000 bytes, then nothing for five minutes
    /close-after-headers
                      the status line and headers of a 100000-byte body (or,
                      with ?bare, headers without a length), then closes
    /trickle          promises 100000 bytes, sends one a second for five minutes
    /big?mb=N         N MiB of bytes that are no envelope (20 unless told)
A path may go on below its name (/garbage/setup.exe): the first part decides,
so that packages of any file name can be served. Every request is appended
to DIR/requests.log.
"""
import http.server
import os
import random
import signal
import socketserver
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None

    def log_message(self, fmt, *args):  # noqa: N802 (stdlib name)
        with open(self.log_path, "a") as log:
            log.write("%s\n" % self.path)

    def send_body(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):  # noqa: N802 (stdlib name)
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = "/" + url.path.lstrip("/").split("/", 1)[0]
        if path == "/close-mid-body":
            self.send_body(200, b"x" * 1000, length=100000)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
        elif path == "/short-length":
            # Whether a client reads past the announced length of a longer
            # body is a race; a body cut at a wrong length is not.
            self.send_body(200, b"-----BEGIN SCRIPT-----\nAAAA\n-----END SCRIPT-----\n"[:10])
        elif path == "/status500":
            self.send_body(500, b"server error")
        elif path == "/redirect-loop":
            self.send_response(302)
            self.send_header("Location", "/redirect-loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/huge":
            size = 64 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"z" * 65536
            for _ in range(size // len(chunk)):
                self.wfile.write(chunk)
        elif path == "/garbage":
            rng = random.Random(7)
            self.send_body(200, bytes(rng.getrandbits(8) for _ in range(4096)))
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"s" * 1000)
            self.wfile.flush()
            time.sleep(300)
            self.close_connection = True
        elif path == "/close-after-headers":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if "bare" not in query and not url.query.startswith("bare"):
                self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
        elif path == "/trickle":
            # Each byte comes well within any receive time-out: only a limit
            # on the whole transfer ends it.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            for _ in range(300):
                self.wfile.write(b"t")
                self.wfile.flush()
                time.sleep(1)
            self.close_connection = True
        elif path == "/big":
            size = int(query.get("mb", ["20"])[0]) * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b"b" * 65536
            for _ in range(size // len(chunk)):
                self.wfile.write(chunk)
        elif path == "/slow":
            time.sleep(int(query.get("ms", ["3000"])[0]) / 1000.0)
            self.send_body(200, b"late and not an envelope")
        else:
            self.send_body(404, b"not found")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def start(directory):
    os.makedirs(directory, exist_ok=True)
    Handler.log_path = os.path.join(directory, "requests.log")
    server = Server(("127.0.0.1", 0), Handler)
    pid = os.fork()
    if pid:
        with open(os.path.join(directory, "port"), "w") as out:
            out.write("%d\n" % server.server_address[1])
        with open(os.path.join(directory, "pid"), "w") as out:
            out.write("%d\n" % pid)
        return 0
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server.serve_forever()
    return 0


def stop(directory):
    try:
        with open(os.path.join(directory, "pid")) as inp:
            pid = int(inp.read().strip())
    except (OSError, ValueError):
        return 0
    try:
        os.kill(pid, signal.SIGTERM)
    except OSError:
        pass
    os.remove(os.path.join(directory, "pid"))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
