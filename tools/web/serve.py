#!/usr/bin/env python3
"""Serves the browser build's site folder (bin/web runs it).

    serve.py SITE PORT ADDRESS [--tls CERT KEY CA_CERT]

Plain http on 127.0.0.1 by default. With --tls it speaks https with that certificate and key, and also offers
the local certificate authority's certificate (never its key) at /deckguard-ca.crt, so a phone on the same network
can fetch it and trust it. Every answer asks the browser to check back (no-cache), so a new build shows at once.
"""
import functools
import http.server
import os
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }
    ca_file = None

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        if self.ca_file and self.path.split("?")[0] == "/deckguard-ca.crt":
            with open(self.ca_file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/x-x509-ca-cert")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def main(argv):
    if len(argv) not in (4, 8) or (len(argv) == 8 and (argv[4] != "--tls" or argv[7].startswith("--"))):
        sys.stderr.write(__doc__)
        return 2
    site, port, address = argv[1], int(argv[2]), argv[3]
    handler = functools.partial(Handler, directory=site)
    server = http.server.ThreadingHTTPServer((address, port), handler)
    if len(argv) == 8:
        cert, key = argv[5], argv[6]
        Handler.ca_file = argv[7] if os.path.exists(argv[7]) else None
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
