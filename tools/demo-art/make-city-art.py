#!/usr/bin/env python3
"""Draws the demo's small city and UI textures as PNGs (RGBA, no dependencies).

Run once when the art changes; the PNGs are committed as content sources:
    tools/demo-art/make-city-art.py content/demo/city content/demo/ui
"""
import random
import struct
import sys
import zlib
from pathlib import Path

CLEAR = (0, 0, 0, 0)


def png(width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    rows = b"".join(
        b"\0" + b"".join(bytes(pixels[y * width + x]) for x in range(width)) for y in range(height)
    )
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = colour

    def disc(self, cx, cy, r, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.pixels[y * self.width + x] = colour

    def save(self, path):
        path.write_bytes(png(self.width, self.height, self.pixels))


def grass():
    rng = random.Random(7)
    c = Canvas(32, 32, (86, 160, 72, 255))
    for _ in range(60):
        x, y = rng.randrange(32), rng.randrange(32)
        c.rect(x, y, x + 1, y + 2, rng.choice([(70, 140, 60, 255), (110, 180, 84, 255)]))
    return c


def road():
    c = Canvas(32, 16, (70, 72, 78, 255))
    c.rect(0, 0, 32, 2, (190, 190, 184, 255))    # kerbs
    c.rect(0, 14, 32, 16, (190, 190, 184, 255))
    c.rect(2, 7, 14, 9, (240, 200, 60, 255))     # lane dashes
    c.rect(18, 7, 30, 9, (240, 200, 60, 255))
    return c


def building():
    # Light so the sprite's colour tints it; windows stay darker.
    c = Canvas(32, 64, (236, 232, 224, 255))
    c.rect(0, 0, 32, 4, (120, 112, 104, 255))    # cornice
    for row in range(6):
        for col in range(3):
            x, y = 4 + col * 9, 8 + row * 8
            c.rect(x, y, x + 6, y + 5, (60, 90, 130, 255))
            c.rect(x, y, x + 2, y + 2, (150, 190, 230, 255))
    c.rect(12, 56, 20, 64, (90, 60, 40, 255))   # door
    return c


def tree():
    c = Canvas(16, 24)
    c.rect(7, 14, 9, 24, (110, 74, 40, 255))
    c.disc(8, 8, 7, (52, 120, 52, 255))
    c.disc(6, 6, 3, (80, 150, 70, 255))
    return c


def car():
    c = Canvas(24, 12)
    c.rect(5, 1, 18, 6, (200, 40, 40, 255))      # cabin
    c.rect(7, 2, 11, 5, (170, 210, 240, 255))
    c.rect(12, 2, 16, 5, (170, 210, 240, 255))
    c.rect(1, 5, 23, 10, (220, 50, 50, 255))     # body
    c.rect(21, 6, 23, 8, (255, 230, 120, 255))   # headlight
    c.disc(6, 10, 2.2, (30, 30, 30, 255))
    c.disc(18, 10, 2.2, (30, 30, 30, 255))
    return c


def sun():
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, (255, 214, 90, 255))
    c.disc(8, 8, 5.5, (255, 236, 140, 255))
    return c


def panel():
    # Stretched five times by the UI: a light rim, a title band, a dark body.
    c = Canvas(64, 48, (200, 220, 255, 255))
    c.rect(2, 2, 62, 46, (20, 30, 60, 215))
    c.rect(2, 2, 62, 10, (40, 70, 140, 235))
    return c


def button():
    c = Canvas(32, 12, (150, 70, 0, 255))
    c.rect(1, 1, 31, 11, (250, 150, 30, 255))
    return c


def star():
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            if abs(x - 7.5) + abs(y - 7.5) <= 7:
                c.pixels[y * 16 + x] = (255, 220, 40, 255)
    return c


def ticket():
    # The scratch card's cover: gold with a darker rim and stripes.
    c = Canvas(120, 60, (214, 170, 60, 255))
    c.rect(0, 0, 120, 3, (150, 110, 30, 255))
    c.rect(0, 57, 120, 60, (150, 110, 30, 255))
    for x in range(6, 120, 14):
        c.rect(x, 6, x + 4, 54, (236, 200, 96, 255))
    return c


def prize():
    c = Canvas(120, 60, (240, 244, 250, 255))
    c.disc(60, 30, 22, (60, 170, 90, 255))
    c.disc(60, 30, 12, (250, 230, 80, 255))
    return c


def strip():
    c = Canvas(16, 16, (90, 110, 160, 230))
    c.rect(1, 1, 15, 15, (50, 64, 110, 230))
    return c


def tile():
    c = Canvas(60, 60, (230, 120, 60, 255))
    c.rect(3, 3, 57, 57, (250, 190, 110, 255))
    c.disc(30, 30, 14, (200, 80, 40, 255))
    return c


def tag():
    c = Canvas(100, 18, (120, 190, 240, 255))
    c.rect(2, 2, 98, 16, (170, 220, 250, 255))
    return c


def face(mouth):
    def draw():
        c = Canvas(20, 20)
        c.disc(10, 10, 9.5, (250, 200, 40, 255))
        c.disc(6.5, 7.5, 1.6, (90, 50, 10, 255))
        c.disc(13.5, 7.5, 1.6, (90, 50, 10, 255))
        c.rect(5, 12, 15, 12 + mouth, (150, 40, 30, 255))
        return c
    return draw


def heart():
    c = Canvas(20, 20)
    c.disc(6.5, 7, 5, (220, 40, 70, 255))
    c.disc(13.5, 7, 5, (220, 40, 70, 255))
    for y in range(9, 19):
        half = (19 - y) * 0.9
        c.rect(int(10 - half), y, int(10 + half + 1), y + 1, (220, 40, 70, 255))
    return c


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    for name, draw in [("grass", grass), ("road", road), ("building", building),
                       ("tree", tree), ("car", car), ("sun", sun)]:
        draw().save(out / f"{name}.png")
    ui = Path(sys.argv[2]) if len(sys.argv) > 2 else out / "ui"
    ui.mkdir(parents=True, exist_ok=True)
    for name, draw in [("panel", panel), ("button", button), ("star", star), ("ticket", ticket),
                       ("prize", prize), ("strip", strip), ("tile", tile), ("tag", tag),
                       ("1f600", face(3)), ("1f60a", face(1)), ("2764", heart)]:
        draw().save(ui / f"{name}.png")


if __name__ == "__main__":
    main()
