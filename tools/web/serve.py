#!/usr/bin/env python3
"""Serves the web build on a loopback address: tools/web/serve.py SITE_DIR [--port N].

The game runs threads, which a browser allows only to a cross-origin isolated page:
every answer carries the two headers that make it one. Loopback only: this is a
developer's server, not one to put on a network.
"""
import argparse
import functools
import gzip
import http.server
import os
import sys
import threading


class _Bytes:
    """A finished answer body, read as the handler reads a file."""

    def __init__(self, data):
        self.data = data

    def read(self, *_):
        data, self.data = self.data, b""
        return data

    def close(self):
        pass


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    # The game's files shrink to about a third with gzip: compressed once per version
    # of a file, kept in memory.
    _compressed = {}
    _lock = threading.Lock()

    def send_head(self):
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts or not os.path.isfile(path) or self.headers.get("Range"):
            return super().send_head()
        try:
            stat = os.stat(path)
            key = (path, stat.st_mtime_ns, stat.st_size)
            with self._lock:
                body = self._compressed.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), compresslevel=6)
                with self._lock:
                    for old in [k for k in self._compressed if k[0] == path]:
                        del self._compressed[old]
                    self._compressed[key] = body
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return _Bytes(body)

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        # A rebuilt game is what the next reload gets.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8080, help="0 takes a free port")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        sys.exit(f"serve: cannot listen on 127.0.0.1:{args.port}: {error.strerror} (choose another with --port)")
    server.verbose = args.verbose
    print(f"Colony: http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
