"""Checks on pictures (PIL RGB images), wherever they came from.

Colours are 0xRRGGBB integers; rectangles are (x0, y0, x1, y1) with both corners inside.
The rules (every, none, not_every, unchanged, fill_result) return the lines that say why the
rule does not hold: an empty list when it holds, so `checks.check(not why, ..., why)` reads.
"""

from PIL import Image, ImageChops


def hexc(c):
    return f"#{c:06x}"


def rgb(c):
    return (c >> 16 & 255, c >> 8 & 255, c & 255)


def colour_at(img, x, y):
    r, g, b = img.getpixel((x, y))[:3]
    return r << 16 | g << 8 | b


def _box(rect):
    x0, y0, x1, y1 = rect
    return (x0, y0, x1 + 1, y1 + 1)


def _differs(a, b):
    """An L image, 255 where the RGB images a and b differ, 0 elsewhere."""
    r, g, b_ = ImageChops.difference(a, b).split()
    return ImageChops.lighter(ImageChops.lighter(r, g), b_).point(lambda v: 255 if v else 0)


def _count(mask):
    return mask.histogram()[255]


def _first(mask, origin):
    """The first (x, y) in reading order where the L mask is 255, offset by origin."""
    box = mask.getbbox()
    if box is None:
        return None
    row = mask.crop((0, box[1], mask.width, box[1] + 1)).tobytes()
    return (origin[0] + row.index(255), origin[1] + box[1])


def _same_as(img, rect, c):
    """A mask of the pixels of rect that are not colour c."""
    part = img.crop(_box(rect)).convert("RGB")
    return _differs(part, Image.new("RGB", part.size, rgb(c)))


def count(img, rect, c):
    """How many pixels of rect are colour c."""
    return rect_size(rect) - _count(_same_as(img, rect, c))


def rect_size(rect):
    return (rect[2] - rect[0] + 1) * (rect[3] - rect[1] + 1)


def every(img, rect, c):
    """Rule: every pixel of rect is colour c."""
    bad = _same_as(img, rect, c)
    n = _count(bad)
    if not n:
        return []
    x, y = _first(bad, rect[:2])
    return [f"{rect} is {hexc(c)}: {n} pixels wrong, first ({x},{y}) is "
            f"{hexc(colour_at(img, x, y))}"]


def none(img, rect, c):
    """Rule: no pixel of rect is colour c."""
    good = ImageChops.invert(_same_as(img, rect, c))
    n = _count(good)
    if not n:
        return []
    x, y = _first(good, rect[:2])
    return [f"{rect} has no {hexc(c)}: {n} pixels are, first ({x},{y})"]


def not_every(img, rect, c):
    """Rule: some pixel of rect is not colour c."""
    if _count(_same_as(img, rect, c)):
        return []
    return [f"{rect} is not all {hexc(c)}: every pixel is"]


def unchanged(img, ref, rect):
    """Rule: every pixel of rect is as in the picture ref."""
    box = _box(rect)
    bad = _differs(img.crop(box).convert("RGB"), ref.crop(box).convert("RGB"))
    n = _count(bad)
    if not n:
        return []
    x, y = _first(bad, rect[:2])
    return [f"{rect} as before: {n} pixels wrong, first ({x},{y}) is "
            f"{hexc(colour_at(img, x, y))}, was {hexc(colour_at(ref, x, y))}"]


# ---- 4-connected regions ----

class Region:
    """A 4-connected set of pixels as spans (y, x_begin, x_end) with x_end outside."""

    def __init__(self, spans, rect):
        self.spans = spans
        self.size = sum(e - b for _, b, e in spans)
        x0, y0, x1, y1 = rect
        self.touches_edge = any(y in (y0, y1) or b == x0 or e - 1 == x1 for y, b, e in spans)

    def mask(self, size):
        """An L image of `size`, 255 on the region's pixels."""
        w, h = size
        buf = bytearray(w * h)
        for y, b, e in self.spans:
            buf[y * w + b:y * w + e] = b"\xff" * (e - b)
        return Image.frombytes("L", size, bytes(buf))


def _matches(img, rect, c):
    """Row-major bytes over the whole image, 1 where a pixel inside rect is colour c."""
    w, h = img.size
    inside = Image.new("L", (w, h), 0)
    inside.paste(ImageChops.invert(_same_as(img, rect, c)), _box(rect)[:2])
    return bytearray(inside.point(lambda v: 1 if v else 0).tobytes())


