#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves the browser build's site folder (bin/web runs it).

    serve.py SITE PORT ADDRESS [--tls CERT KEY CA_CERT]

Plain http on 127.0.0.1 by default. With --tls it speaks https with that certificate and key, and also offers
the local certificate authority's certificate (never its key) at /deckguard-ca.crt, so a phone on the same network
can fetch it and trust it.

HTTP/1.1 with keep-alive. Each connection has its own thread, and its TLS handshake happens there too, so a client
that connects and then says nothing (a phone dropping off the network half-way) never holds up another; an idle
or stalled connection is closed after a while. A file with a precompressed twin beside it (deckguard.wasm.gz, made
by the build) is sent as that twin with "Content-Encoding: gzip" to a browser that accepts it. Every answer asks
the browser to check back (no-cache, answered with 304 when nothing changed), so a new build shows at once.
"""
import email.utils
import http.server
import os
import socket
import ssl
import sys
import urllib.parse

IDLE_SECONDS = 30       # a keep-alive connection with no request, or a request that stalls, is closed after this
HANDSHAKE_SECONDS = 10  # a TLS client that has not finished its handshake by then is dropped


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "deckguard-serve"
    timeout = IDLE_SECONDS
    types = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".json": "application/json",
        ".png": "image/png",
        ".svg": "image/svg+xml",
        ".crt": "application/x-x509-ca-cert",
    }
    site = "."
    ca_file = None

    def log_message(self, format, *args):  # one line a request on stderr, as before
        sys.stderr.write("%s - %s\n" % (self.address_string(), format % args))

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def plain(self, code, text):
        data = (text + "\n").encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def file_for(self, path):
        """The site's file for a request path, or None. Never anything outside the site folder."""
        parts = [p for p in urllib.parse.unquote(path).split("/") if p not in ("", ".")]
        if any(p == ".." or "\\" in p or "\0" in p for p in parts):
            return None
        if self.ca_file and parts == ["deckguard-ca.crt"]:
            return self.ca_file
        file = os.path.join(self.site, *parts)
        if os.path.isdir(file):
            file = os.path.join(file, "index.html")
        return file if os.path.isfile(file) else None

    def answer(self, body):
        path = urllib.parse.urlsplit(self.path).path
        file = self.file_for(path)
        if file is None:
            self.plain(404, "not found")
            return
        stat = os.stat(file)
        modified = email.utils.formatdate(int(stat.st_mtime), usegmt=True)
        zipped = file + ".gz"
        has_twin = os.path.isfile(zipped) and os.stat(zipped).st_mtime >= stat.st_mtime
        accepts = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        use_twin = has_twin and "gzip" in accepts
        since = self.headers.get("If-Modified-Since")
        etag = '"%x-%x%s"' % (int(stat.st_mtime), stat.st_size, "-gz" if use_twin else "")
        fresh = self.headers.get("If-None-Match") == etag or (
            since is not None and self.headers.get("If-None-Match") is None and since == modified)
        extension = os.path.splitext(file)[1]
        self.send_response(304 if fresh else 200)
        self.send_header("Content-Type", self.types.get(extension, "application/octet-stream"))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Last-Modified", modified)
        self.send_header("ETag", etag)
        if has_twin:
            self.send_header("Vary", "Accept-Encoding")
        if fresh:
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        source = zipped if use_twin else file
        if use_twin:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.stat(source).st_size))
        self.end_headers()
        if not body:
            return
        with open(source, "rb") as f:
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    break
                self.wfile.write(chunk)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls = None  # an ssl.SSLContext for https

    def finish_request(self, request, client_address):
        # In the connection's own thread: the TLS handshake, with its own deadline, then the requests.
        if self.tls is not None:
            request.settimeout(HANDSHAKE_SECONDS)
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                return
            try:
                super().finish_request(request, client_address)
            finally:
                try:
                    request.close()
                except OSError:
                    pass
            return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        # A client gone mid-answer is no news; anything else is printed as before.
        if isinstance(sys.exc_info()[1], (ConnectionError, socket.timeout, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


def main(argv):
    if len(argv) not in (4, 8) or (len(argv) == 8 and (argv[4] != "--tls" or argv[7].startswith("--"))):
        sys.stderr.write(__doc__)
        return 2
    site, port, address = argv[1], int(argv[2]), argv[3]
    Handler.site = os.path.abspath(site)
    server = Server((address, port), Handler)
    if len(argv) == 8:
        cert, key = argv[5], argv[6]
        Handler.ca_file = argv[7] if os.path.exists(argv[7]) else None
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.tls = context
    print("serve.py: listening on %s:%d" % server.server_address[:2], file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
