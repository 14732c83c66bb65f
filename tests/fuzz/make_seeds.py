#!/usr/bin/python3
"""Writes the fuzzer's seed inputs into tests/fuzz/corpus: a few sequences in the input format
of events_fuzzer.cpp that reach each part of the window (strokes, the eraser, pages, the kettle,
the palette, undo, double clicks, timers, far-away coordinates)."""

import os
import struct

LEFT, SHIFT, CTRL, DOUBLE = 8, 1, 4, 64


def coord(v):
    if isinstance(v, str):  # an extreme, by its index
        return bytes([0xF8 + int(v)])
    k = v + 100
    assert 0 <= k < 1000
    return bytes([k >> 8, k & 0xFF])


def move(x, y, shift=LEFT):
    return bytes([0, shift]) + coord(x) + coord(y)


def down(x, y, button=0, shift=LEFT):
    return bytes([1, button, shift]) + coord(x) + coord(y)


def up(x, y, button=0, shift=0):
    return bytes([2, button, shift]) + coord(x) + coord(y)


def click(x, y):
    return down(x, y) + up(x, y)


def double(x, y):
    return bytes([3]) + coord(x) + coord(y)


def key(index, shift=0):
    return bytes([4, index, shift])


def tick(ms16):
    return bytes([6, ms16])


def update():
    return bytes([7])


def stroke(points):
    out = down(*points[0])
    for p in points[1:]:
        out += move(*p)
    return out + up(*points[-1]) + update()


PEN, ERASER, KETTLE = (44, 65), (44, 135), (44, 205)
THIN, MEDIUM, THICK = (44, 257), (44, 287), (44, 317)
THUMBS = [(88 + 37 + 80 * i, 566) for i in range(6)]  # clear, then the five pages

seeds = {
    "pencil": stroke([(150, 150), (300, 160), (450, 300), (700, 500)]),
    "widths": click(*THICK) + stroke([(100, 100), (600, 100)]) + click(*THIN)
    + stroke([(100, 200), (600, 400)]),
    "eraser": click(*THUMBS[3]) + click(*ERASER) + stroke([(90, 40), (790, 530), (90, 530)]),
    "kettle": click(*THUMBS[1]) + click(*KETTLE) + click(400, 300) + click(200, 200)
    + update(),
    "palette": down(44, 400) + move(44, 450) + move(60, 520) + up(60, 520) + click(44, 340)
    + click(*KETTLE) + click(300, 300),
    "undo": click(*THUMBS[5]) + stroke([(200, 200), (400, 400)]) + key(1, CTRL) + key(2, CTRL)
    + key(1, CTRL | SHIFT) + update(),
    "double": double(400, 300) + double(*THUMBS[2]) + double(*PEN) + tick(40) + update(),
    "far": down(400, 300) + move("0", "7") + move("7", "0") + move(400, 300) + up("1", "6")
    + move(-100, 899, 0) + update(),
    "buttons": down(300, 300, 1) + move(400, 400, LEFT | 16) + up(400, 400, 1) + down(300, 300, 2)
    + up(300, 300, 2) + key(7) + key(4, SHIFT) + update(),
    # The kettle poured across a page, outlines and all.
    "kettle_sweep": click(*THUMBS[1]) + click(*KETTLE)
    + b"".join(click(x, 300) for x in range(100, 780, 7)) + update(),
    "clear": click(*THUMBS[4]) + click(*THUMBS[0]) + click(*KETTLE) + click(350, 250) + update(),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
print(f"{len(seeds)} seeds in {here}")
