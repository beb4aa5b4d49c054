#!/usr/bin/env python3
"""Draws the demo's traffic pictures (walkers, cars, fire engines, lights,
a spark and a flag) as PNGs with the city art's canvas.

Run once when the art changes; the PNGs are committed as content sources:
    tools/demo-art/make-npc-art.py content/demo/npc
"""
import importlib.util
import math
import sys
from pathlib import Path

_spec = importlib.util.spec_from_file_location(
    "city_art", Path(__file__).with_name("make-city-art.py"))
city_art = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(city_art)
Canvas, CLEAR = city_art.Canvas, city_art.CLEAR

SKIN = (241, 194, 150, 255)


def painted(width, height, colour_at):
    c = Canvas(width, height)
    c.pixels = [colour_at(x, y) for y in range(height) for x in range(width)]
    return c


def inside(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def within(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def walker(back):
    def colour(x, y):
        if within(x, y, 15, 8, 7):
            return (90, 60, 40, 255) if back else SKIN  # hair from behind
        if inside(x, y, 7, 15, 23, 34):
            return (40, 70, 200, 255) if back else (61, 90, 254, 255)
        if inside(x, y, 2, 16, 7, 30) or inside(x, y, 23, 16, 28, 30):
            return SKIN
        if inside(x, y, 8, 34, 14, 48) or inside(x, y, 16, 34, 22, 48):
            return (50, 50, 60, 255)
        return CLEAR
    return painted(30, 50, colour)


def vehicle(body, back, stripe=None):
    def colour(x, y):
        if within(x, y, 22, 52, 8) or within(x, y, 74, 52, 8):
            return (30, 30, 30, 255)
        if inside(x, y, 4, 22, 92, 50):
            return stripe if stripe and inside(x, y, 4, 36, 92, 40) else body
        if inside(x, y, 20, 6, 76, 22):
            window = inside(x, y, 26, 10, 70, 20) if back else inside(x, y, 30, 10, 66, 20)
            return (180, 220, 250, 255) if window else body
        return CLEAR
    return painted(96, 60, colour)


def headlight():
    # A cone widening to the left from its lamp at the right edge.
    def colour(x, y):
        reach = (39 - x) / 40.0
        return (255, 240, 150, int(200 * (1 - reach))) if abs(y - 12) <= 3 + reach * 9 else CLEAR
    return painted(40, 24, colour)


def dot(colour):
    return painted(12, 12, lambda x, y: colour if within(x, y, 6, 6, 6) else CLEAR)


def spark():
    def colour(x, y):
        arm = abs(x - 8) <= 1 or abs(y - 8) <= 1 or within(x, y, 8, 8, 3)
        return (255, 255, 220, 255) if abs(x - 8) + abs(y - 8) <= 8 and arm else CLEAR
    return painted(16, 16, colour)


def flag(wave):
    def colour(x, y):
        if inside(x, y, 0, 0, 3, 40):
            return (120, 120, 120, 255)
        lift = int(3 * math.sin((x + wave * 6) / 4.0))
        return (230, 57, 70, 255) if inside(x, y - lift, 3, 4, 28, 20) else CLEAR
    return painted(30, 40, colour)


YELLOW, RED, WHITE = (242, 204, 56, 255), (214, 40, 40, 255), (255, 255, 255, 255)
PICTURES = {
    "walker_front": lambda: walker(False),
    "walker_back": lambda: walker(True),
    "car_front": lambda: vehicle(YELLOW, False),
    "car_back": lambda: vehicle(YELLOW, True),
    "truck_front": lambda: vehicle(RED, False, WHITE),
    "truck_back": lambda: vehicle(RED, True, WHITE),
    "headlight": headlight,
    "lamp": lambda: dot((255, 230, 120, 255)),
    "siren": lambda: dot((60, 120, 255, 255)),
    "spark": spark,
    "flag_a": lambda: flag(0),
    "flag_b": lambda: flag(1),
}


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "content/demo/npc")
    out.mkdir(parents=True, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().save(out / f"{name}.png")


if __name__ == "__main__":
    main()
