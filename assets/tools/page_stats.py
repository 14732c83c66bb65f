#!/usr/bin/env python3
"""Measures a rendered colouring page (assets/png/page_*.png).

Usage: page_stats.py [--map OUT.ppm] PAGE.png [MIN_AREAS MAX_AREAS MIN_LINE MAX_LINE]

Prints the colours used, the corner pixels, the white areas (4-connected: count,
smallest ones with a point inside each), the white areas that touch another only
at a corner (a 2 x 2 block of two white pixels of different areas on one diagonal
and two black ones on the other) and the outline thickness. With the four
limits it also says PASS or FAIL and exits with 1 on failure. --map writes a copy
of the page marking lines thicker than MAX_LINE by the disc measure in red (by the
run measure only in orange), ridge pixels thinner than MIN_LINE in blue and white
areas under 30 pixels in green.

Outline thickness is measured two ways:
- run: the shortest black run through a pixel along the horizontal, vertical and
  both diagonal directions (diagonal runs count sqrt(2) per pixel). Along a line of
  thickness t every pixel measures about t. The thinnest line is judged by this on
  the middle (ridge) pixels only, those no nearer to white than any of their
  eight neighbours, since the rim of a rounded line end measures thinner than
  the line is. Where lines join, runs are longer than the lines.
- disc: the widest black disc, 2 * (distance to the nearest white pixel) - 1, which
  reads even thicknesses one pixel low but stays honest where lines join. The
  thickest line is judged by this.

Needs ImageMagick's convert to decode the PNG; everything else is plain python3.
"""

import math
import subprocess
import sys


