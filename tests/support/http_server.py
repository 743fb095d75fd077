#!/usr/bin/env python3
"""Loopback HTTP server for the tests: serves files, answers a few dynamic routes, and records every
request as one JSON line (method, path, headers, body as base64), so that tests can check what a
Windows program under Wine sent.

Dynamic routes:
  /status/<code>[?size=<n>]      that status with a small HTML body (padded to n bytes)
  /echo                          the request itself as JSON
  /stall/...                     no answer until the client closes the connection (at most 60 s,
                                 then 200): a server that accepts a request and never replies
  /attachment/<name>             a file download: Content-Disposition: attachment (any method)
  /setcookie/<name>/<value>      a page that sets the cookie name=value (path /)
  /redirect/<code>?to=<url>      a redirect of that status to url
  /slow/<ms>                     a small page, answered after ms milliseconds (at most 10 s)
  /iconlink?href=<url>[&rel=<r>] a page whose HEAD links its icon (rel "icon" unless given) at url
  /icon/ok                       a 16 x 16 icon file (opaque red)
  /icon/text                     an HTML page served as an icon (not an image)
  /icon/huge                     an icon file of 2 MiB (a valid header, then zeros)
Everything else is a file below --root (404 when missing). A file <name>.headers beside a served file
holds extra response header lines ("Name: value").
"""
import argparse
import base64
import html
import json
import os
import select
import socket
import struct
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def _icon_file(size):
    """A .ico of one size x size 32-bit image, opaque red, with its (clear) AND mask."""
    row_mask = ((size + 31) // 32) * 4
    pixels = b"\x00\x00\xff\xff" * (size * size)  # BGRA
    mask = b"\x00" * (row_mask * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TesselTestServer/1.0"

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_b64": base64.b64encode(body).decode("ascii"),
        }
        with self.server.log_lock:
            if self.server.log_path:
                with open(self.server.log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, code, body, content_type="text/html; charset=utf-8", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _stall(self, limit):
        self.close_connection = True
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.connection], [], [], 0.2)
            if readable:
                try:
                    if not self.connection.recv(1, socket.MSG_PEEK):
                        return  # the client gave up
                except OSError:
                    return
                time.sleep(0.2)
        self._send(200, b"<html><body>late</body></html>")

    def _handle(self):
        body = self._read_body()
        self._record(body)
        path, _, query_text = self.path.partition("?")
        query = urllib.parse.parse_qs(query_text)
        if path.startswith("/status/"):
            try:
                code = int(path[len("/status/"):])
            except ValueError:
                code = 400
            body = b"<html><title>status %d</title><body>status %d</body></html>" % (code, code)
            size = query.get("size", ["0"])[0]
            if size.isdigit() and int(size) > len(body):
                body = body[:-len(b"</body></html>")] + b" " * (int(size) - len(body)) + b"</body></html>"
            self._send(code, body)
            return
        if path.startswith("/attachment/"):
            name = path[len("/attachment/"):] or "file"
            self._send(200, ("attachment %s via %s\n" % (name, self.command)).encode(),
                       "application/octet-stream",
                       [("Content-Disposition", 'attachment; filename="%s"' % name)])
            return
        if path.startswith("/setcookie/"):
            parts = path[len("/setcookie/"):].split("/", 1)
            if len(parts) == 2 and parts[0]:
                cookie = "%s=%s; path=/" % (parts[0], parts[1])
                self._send(200, b"<html><title>cookie set</title><body>cookie set</body></html>",
                           extra=[("Set-Cookie", cookie)])
                return
        if path.startswith("/redirect/"):
            try:
                code = int(path[len("/redirect/"):])
            except ValueError:
                code = 302
            self._send(code, b"", extra=[("Location", query.get("to", ["/"])[0])])
            return
        if path.startswith("/slow/"):
            try:
                delay = min(int(path[len("/slow/"):]), 10000)
            except ValueError:
                delay = 0
            time.sleep(delay / 1000.0)
            self._send(200, b"<html><title>slow</title><body>slow page</body></html>")
            return
        if path == "/iconlink":
            href = query.get("href", [""])[0]
            rel = query.get("rel", ["icon"])[0]
            page = ('<html><head><title>icon link</title><link rel="stylesheet" href="/s.css">'
                    '<link rel="%s" href="%s"></head><body><p>A page with an icon link.</p>'
                    '</body></html>' % (html.escape(rel), html.escape(href)))
            self._send(200, page.encode())
            return
        if path == "/icon/ok":
            self._send(200, _icon_file(16), "image/x-icon")
            return
        if path == "/icon/text":
            self._send(200, b"<html><body>not an icon</body></html>", "image/x-icon")
            return
        if path == "/icon/huge":
            icon = _icon_file(16)
            self._send(200, icon + b"\0" * (2 * 1024 * 1024 - len(icon)), "image/x-icon")
            return
        if path.startswith("/stall/"):
            self._stall(60.0)
            return
        if path == "/echo":
            echo = {"method": self.command, "path": self.path,
                    "headers": [[k, v] for k, v in self.headers.items()],
                    "body_b64": base64.b64encode(body).decode("ascii")}
            self._send(200, json.dumps(echo).encode(), "application/json")
            return
        root = os.path.realpath(self.server.root)
        target = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if os.path.isdir(target):
            target = os.path.join(target, "index.html")
        if not target.startswith(root + os.sep) or not os.path.isfile(target):
            self._send(404, b"<html><title>Not Found</title><body>not found</body></html>")
            return
        with open(target, "rb") as f:
            data = f.read()
        extra = []
        ctype = "text/html; charset=utf-8" if target.endswith((".html", ".htm")) else "application/octet-stream"
        if target.endswith(".ico"):
            ctype = "image/x-icon"
        if os.path.isfile(target + ".headers"):
            with open(target + ".headers", encoding="utf-8") as f:
                for line in f:
                    if ":" in line:
                        name, value = line.split(":", 1)
                        if name.strip().lower() == "content-type":
                            ctype = value.strip()
                        else:
                            extra.append((name.strip(), value.strip()))
        self._send(200, data, ctype, extra)

    do_GET = do_POST = do_HEAD = do_PUT = _handle


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file")
    p.add_argument("--root", default=".")
    p.add_argument("--log")
    a = p.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    server.root = a.root
    server.log_path = a.log
    server.log_lock = threading.Lock()
    port = server.server_address[1]
    if a.port_file:
        tmp = a.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.replace(tmp, a.port_file)
    print(port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
