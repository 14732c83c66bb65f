#!/usr/bin/python3
"""The real-window driver itself: reading the screen at every depth Xvfb offers, XTest input
arriving where it was sent, and the picture checks finding the faults they are for.

    /usr/bin/python3 tests/driver_test.py
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Checks, XServer, image  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402
from Xlib import X  # noqa: E402

COLOURS = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484]


def near(a, b, depth):
    """The same colour as far as a screen of this depth holds it (16 bits a pixel keep 5, 6
    and 5 bits of the channels, 30 bits 10 each)."""
    slack = 0 if depth == 24 else 4 if depth == 16 else 1
    return all(abs(p - q) <= slack for p, q in zip(image.rgb(a), image.rgb(b)))


def screen_reading(checks):
    for depth in (16, 24, 30):
        with XServer(320, 240, depth=depth) as x:
            conn = x.conn
            screen = conn.screen()
            win = screen.root.create_window(10, 20, 120, 40, 0, screen.root_depth,
                                            X.InputOutput, X.CopyFromParent,
                                            event_mask=X.ButtonPressMask | X.KeyPressMask)
            win.set_wm_name("driver test")
            win.map()
            conn.sync()
            for i, c in enumerate(COLOURS):
                # The X pixel value of c on this visual, from its masks.
                pixel = 0
                for mask, v in zip(x.masks, image.rgb(c)):
                    shift = (mask & -mask).bit_length() - 1
                    top = mask >> shift
                    pixel |= ((v * top + 127) // 255) << shift
                gc = win.create_gc(foreground=pixel)
                win.fill_rectangle(gc, i * 20, 0, 20, 40)
            conn.sync()
            got = [x.pixel(10 + i * 20 + 5, 30) for i in range(len(COLOURS))]
            checks.check(all(near(a, b, depth) for a, b in zip(got, COLOURS)), f"a {depth}-bit screen reads back as drawn",
                         [" ".join(image.hexc(c) for c in got)])

            # Input through XTest reaches the window at the place it was sent to.
            found = x.window("driver test", timeout=5)
            if not found:
                checks.fail(f"depth {depth}: the test window was not found by title")
                continue
            found.click(7, 9, button=1)
            found.key("Escape")
            events = []
            while conn.pending_events():
                events.append(conn.next_event())
            presses = [(e.event_x, e.event_y, e.detail) for e in events
                       if e.type == X.ButtonPress]
            keys = [conn.keycode_to_keysym(e.detail, 0) for e in events if e.type == X.KeyPress]
            checks.check((found.x, found.y) == (10, 20) and presses == [(7, 9, 1)]
                         and keys == [0xFF1B],
                         f"depth {depth}: the window is found at (10, 20), a click and Escape "
                         "arrive there", [f"at ({found.x}, {found.y}), presses {presses}, "
                                          f"keys {keys}"])


def picture_checks(checks):
    # A white 60 x 40 picture with a black ring around a closed part, a stroke outside it.
    img = Image.new("RGB", (60, 40), (255, 255, 255))
    d = ImageDraw.Draw(img)
    d.rectangle((10, 10, 30, 30), outline=(0, 0, 0))
    rect = (0, 0, 59, 39)
    regions = image.label(img, rect, 0xFFFFFF)
    sizes = sorted(r.size for _, _, r in regions)
    inner = 19 * 19
    checks.check(sizes == [inner, 60 * 40 - 21 * 21] and
                 [r.touches_edge for _, _, r in regions] == [True, False],
                 "labelling finds the closed square and the outside, and which touches the edge",
                 [f"sizes {sizes}"])

    after = img.copy()
    ImageDraw.Draw(after).rectangle((11, 11, 29, 29), fill=(0, 255, 0))
    why_good = image.fill_result(img, after, rect, 20, 20, 0x00FF00)
    leaked = after.copy()
    leaked.putpixel((30, 20), (0, 255, 0))  # over the outline
    short = after.copy()
    short.putpixel((29, 29), (255, 255, 255))
    why_leak = image.fill_result(img, leaked, rect, 20, 20, 0x00FF00)
    why_short = image.fill_result(img, short, rect, 20, 20, 0x00FF00)
    checks.check(not why_good and len(why_leak) == 1 and "(1 of them black)" in why_leak[0]
                 and len(why_short) == 1 and "1 of 361 pixels" in why_short[0],
                 "the fill check passes the right fill and names a leak over an outline and "
                 "a pixel left out", why_good + why_leak + why_short)

    checks.check(not image.every(img, (11, 11, 29, 29), 0xFFFFFF)
                 and image.every(img, (10, 10, 29, 29), 0xFFFFFF)[0].endswith(
                     "39 pixels wrong, first (10,10) is #000000")
                 and not image.none(img, (11, 11, 29, 29), 0)
                 and image.none(img, (0, 0, 10, 10), 0)
                 and not image.not_every(img, (0, 0, 10, 10), 0xFFFFFF)
                 and image.not_every(img, (0, 0, 9, 9), 0xFFFFFF)
                 and not image.unchanged(after, img, (31, 0, 59, 39))
                 and image.unchanged(after, img, (0, 0, 59, 39)),
                 "the region checks hold where they should and fail where they should")

    grey = Image.new("RGB", (20, 10), (10, 20, 30))
    grey.putpixel((0, 0), (255, 255, 255))
    # Block 0: 99 pixels of luma 18.15 and one of 255: (99 * 18150 + 255000 + 50000) // 100000.
    checks.check(image.block_luma(grey, (0, 0, 19, 9), 10) == [[21, 18]],
                 "block luma averages each block and rounds",
                 [str(image.block_luma(grey, (0, 0, 19, 9), 10))])


def main():
    checks = Checks()
    picture_checks(checks)
    screen_reading(checks)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
