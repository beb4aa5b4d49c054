#!/usr/bin/env python3
"""Draws the demo's race textures as PNGs (RGBA, no dependencies).

Run once when the art changes; the PNGs are committed as content sources:
    tools/demo-art/make-race-art.py content/demo/race
"""
import sys
from pathlib import Path

from importlib.machinery import SourceFileLoader

# The sea script's PNG writer and colour helper serve here too.
sea = SourceFileLoader("sea_art", str(Path(__file__).with_name("make-sea-art.py"))).load_module()
png, rgb, CLEAR = sea.png, sea.rgb, sea.CLEAR


def car(body, roof):
    """20 x 40, front up: wheels, body, windscreen and roof."""
    def pixel(x, y):
        if (x <= 2 or x >= 17) and (5 <= y <= 11 or 28 <= y <= 34):
            return rgb(0x202020)
        if 3 <= x <= 16 and 1 <= y <= 38:
            if 5 <= x <= 14 and 24 <= y <= 28:
                return rgb(0x9FD3F0)  # windscreen
            if 6 <= x <= 13 and 12 <= y <= 23:
                return rgb(roof)
            if y >= 36 and (x <= 5 or x >= 14):
                return rgb(0xFFF4B0)  # headlights
            return rgb(body)
        return CLEAR
    return pixel


def barrier(x, y):
    """24 x 24 road block: red and white stripes on a grey frame."""
    if x < 1 or x > 22 or y < 4 or y > 19:
        return CLEAR
    if y < 6 or y > 17 or x < 3 or x > 20:
        return rgb(0x5A5A5A)
    return rgb(0xD8342C) if ((x + y) // 4) % 2 == 0 else rgb(0xF4F4F4)


def star(x, y):
    """16 x 16 pickup: a gold diamond with a light core."""
    d = abs(x - 7.5) + abs(y - 7.5)
    if d > 7.5:
        return CLEAR
    return rgb(0xFFF2A0) if d < 3 else rgb(0xF2B233)


def road(x, y):
    """32 x 32 tile of asphalt with kerbs at the sides and a dashed centre line."""
    if x == 0 or x == 31:
        return rgb(0xD8342C) if (y // 4) % 2 == 0 else rgb(0xF4F4F4)
    if x in (15, 16) and (y // 4) % 2 == 0:
        return rgb(0xEDEDED)
    if x in (8, 23) and (y // 8) % 2 == 0:
        return rgb(0x8A8A8A)
    return rgb(0x4A4A52)


def checker(x, y):
    """32 x 4 finish band."""
    return rgb(0xF4F4F4) if ((x // 2) + (y // 2)) % 2 == 0 else rgb(0x202020)


def flame(x, y):
    """8 x 16 flame, hot at the root."""
    half = 4 * (1 - y / 16)
    if abs(x - 3.5) > half:
        return CLEAR
    return rgb(0xFFE070, 230) if y < 5 else rgb(0xF27A1A, 210)


ART = {
    "player.png": (20, 40, car(0x2F6FD8, 0x1F4FA0)),
    "rival.png": (20, 40, car(0xD8342C, 0x982420)),
    "traffic.png": (20, 40, car(0x3FA04A, 0x2A7034)),
    "barrier.png": (24, 24, barrier),
    "pickup.png": (16, 16, star),
    "road.png": (32, 32, road),
    "finish.png": (32, 4, checker),
    "flame.png": (8, 16, flame),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-race-art.py <race folder>")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, (width, height, pixel) in ART.items():
        (out / name).write_bytes(png(width, height, pixel))


if __name__ == "__main__":
    main()
