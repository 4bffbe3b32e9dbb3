#!/usr/bin/env python3
"""Serves the web page's site (build-web/site/) on this machine, as a static
host does: the folder's files and nothing else (no listing, no subfolders),
the text and code gzip'ed for a browser that accepts it, compressed once
when first asked for.

    site_server.py FOLDER [PORT]    serve on 127.0.0.1:PORT (0 or none: a free
                                    port) until Ctrl-C

The browser tests use SiteServer, with files replaced by bytes of their own.
"""
import gzip
import http.server
import os
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".data": "application/octet-stream",
}
# Sent gzip'ed: what compresses. The .data is gzip'ed already (the page
# inflates it) and the icon is a PNG.
COMPRESSED = {".html", ".js", ".wasm", ".txt"}


class SiteServer:
    """Serves `folder` on 127.0.0.1:`port` (0: a free one) in a thread of
    its own until closed. `replaced` maps a path ("/sprite-demo.data") to the
    bytes served in its place."""

    def __init__(self, folder, port=0, replaced=None):
        replaced = dict(replaced or {})
        gzipped = {}
        lock = threading.Lock()

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_HEAD(self):
                self.answer(body=False)

            def do_GET(self):
                self.answer(body=True)

            def answer(self, body):
                path = self.path.split("?", 1)[0]
                if path == "/":
                    path = "/index.html"
                name = path[1:]
                ext = os.path.splitext(name)[1]
                file = os.path.join(folder, name)
                if path in replaced:
                    data = replaced[path]
                elif "/" in name or name.startswith(".") or ext not in TYPES or not os.path.isfile(file):
                    return self.refuse(body)
                else:
                    with open(file, "rb") as f:
                        data = f.read()
                encoding = None
                if ext in COMPRESSED and "gzip" in self.headers.get("Accept-Encoding", ""):
                    with lock:
                        key = (path, hash(data))
                        if key not in gzipped:
                            gzipped[key] = gzip.compress(data, 9, mtime=0)
                        data = gzipped[key]
                    encoding = "gzip"
                self.send_response(200)
                self.send_header("Content-Type", TYPES[ext])
                self.send_header("Content-Length", str(len(data)))
                if encoding:
                    self.send_header("Content-Encoding", encoding)
                self.send_header("Vary", "Accept-Encoding")
                self.send_header("Cache-Control", "no-cache")
                self.end_headers()
                if body:
                    self.wfile.write(data)

            def refuse(self, body):
                message = b"Not found\n"
                self.send_response(404)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(message)))
                self.end_headers()
                if body:
                    self.wfile.write(message)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server.server_address[1]

    def url(self, name=""):
        return f"http://127.0.0.1:{self.port}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def main():
    if len(sys.argv) not in (2, 3) or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: site_server.py FOLDER [PORT]")
    server = SiteServer(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 0)
    print(f"The page: {server.url()} (Ctrl-C stops)", flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()


if __name__ == "__main__":
    main()
