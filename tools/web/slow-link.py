#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A slow link on this computer, for measuring the page's first load as a phone on a poor network sees it: a TCP
proxy on 127.0.0.1 that delays every byte by half the round trip in each direction and shares one rate per
direction among all connections (as one radio link would). Only loopback: it forwards to 127.0.0.1 alone.

    slow-link.py LISTEN_PORT TARGET_PORT [--mbit 10] [--rtt-ms 40]

Prints "slow-link: listening on 127.0.0.1:PORT" once ready (PORT 0 takes a free one); Ctrl-C or SIGTERM stops it.
tools/web/cold-start.mjs uses it.
"""
import argparse
import asyncio
import collections
import sys
import time


class Direction:
    """One direction of the link: every chunk leaves after the one-way delay and after the chunks before it."""

    def __init__(self, bits_per_second, delay):
        self.rate = bits_per_second / 8.0
        self.delay = delay
        self.free_at = 0.0

    def departure(self, size):
        now = time.monotonic()
        start = max(now, self.free_at)
        self.free_at = start + size / self.rate
        return self.free_at + self.delay


async def pump(reader, writer, direction):
    queue = collections.deque()
    arrived = asyncio.Event()
    done = False

    async def deliver():
        while True:
            while not queue:
                if done:
                    return
                arrived.clear()
                await arrived.wait()
            due, chunk = queue.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            if chunk is None:
                writer.write_eof() if writer.can_write_eof() else writer.close()
                return
            writer.write(chunk)
            await writer.drain()

    sender = asyncio.ensure_future(deliver())
    try:
        while True:
            chunk = await reader.read(16384)
            if not chunk:
                queue.append((time.monotonic() + direction.delay, None))
                arrived.set()
                break
            queue.append((direction.departure(len(chunk)), chunk))
            arrived.set()
    except (ConnectionError, OSError):
        pass
    finally:
        done = True
        arrived.set()
    try:
        await sender
    except (ConnectionError, OSError):
        pass


async def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("listen", type=int)
    parser.add_argument("target", type=int)
    parser.add_argument("--mbit", type=float, default=10)
    parser.add_argument("--rtt-ms", type=float, default=40)
    options = parser.parse_args(argv)
    down = Direction(options.mbit * 1e6, options.rtt_ms / 2000)
    up = Direction(options.mbit * 1e6, options.rtt_ms / 2000)

    async def connection(client_reader, client_writer):
        await asyncio.sleep(options.rtt_ms / 1000)  # the TCP handshake's round trip
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", options.target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, up), pump(server_reader, client_writer, down))
        for w in (client_writer, server_writer):
            try:
                w.close()
            except OSError:
                pass

    server = await asyncio.start_server(connection, "127.0.0.1", options.listen)
    print("slow-link: listening on 127.0.0.1:%d" % server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main(sys.argv[1:]))
    except KeyboardInterrupt:
        pass
