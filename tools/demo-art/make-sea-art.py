#!/usr/bin/env python3
"""Draws the demo's sea textures as PNGs (RGBA, no dependencies).

Run once when the art changes; the PNGs are committed as content sources:
    tools/demo-art/make-sea-art.py content/demo/sea
"""
import math
import struct
import sys
import zlib
from pathlib import Path

CLEAR = (0, 0, 0, 0)


def png(width, height, pixel):
    """`pixel(x, y)` with y up, as the sprites are seen."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, height - 1 - y)) for x in range(width))
        for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def rgb(c, a=255):
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255, a)


def water(x, y):
    wave = (x + 2 * (y // 8)) % 16 < 2 and y % 8 == 3
    return rgb(0x3A7FBA) if wave else rgb(0x2E6FA8)


def island(x, y):
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15.5:
        return CLEAR
    return rgb(0x5FA04A) if d < 10 else rgb(0xE3C98A)


def ship(x, y):
    # Bow to the right: a hull, a mast and two sails.
    if 4 <= y <= 8 and 3 + (8 - y) // 2 <= x <= 17 + (y - 4):
        return rgb(0x8A5A2B) if y > 4 else rgb(0x5A3A1B)
    if x == 10 and 9 <= y <= 21:
        return rgb(0x5A3A1B)
    if 11 <= x <= 18 and 10 <= y <= 20 and (x - 11) <= (20 - y) * 0.8:
        return rgb(0xF4F1E8)
    if 4 <= x <= 9 and 11 <= y <= 18 and (9 - x) <= (y - 11) * 0.7:
        return rgb(0xE0D8C4)
    return CLEAR


def flag(colour):
    def pixel(x, y):
        if x == 2 and 0 <= y <= 15:
            return rgb(0x4A4A4A)
        if 3 <= x <= 14 and 8 <= y <= 15 and x - 3 <= (15 - y) * 2 + 6:
            return rgb(colour)
        return CLEAR
    return pixel


def whirl(x, y):
    d = math.hypot(x - 11.5, y - 11.5)
    if d > 11.5:
        return CLEAR
    a = math.atan2(y - 11.5, x - 11.5)
    return rgb(0xCFE8F5) if int((a + d * 0.6) * 3 / math.pi) % 2 == 0 else rgb(0x5B9BD0, 200)


ART = {
    "water.png": (32, water),
    "island.png": (32, island),
    "ship.png": (24, ship),
    "npc_closed.png": (16, flag(0x8C8C8C)),
    "npc_open.png": (16, flag(0xF2B233)),
    "whirl.png": (24, whirl),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-sea-art.py <sea folder>")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, (size, pixel) in ART.items():
        (out / name).write_bytes(png(size, size, pixel))


if __name__ == "__main__":
    main()
