#!/usr/bin/python3
"""Serves the built page (build-web/web) as a static host should: the .br or .gz copy beside a
file when the browser takes that encoding (Content-Encoding, Vary), the types the page needs
(application/wasm for streaming compilation, application/manifest+json), and cache headers that
make a browser ask again for every file (their names carry no version; the service worker keeps
the offline copy), with ETag and Last-Modified so that an unchanged file costs a 304.

  web_serve.py DIR [--port PORT] [--bind ADDRESS]

--port 0 picks a free port. The first line on stdout is "serving http://ADDRESS:PORT/".
"""
import argparse
import email.utils
import hashlib
import http.server
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def file(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None
        return full

    def do_HEAD(self):
        self.serve(body=False)

    def do_GET(self):
        self.serve(body=True)

    def serve(self, body):
        full = self.file()
        if full is None or full.endswith((".br", ".gz")):
            self.send_error(404)
            return
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        sent, encoding = full, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(full + suffix):
                sent, encoding = full + suffix, name
                break
        info = os.stat(sent)
        tag = '"' + hashlib.sha1(f"{sent}:{info.st_size}:{info.st_mtime_ns}".encode()).hexdigest()[:20] + '"'
        headers = {
            "Content-Type": TYPES.get(os.path.splitext(full)[1], "application/octet-stream"),
            "Cache-Control": "no-cache",
            "ETag": tag,
            "Last-Modified": email.utils.formatdate(info.st_mtime, usegmt=True),
            "Vary": "Accept-Encoding",
            "X-Content-Type-Options": "nosniff",
        }
        if encoding:
            headers["Content-Encoding"] = encoding
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            for key in ("Cache-Control", "ETag", "Vary"):
                self.send_header(key, headers[key])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(info.st_size))
        self.end_headers()
        if body:
            with open(sent, "rb") as f:
                self.wfile.write(f.read())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"web_serve.py: no index.html in {args.dir}: build the page with tools/web.sh")
    Handler.root = os.path.realpath(args.dir)
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    print(f"serving http://{args.bind}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
