#!/usr/bin/python3
"""Writes the page fuzzer's seed inputs into tests/fuzz/pages_corpus: small PNG files of every
colour type and depth the loader meets (one bit grey as the built-in pages are, grey, grey with
alpha, RGB, RGBA, a palette with transparency, 16 bits, interlaced), a wide and a tall one, one
with a text chunk, and one cut short."""

import os
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(w, h, depth, colour, rows, extra=b"", interlace=0):
    head = struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def drawing(w, h):
    """A ring and a cross: 1 for ink, 0 for paper."""
    cx, cy, r = w / 2, h / 2, min(w, h) / 3
    return [[1 if abs(((x - cx) ** 2 + (y - cy) ** 2) ** 0.5 - r) < 1.5 or x == w // 2 else 0
             for x in range(w)] for y in range(h)]


def seeds():
    w, h = 28, 20
    ink = drawing(w, h)
    grey = [bytes(40 if v else 230 for v in row) for row in ink]
    bits = []
    for row in ink:
        packed = bytearray((w + 7) // 8)
        for x, v in enumerate(row):
            if not v:
                packed[x // 8] |= 0x80 >> (x % 8)
        bits.append(bytes(packed))
    yield "grey1", png(w, h, 1, 0, bits)
    yield "grey8", png(w, h, 8, 0, grey)
    yield "grey_alpha", png(w, h, 8, 4, [bytes(b for v in r for b in (v, 255 - v)) for r in grey])
    yield "rgb8", png(w, h, 8, 2, [bytes(b for v in r for b in (v, v // 2, 255 - v)) for r in grey])
    yield "rgba8", png(w, h, 8, 6, [bytes(b for v in r for b in (v, v, v, 128 + v // 2))
                                    for r in grey])
    yield "grey16", png(w, h, 16, 0, [b"".join(struct.pack(">H", v * 257) for v in r)
                                      for r in grey])
    yield "rgba16", png(w, h, 16, 6, [b"".join(struct.pack(">HHHH", v * 257, v * 257, 0, 65535)
                                               for v in r) for r in grey])
    palette = chunk(b"PLTE", bytes([0, 0, 0, 255, 255, 255, 200, 0, 0])) + chunk(b"tRNS", b"\xff\x00")
    yield "palette", png(w, h, 8, 3, [bytes(v for v in row) for row in ink], palette)
    yield "palette2", png(w, h, 2, 3, [bytes(((row[x] << 6) | (row[x + 1] << 4) | (row[x + 2] << 2) | row[x + 3])
                                              for x in range(0, w, 4)) for row in ink], palette)
    yield "interlaced", png(1, 1, 8, 0, [b"\x10"], interlace=1)
    yield "wide", png(900, 2, 8, 0, [bytes([0] * 900), bytes([255] * 900)])
    yield "tall", png(1, 600, 8, 0, [bytes([x % 256]) for x in range(600)])
    yield "text", png(w, h, 8, 0, grey, chunk(b"tEXt", b"Comment\0a teacher's page"))
    whole = png(w, h, 8, 0, grey)
    yield "cut", whole[: len(whole) // 2]


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages_corpus")
    os.makedirs(here, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