def load(path):
    pgm = subprocess.run(["convert", path, "-depth", "8", "pgm:-"], check=True,
                         capture_output=True).stdout
    fields = []
    pos = 0
    while len(fields) < 4:
        while pgm[pos:pos + 1].isspace():
            pos += 1
        if pgm[pos:pos + 1] == b"#":
            while pgm[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not pgm[pos:pos + 1].isspace():
            pos += 1
        fields.append(pgm[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, pgm[pos:pos + width * height]


def white_areas(width, height, pix, label):
    areas = []
    for start in range(width * height):
        if pix[start] != 255 or label[start] >= 0:
            continue
        idx = len(areas)
        label[start] = idx
        stack = [start]
        count = 0
        sx = sy = 0
        while stack:
            p = stack.pop()
            count += 1
            y, x = divmod(p, width)
            sx += x
            sy += y
            for q, ok in ((p - 1, x > 0), (p + 1, x < width - 1), (p - width, y > 0),
                          (p + width, y < height - 1)):
                if ok and pix[q] == 255 and label[q] < 0:
                    label[q] = idx
                    stack.append(q)
        areas.append((count, start % width, start // width))
    return areas


def corner_contacts(width, height, pix, label):
    """Pairs of white areas that meet only at a corner, each with the first such point."""
    pairs = {}
    for y in range(height - 1):
        for x in range(width - 1):
            p = y * width + x
            a, b, c, d = p, p + 1, p + width, p + width + 1
            for w1, w2, k1, k2 in ((a, d, b, c), (b, c, a, d)):
                if pix[w1] == 255 and pix[w2] == 255 and pix[k1] != 255 and pix[k2] != 255:
                    pair = tuple(sorted((label[w1], label[w2])))
                    pairs.setdefault(pair, (x, y))
    return pairs


def write_map(out, width, height, pix, local, disc, ridge_at, label, areas, lo_line, hi_line):
    rgb = bytearray()
    for p in range(width * height):
        if pix[p] == 255:
            rgb += b"\x00\xd0\x00" if areas[label[p]][0] < 30 else b"\xff\xff\xff"
        elif disc[p] > hi_line + 0.5:
            rgb += b"\xff\x00\x00"
        elif local[p] > hi_line + 0.5:
            rgb += b"\xff\xb0\x00"
        elif p in ridge_at and local[p] < lo_line:
            rgb += b"\x00\x00\xff"
        else:
            rgb += b"\x00\x00\x00"
    with open(out, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + bytes(rgb))


def run_lengths(width, height, black, dx, dy):
    """Length of the black run through each pixel along (dx, dy)."""
    runs = [0] * (width * height)
    for p in range(width * height):
        if not black[p] or runs[p]:
            continue
        y, x = divmod(p, width)
        # Only start at the first pixel of a run.
        px, py = x - dx, y - dy
        if 0 <= px < width and 0 <= py < height and black[py * width + px]:
            continue
        members = []
        while 0 <= x < width and 0 <= y < height and black[y * width + x]:
            members.append(y * width + x)
            x += dx
            y += dy
        for q in members:
            runs[q] = len(members)
    return runs


def thickness(width, height, pix, dist):
    black = [v == 0 for v in pix]
    dirs = ((1, 0, 1.0), (0, 1, 1.0), (1, 1, math.sqrt(2)), (1, -1, math.sqrt(2)))
    runs = [(run_lengths(width, height, black, dx, dy), scale) for dx, dy, scale in dirs]
    local = [0.0] * (width * height)
    for p in range(width * height):
        if black[p]:
            local[p] = min(r[p] * s for r, s in runs)
    # Ridge pixels: the middle of each line, where the distance to white peaks.
    ridge = []
    for p in range(width * height):
        if not black[p]:
            continue
        y, x = divmod(p, width)
        if x == 0 or y == 0 or x == width - 1 or y == height - 1:
            continue
        if all(dist[p] >= dist[q] for q in (p - 1, p + 1, p - width, p + width,
                                                 p - width - 1, p - width + 1,
                                                 p + width - 1, p + width + 1)):
            ridge.append(p)
    return local, ridge


def squared_distances(width, height, pix):
    """Squared distance from each pixel to the nearest white pixel (exact, two passes)."""
    inf = (width + height) ** 2
    col = [0 if v == 255 else inf for v in pix]
    # Columns: distance along y.
    for x in range(width):
        last = None
        for y in range(height):
            p = y * width + x
            if col[p] == 0:
                last = y
            elif last is not None:
                col[p] = (y - last) ** 2
        last = None
        for y in range(height - 1, -1, -1):
            p = y * width + x
            if col[p] == 0:
                last = y
            elif last is not None:
                col[p] = min(col[p], (last - y) ** 2)
    # Rows: lower envelope of parabolas.
    out = [0] * (width * height)
    for y in range(height):
        f = col[y * width:(y + 1) * width]
        v = [0] * width
        z = [0.0] * (width + 1)
        k = 0
        z[0], z[1] = -math.inf, math.inf
        for q in range(1, width):
            while True:
                s = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k])
                if s <= z[k]:
                    k -= 1
                else:
                    break
            k += 1
            v[k] = q
            z[k] = s
            z[k + 1] = math.inf
        k = 0
        for q in range(width):
            while z[k + 1] < q:
                k += 1
            out[y * width + q] = (q - v[k]) ** 2 + f[v[k]]
    return out


def percentile(values, frac):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(frac * len(ordered)))]


def main():
    args = sys.argv[1:]
    map_out = None
    if args[:1] == ["--map"] and len(args) > 1:
        map_out = args[1]
        args = args[2:]
    if len(args) not in (1, 5):
        sys.exit(__doc__)
    path = args[0]
    width, height, pix = load(path)
    ok = True
    colours = sorted(set(pix))
    print(f"{path}: {width}x{height}, grey levels {colours}")
    if colours not in ([0, 255], [255]):
        ok = False
    corners = [pix[0], pix[width - 1], pix[(height - 1) * width], pix[-1]]
    print(f"corners {corners}")
    if corners != [255] * 4:
        ok = False
    label = [-1] * (width * height)
    areas = white_areas(width, height, pix, label)
    smallest = sorted(areas)[:6]
    print(f"white areas {len(areas)}, smallest (area, x, y): {smallest}")
    contacts = corner_contacts(width, height, pix, label)
    touching = sorted({i for pair in contacts for i in pair})
    print(f"corner contacts {len(contacts)} between {len(touching)} areas: " +
          ", ".join(f"{i}-{j} at {xy}" for (i, j), xy in sorted(contacts.items(),
                                                              key=lambda kv: kv[1])))
    dist = squared_distances(width, height, pix)
    local, ridge_at = thickness(width, height, pix, dist)
    every = [v for v in local if v > 0]
    ridge = [local[p] for p in ridge_at]
    disc = [2 * math.sqrt(d) - 1 if d else 0 for d in dist]
    discs = [d for d in disc if d > 0]
    print("line thickness, all black pixels: "
          f"min {min(every):.1f} p1 {percentile(every, 0.01):.1f} "
          f"median {percentile(every, 0.5):.1f} p99 {percentile(every, 0.99):.1f} "
          f"max {max(every):.1f}")
    print("line thickness, ridge pixels: "
          f"min {min(ridge):.1f} p1 {percentile(ridge, 0.01):.1f} "
          f"median {percentile(ridge, 0.5):.1f} p99 {percentile(ridge, 0.99):.1f} "
          f"max {max(ridge):.1f}")
    print(f"line thickness, widest disc: median {percentile(discs, 0.5):.1f} "
          f"p99 {percentile(discs, 0.99):.1f} max {max(discs):.1f}")
    limits = [float(a) for a in args[1:]] or [0, 0, 2, 5]
    if map_out:
        write_map(map_out, width, height, pix, local, disc, set(ridge_at), label, areas, limits[2],
                  limits[3])
    if len(args) == 5:
        lo_areas, hi_areas, lo_line, hi_line = limits
        if not lo_areas <= len(areas) <= hi_areas or min(a[0] for a in areas) < 30:
            ok = False
        if min(ridge) < lo_line or max(discs) > hi_line + 0.5:
            ok = False
        print("PASS" if ok else "FAIL")
        sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