def _spread(m, w, x, y, spans):
    """Takes the 4-connected part of the 1s of m through (x, y) out of m, as spans."""
    todo = [(x, y)]
    while todo:
        x, y = todo.pop()
        row = y * w
        if not m[row + x]:
            continue
        b = m.rfind(0, row, row + x)
        b = row if b < 0 else b + 1
        e = m.find(0, row + x, row + w)
        if e < 0:
            e = row + w
        m[b:e] = bytes(e - b)
        spans.append((y, b - row, e - row))
        for ny in (y - 1, y + 1):
            if ny < 0 or (ny + 1) * w > len(m):
                continue
            nrow = ny * w
            i = m.find(1, nrow + b - row, nrow + e - row)
            while i >= 0:
                todo.append((i - nrow, ny))
                j = m.find(0, i, nrow + w)
                if j < 0 or j >= nrow + e - row:
                    break
                i = m.find(1, j, nrow + e - row)
    return spans


def region_at(img, rect, x, y):
    """The 4-connected region of (x, y)'s colour inside rect, through (x, y)."""
    m = _matches(img, rect, colour_at(img, x, y))
    return Region(_spread(m, img.width, x, y, []), rect)


def label(img, rect, c, seeds=None):
    """The 4-connected regions of colour c inside rect, in the order their first pixel (or,
    with `seeds`, the first of those points that lies in them) comes in reading order."""
    m = _matches(img, rect, c)
    w = img.width
    regions = []
    if seeds is not None:
        for x, y in seeds:
            if m[y * w + x]:
                regions.append((x, y, Region(_spread(m, w, x, y, []), rect)))
        return regions
    i = m.find(1)
    while i >= 0:
        regions.append((i % w, i // w, Region(_spread(m, w, i % w, i // w, []), rect)))
        i = m.find(1, i)
    return regions


def closed_area(img, rect, c, sizes=(1000, 80000), step=10):
    """The largest 4-connected part of colour c inside rect that keeps off rect's edges and has
    sizes[0] to sizes[1] pixels, found through points `step` pixels apart from rect's corner on:
    (x, y, size) with (x, y) such a point in it, or None when there is none."""
    x0, y0, x1, y1 = rect
    grid = [(x, y) for y in range(y0 + step, y1 + 1, step) for x in range(x0 + step, x1 + 1, step)]
    best = None
    for x, y, r in label(img, rect, c, seeds=grid):
        if not r.touches_edge and sizes[0] <= r.size <= sizes[1] and (not best or r.size > best[2]):
            best = (x, y, r.size)
    return best


def fill_result(before, after, rect, x, y, c):
    """The kettle poured colour c at (x, y): in `after` the 4-connected region of the seed's
    colour inside rect in `before` is c, and every other pixel is as in `before`."""
    region = region_at(before, rect, x, y)
    inside = region.mask(before.size)
    expected = before.convert("RGB").copy()
    expected.paste(Image.new("RGB", before.size, rgb(c)), (0, 0), inside)
    bad = _differs(after.convert("RGB"), expected)
    unfilled = ImageChops.multiply(bad, inside)
    moved = ImageChops.subtract(bad, inside)
    why = []
    n = _count(unfilled)
    if n:
        fx, fy = _first(unfilled, (0, 0))
        why.append(f"{n} of {region.size} pixels of the area not filled, first ({fx},{fy}) "
                   f"{hexc(colour_at(after, fx, fy))}")
    n = _count(moved)
    if n:
        black = ImageChops.invert(_same_as(before, (0, 0, before.width - 1, before.height - 1), 0))
        lost = _count(ImageChops.multiply(moved, black))
        fx, fy = _first(moved, (0, 0))
        why.append(f"{n} pixels outside the area changed ({lost} of them black), first "
                   f"({fx},{fy}) {hexc(colour_at(before, fx, fy))} -> "
                   f"{hexc(colour_at(after, fx, fy))}")
    return why


def block_luma(img, rect, block):
    """The picture in rect reduced by averaging block x block squares: for each square, its
    mean Rec. 601 luma rounded, rows of ints."""
    x0, y0, x1, y1 = rect
    part = img.crop(_box(rect)).convert("RGB")
    w = x1 - x0 + 1
    data = part.tobytes()
    rows = []
    for by in range(0, y1 - y0 + 1 - block + 1, block):
        sums = [[0, 0, 0] for _ in range(w // block)]
        for y in range(by, by + block):
            line = data[y * w * 3:(y + 1) * w * 3]
            for k, s in enumerate(sums):
                seg = line[k * block * 3:(k + 1) * block * 3]
                s[0] += sum(seg[0::3])
                s[1] += sum(seg[1::3])
                s[2] += sum(seg[2::3])
        rows.append([(299 * r + 587 * g + 114 * b + 500 * block * block) //
                     (1000 * block * block) for r, g, b in sums])
    return rows
