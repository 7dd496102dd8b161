#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's server (tools/web/serve.py) on a small site of its own, over http and https:
an idle client (connected, saying nothing, or half-way into its TLS handshake) holds up no one else; HTTP/1.1
keep-alive; the precompressed twin sent gzipped only to a browser that accepts it; 304 on an unchanged file; no
way out of the site folder; the local authority's certificate offered on https.
Prints one line; exits 1 with the reason on the first failure.
"""
import gzip
import http.client
import os
import re
import socket
import ssl
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
serve = os.path.join(here, "..", "..", "tools", "web", "serve.py")


def fail(why):
    print("serve test: FAILED: " + why)
    sys.exit(1)


def start(site, *tls):
    process = subprocess.Popen([sys.executable, serve, site, "0", "127.0.0.1", *tls], stderr=subprocess.PIPE, text=True)
    line = process.stderr.readline()
    found = re.search(r"listening on [\d.]+:(\d+)", line)
    if not found:
        process.kill()
        fail("serve.py did not start: " + line.strip())
    return process, int(found.group(1))


def still_open(sock):
    """True while the server keeps the connection: nothing to read, and no end of stream."""
    sock.setblocking(False)
    try:
        return sock.recv(1, socket.MSG_PEEK) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False
    finally:
        sock.setblocking(True)


def get(connection, path, headers=None):
    connection.request("GET", path, headers=headers or {})
    response = connection.getresponse()
    return response, response.read()


def main():
    work = tempfile.mkdtemp(prefix="deckguard-serve-")
    site = os.path.join(work, "site")
    os.makedirs(site)
    page = b"<!doctype html><title>Deckguard</title>\n"
    wasm = bytes(range(256)) * 400
    with open(os.path.join(site, "index.html"), "wb") as f:
        f.write(page)
    with open(os.path.join(site, "deckguard.wasm"), "wb") as f:
        f.write(wasm)
    with open(os.path.join(site, "deckguard.wasm.gz"), "wb") as f:
        f.write(gzip.compress(wasm, mtime=0))
    with open(os.path.join(work, "secret.txt"), "w") as f:
        f.write("outside the site")

    # Plain http.
    process, port = start(site)
    try:
        idle = socket.create_connection(("127.0.0.1", port))
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        response, body = get(connection, "/")
        if response.status != 200 or body != page:
            fail(f"the page behind an idle connection: {response.status}, {body[:40]!r}")
        if not still_open(idle):
            fail("the server dropped the idle connection before it answered the next client: one blocks the other")
        if response.version != 11:
            fail(f"the server speaks HTTP/{response.version / 10}, not HTTP/1.1")
        # The same connection again (keep-alive): the wasm, gzipped for a browser that accepts it.
        response, body = get(connection, "/deckguard.wasm?v=2", {"Accept-Encoding": "gzip, deflate, br"})
        if response.getheader("Content-Encoding") != "gzip" or gzip.decompress(body) != wasm:
            fail(f"the wasm to a gzip browser: encoding {response.getheader('Content-Encoding')}")
        if response.getheader("Vary") != "Accept-Encoding" or response.getheader("Content-Type") != "application/wasm":
            fail(f"the gzipped wasm's headers: Vary {response.getheader('Vary')}, {response.getheader('Content-Type')}")
        response, body = get(connection, "/deckguard.wasm")
        if response.getheader("Content-Encoding") is not None or body != wasm:
            fail("the wasm to a browser that takes no gzip is not the plain file")
        etag = response.getheader("ETag")
        response, body = get(connection, "/deckguard.wasm", {"If-None-Match": etag})
        if response.status != 304 or body:
            fail(f"an unchanged file answers {response.status}, not 304")
        for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/missing.js"]:
            response, body = get(connection, path)
            if response.status != 404:
                fail(f"{path} answers {response.status}, not 404")
        connection.close()
        idle.close()
    finally:
        process.kill()
        process.wait()

    # https, with a certificate authority and a server certificate of the test's own.
    tls = os.path.join(work, "tls")
    os.makedirs(tls)
    ca, ca_key, cert, key = (os.path.join(tls, n) for n in ("ca.pem", "ca.key", "server.pem", "server.key"))
    ext = os.path.join(tls, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\nsubjectAltName=IP:127.0.0.1\n")
    openssl = [
        ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
         "-keyout", ca_key, "-out", ca, "-subj", "/CN=serve test CA",
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"],
        ["req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
         "-out", os.path.join(tls, "server.csr"), "-subj", "/CN=serve test"],
        ["x509", "-req", "-in", os.path.join(tls, "server.csr"), "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
         "-days", "2", "-extfile", ext, "-out", cert],
    ]
    for args in openssl:
        subprocess.run(["openssl", *args], check=True, capture_output=True)
    process, port = start(site, "--tls", cert, key, ca)
    try:
        trusted = ssl.create_default_context(cafile=ca)
        # One client connected with nothing said, another half-way into its handshake.
        idle = socket.create_connection(("127.0.0.1", port))
        half = socket.create_connection(("127.0.0.1", port))
        half.sendall(b"\x16\x03\x01\x00\xc8\x01\x00\x00\xc4\x03\x03")  # the first bytes of a ClientHello
        connection = http.client.HTTPSConnection("127.0.0.1", port, context=trusted, timeout=60)
        response, body = get(connection, "/")
        if response.status != 200 or body != page:
            fail(f"the page over https behind idle clients: {response.status}")
        if not still_open(idle) or not still_open(half):
            fail("the https server dropped an idle client before it answered the next one: one blocks the other")
        response, body = get(connection, "/deckguard-ca.crt")
        with open(ca, "rb") as f:
            if response.status != 200 or body != f.read():
                fail(f"/deckguard-ca.crt answers {response.status}, not the authority's certificate")
        connection.close()
        idle.close()
        half.close()
    finally:
        process.kill()
        process.wait()
    print("serve test: passed (http and https: idle and half-open clients block no one, HTTP/1.1 keep-alive, "
          "gzip twin, 304, no way out of the site)")


if __name__ == "__main__":
    main()
