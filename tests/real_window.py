#!/usr/bin/python3
"""Paint Kettle in a real X window: the built program is started on a private X server, driven
with the pointer and the keyboard like a child would, and every result is read back from the
screen.

    /usr/bin/python3 tests/real_window.py PATH-TO-paint-kettle [PATH-TO-pk_replay]

With pk_replay (built beside the program), floods of input are tried too.

Needs Xvfb and Debian's python3-xlib and python3-pil. The screenshots go to real_window/ in the
current directory when that is a build tree (ctest runs the test there), otherwise to a new
temporary directory; the last lines printed say where.
"""

import io
import os
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import XServer, image, run, script  # noqa: E402
from driver.script import x_server  # noqa: E402
from driver.image import hexc  # noqa: E402
from driver.frame import AREA, BG, NAVY, SWATCH, WHITE  # noqa: E402
from input_burst import Burst  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

BLACK = 0x000000
WIDTHS = (9, 242, 78, 331)     # the three width buttons
SCREEN = (1280, 1024)
# Thumbnails: the name of the page each puts down and its left edge.
THUMBS = [("clear", 88), ("page1", 168), ("page2", 248), ("page4", 408), ("page5", 488),
          ("page3", 328)]


def command_line(checks, prog, work):
    """The command line and the missing display, before any X server exists."""
    r = run([prog, "--help"])
    checks.check(r.returncode == 0 and re.search(r"^Usage: paint-kettle", r.stdout, re.M)
                 and not r.stderr, "--help exits 0 and prints the usage",
                 [f"status {r.returncode}, output: {r.stdout[:80]!r} {r.stderr[:80]!r}"])
    r = run([prog, "--version"])
    version = re.search(r"^paint-kettle [0-9][^ ]*$", r.stdout, re.M)
    checks.check(r.returncode == 0 and version,
                 f"--version exits 0 and prints '{version[0] if version else ''}'",
                 [f"status {r.returncode}, output {r.stdout[:200]!r}"])
    r = run([prog, "--frobnicate"])
    err = r.stderr.splitlines()[0] if r.stderr else ""
    checks.check(r.returncode == 2 and not r.stdout and "--frobnicate" in r.stderr,
                 f"an unknown argument exits 2 and names it: {err}",
                 [f"status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}"])
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    r = run([prog], env=env)
    lines = r.stderr.splitlines()
    checks.check(r.returncode == 1 and not r.stdout and len(lines) == 1,
                 f"without a display it exits 1 with one line: {r.stderr.strip()}",
                 [f"status {r.returncode}, {len(lines)} lines on stderr:"] + lines)


def window_tests(checks, x, prog, shots):
    kept = {}

    def keep(name):
        """A fresh picture of the window, kept as NAME.png among the screenshots."""
        kept[name] = win.grab()
        kept[name].save(os.path.join(shots, name + ".png"))
        return kept[name]

    def await_(condition, seconds=5):
        return x.wait_for(condition, timeout=seconds)

    def shown(at, colour, name, what, rule):
        """Waits for window pixel `at` to turn `colour`, keeps the window as NAME and checks
        `what` by `rule(shot)` (the reasons it fails); when the pixel never turns, keeps the
        window all the same and says what it is instead."""
        if await_(lambda: win.pixel(*at) == colour):
            why = rule(keep(name))
            checks.check(not why, what, why)
        else:
            keep(name)
            checks.fail(f"{what}: the pixel at {at} is {hexc(win.pixel(*at))}, not {hexc(colour)}")

    app = x.start([prog], name="paint-kettle")
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fatal("no visible window named 'Paint Kettle' within 10 s")
    checks.ok("the window 'Paint Kettle' is on the screen")
    checks.check((win.width, win.height) == (800, 600), "the window is 800 x 600",
                 [f"it is {win.width} x {win.height}"])
    cx, cy = (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2
    checks.check((win.x, win.y) == (cx, cy), f"the window is centred at ({win.x}, {win.y})",
                 [f"not centred at ({cx}, {cy})"])

    # The first frame: the whole layout, the white area and the navy swatch.
    def start_why():
        s = keep("start")
        return (image.every(s, AREA, WHITE) + image.every(s, SWATCH, NAVY)
                + image.not_every(s, WIDTHS, BG) + image.every(s, (80, 30, 87, 531), BG)
                + image.not_every(s, (9, 334, 78, 533), BG)
                + image.not_every(s, (9, 30, 78, 239), BG))
    why = [] if await_(lambda: not start_why()) else start_why()
    checks.check(not why, "the first frame shows the layout: white area, navy swatch, tools, "
                 "widths and palette", why)

    # ---- The pencil ----
    win.drag([(150, 150), (200, 150), (250, 150), (300, 150), (350, 150), (400, 150)])
    shown((400, 150), NAVY, "pencil", "a pencil stroke from (150,150) to (400,150) is navy and 5 "
          "pixels thick, white around it",
          lambda s: (image.every(s, (150, 148, 400, 152), NAVY)
                     + image.every(s, (150, 147, 400, 147), WHITE)
                     + image.every(s, (150, 153, 400, 153), WHITE)
                     + image.every(s, (90, 32, 140, 531), WHITE)
                     + image.every(s, (410, 32, 789, 531), WHITE)
                     + image.every(s, (90, 32, 789, 140), WHITE)
                     + image.every(s, (90, 160, 789, 531), WHITE)))

    # ---- The eraser: a 50-pixel white band across the stroke ----
    win.click(44, 135)
    win.drag([(275, 110), (275, 150), (275, 190)])
    shown((275, 150), WHITE, "eraser", "the eraser hides the width buttons and rubs a 50-pixel "
          "band out of the stroke",
          lambda s: (image.every(s, WIDTHS, BG)
                     + image.every(s, (252, 148, 298, 152), WHITE)
                     + image.every(s, (150, 148, 245, 152), NAVY)
                     + image.every(s, (305, 148, 400, 152), NAVY)))

    # ---- The kettle and the colouring pages ----
    win.click(44, 205)
    checks.check(await_(lambda: not image.every(keep("kettle"), WIDTHS, BG)),
                 "choosing the kettle keeps the width buttons hidden",
                 ["with the kettle the width buttons show"])

    def page_why(left, name):
        """The page on the area, reduced to a tenth by averaging 10 x 10 blocks, is the
        thumbnail at x `left` (the thumbnails are grey)."""
        s = keep(name)
        blocks = image.block_luma(s, AREA, 10)
        thumb = s.crop((left + 2, 541, left + 72, 591)).tobytes()
        bad, first = 0, ""
        for ty, row in enumerate(blocks):
            for tx, g in enumerate(row):
                t = thumb[(ty * 70 + tx) * 3]
                if abs(g - t) > 1:
                    bad += 1
                    first = first or f"block {tx},{ty}: page {g}, thumbnail {t}"
        return [f"{bad} of 3500 blocks differ, first {first}"] if bad else []

    def put_page(left, name):
        win.click(left + 37, 566)
        return [] if await_(lambda: not page_why(left, name)) else page_why(left, name)

    # The ladybird comes last and stays for the kettle.
    for name, left in THUMBS:
        what = "clear" if name == "clear" else "page " + name[4:]
        why = put_page(left, name)
        checks.check(not why, f"the {what} thumbnail (x {left}) puts down what it shows", why)

    def pick(px, py):
        """Picks the palette colour at palette point (px, py); waits for the swatch to show it."""
        at = (9 + px, 334 + py)
        colour = win.pixel(*at)
        win.click(*at)
        ok = await_(lambda: not image.every(keep("swatch"), SWATCH, colour))
        return ok, colour

    ok, green = pick(34, 66)
    checks.check(ok, f"a click on the palette's green row (34,66) makes the swatch {hexc(green)}",
                 [f"the swatch is {hexc(win.pixel(44, 566))}"])

    # The ladybird page, or when it has no closed area (a page not drawn yet comes out white),
    # the first other page that has one.
    found = image.closed_area(keep("page"), AREA, WHITE)
    fill_page = 3
    for name, left in THUMBS[1:5]:
        if found:
            break
        checks.note(f"page {fill_page} has no closed area to fill; trying {name}")
        fill_page = int(name[4:])
        put_page(left, "page")
        found = image.closed_area(kept["page"], AREA, WHITE)
    blue = NAVY
    if not found:
        checks.fail("no colouring page has a closed area to fill")
    else:
        fx, fy, fsize = found
        page = kept["page"]
        win.click(fx, fy)
        why = lambda: image.fill_result(page, keep("fill"), AREA, fx, fy, green)  # noqa: E731
        ok = await_(lambda: not why())
        checks.check(ok, f"the kettle at ({fx},{fy}) fills that part of page {fill_page} "
                     f"({fsize} pixels) with {hexc(green)}; the outlines stay black",
                     [] if ok else why())

        # A click on an outline pours nothing. The colour picked next shows that the click was
        # handled before the screenshot is checked.
        fill = kept["fill"]
        ox, oy = next((px, py) for py in range(33, 531) for px in range(91, 789)
                      if image.colour_at(fill, px, py) == BLACK)
        win.click(ox, oy)
        ok, blue = pick(34, 133)
        if ok:
            why = image.unchanged(keep("outline"), fill, AREA)
            checks.check(not why, f"the kettle on a black outline at ({ox},{oy}) fills nothing; "
                         f"the swatch takes {hexc(blue)} (blue row)", why)
        else:
            checks.fail(f"the swatch did not take the blue palette colour {hexc(blue)}: it is "
                        f"{hexc(win.pixel(44, 566))}")

    # ---- The pencil again, thick, in the new colour ----
    win.click(44, 65)
    win.click(44, 316)
    await_(lambda: image.not_every(keep("before_thick"), WIDTHS, BG) == [])
    before = kept["before_thick"]
    win.drag([(120, 500), (300, 500), (500, 500), (700, 500)])
    shown((700, 500), blue, "thick", f"the pencil with the thick width draws a 10-pixel stroke "
          f"in {hexc(blue)} over the page",
          lambda s: (image.not_every(s, WIDTHS, BG)
                     + image.every(s, (120, 496, 700, 504), blue)
                     + image.unchanged(s, before, (90, 32, 789, 490))
                     + image.unchanged(s, before, (90, 510, 789, 531))
                     + image.unchanged(s, before, (90, 32, 110, 531))
                     + image.unchanged(s, before, (710, 32, 789, 531))))

    # ---- A stroke that leaves the window ends where it is released, outside it ----
    # Released 40 pixels below the window, then moved back in without a button: nothing more is
    # drawn. The colour picked next shows that the moves were handled before the check.
    win.drag([(650, 470), (650, 520), (650, 640)])
    win.move(700, 470)
    win.move(750, 470)
    ok, _ = pick(34, 100)
    s = keep("outside")
    why = (image.every(s, (648, 470, 652, 531), blue) + image.none(s, (660, 440, 789, 480), blue)
           + ([] if ok else ["the swatch did not take the palette colour"]))
    checks.check(not why, "a stroke released outside the window ends there: moving back in "
                 "without a button draws nothing", why)

    # ---- Escape ends the program ----
    win.key("Escape")
    status = app.wait(5)
    if status is None:
        checks.fail("Escape did not end the program within 5 s")
    else:
        checks.check(status == 0, "Escape ends the program with status 0",
                     [f"after Escape the program ended with status {status}"])
    err = app.stderr()
    if err:
        checks.note("the program wrote to stderr:")
        for line in err.splitlines():
            checks.say("      " + line)


TILE_UP, TILE_DOWN = 0xE6E6E6, 0x669EC2  # the button looks' backgrounds
PALETTE = (9, 334)                        # the palette's top-left pixel


def quick_clicks(checks, x, prog, shots):
    """Quick clicks, a quarter of a second apart: each counts unless both presses lie within
    2 pixels each way on the same control, which makes a double click. And a click with no
    move before it, the pointer resting where the window appears, lands where it rests."""
    def start(name, rest=None):
        """The program started (with the pointer resting at window point `rest`, put there
        before the window appears), its window and a function that keeps a screenshot."""
        cx, cy = (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2
        if rest:
            x.move(cx + rest[0], cy + rest[1])
        app = x.start([prog], name="paint-kettle-" + name)
        win = app.window("Paint Kettle", timeout=10)
        if win is None:
            checks.fatal(f"{name}: no window within 10 s")
        if not x.wait_for(lambda: win.pixel(*SWATCH[:2]) == NAVY):
            checks.fatal(f"{name}: the first frame did not show")

        def keep(what):
            s = win.grab()
            s.save(os.path.join(shots, f"{name}_{what}.png"))
            return s
        return app, win, keep

    def stop(app):
        app.kill()

    def selected(s):
        """Which of the three width buttons shows the selected look."""
        return [i for i, y in enumerate((245, 275, 305))
                if image.colour_at(s, 12, y) == TILE_DOWN]

    def quick(win, a, b):
        win.click(*a)
        time.sleep(0.25)
        win.click(*b)

    app, win, keep = start("quick")
    # Thin, then medium: medium is chosen.
    quick(win, (44, 256), (44, 286))
    x.wait_for(lambda: selected(keep("widths")) == [1], 2)
    got = selected(keep("widths"))
    checks.check(got == [1], "a click on the thin width button and one on the medium one "
                 "0.25 s later choose the medium width", [f"selected buttons: {got}"])
    # One pixel apart across the border of two buttons: two controls, two clicks.
    win.click(44, 316)
    x.wait_for(lambda: selected(keep("widths")) == [2], 2)
    quick(win, (44, 271), (44, 272))
    x.wait_for(lambda: selected(keep("widths")) == [1], 2)
    got = selected(keep("widths"))
    checks.check(got == [1], "quick clicks one pixel apart on the thin and the medium width "
                 "button (rows 271 and 272) each count: the medium width is chosen",
                 [f"selected buttons: {got}"])

    def palette_pair(a, b, counts):
        """Two quick palette clicks at palette points a and b; the swatch shows b's colour
        when the second counts, a's when it made a double click."""
        pa, pb = (PALETTE[0] + a[0], PALETTE[1] + a[1]), (PALETTE[0] + b[0], PALETTE[1] + b[1])
        ca, cb = win.pixel(*pa), win.pixel(*pb)
        if ca == cb:
            checks.fail(f"palette points {a} and {b} have the same colour {hexc(ca)}")
            return
        want = cb if counts else ca
        quick(win, pa, pb)
        # A click on another width button afterwards shows, once it is chosen, that both palette
        # clicks have been handled.
        other = 0 if selected(keep("swatch")) != [0] else 2
        win.click(44, (256, 286, 316)[other])
        x.wait_for(lambda: selected(keep("swatch")) == [other], 2)
        why = image.every(keep("swatch"), SWATCH, want)
        dx, dy = b[0] - a[0], b[1] - a[1]
        what = (f"two palette clicks {abs(dx)} px across and {abs(dy)} px down, 0.25 s apart, "
                + (f"each count: the swatch takes the second colour {hexc(cb)}" if counts else
                   f"make a double click: the swatch keeps the first colour {hexc(ca)}"))
        checks.check(not why, what, why)

    palette_pair((20, 50), (45, 50), True)
    palette_pair((30, 100), (32, 98), False)
    time.sleep(0.6)  # the double click's time runs out
    palette_pair((30, 150), (33, 150), True)
    stop(app)

    # A click with no move before it: the pointer rests on the palette, then on the first page's
    # thumbnail, when the program starts.
    point = (PALETTE[0] + 40, PALETTE[1] + 120)
    app, win, keep = start("resting_palette", rest=point)
    colour = win.pixel(*point)
    x.press()
    x.release()
    ok = x.wait_for(lambda: image.every(keep("swatch"), SWATCH, colour) == [], 3)
    checks.check(ok, f"with the pointer resting on the palette at start, a click with no move "
                 f"makes the swatch {hexc(colour)}", [f"the swatch is {hexc(win.pixel(44, 566))}"])
    stop(app)

    app, win, keep = start("resting_thumbnail", rest=(168 + 37, 566))
    x.press()
    x.release()
    ok = x.wait_for(lambda: image.count(keep("page"), AREA, BLACK) > 5000, 3)
    checks.check(ok, "with the pointer resting on the first page's thumbnail at start, a click "
                 "with no move puts the page down",
                 [f"{image.count(keep('page'), AREA, BLACK)} black pixels in the area"])
    stop(app)


def flood_points(count, ox, oy):
    """A stroke of `count` moves in window coordinates, offset by (ox, oy): back and forth along a
    row of the area, with a spike up to a place of its own every thousand moves, so that a lost
    stretch of moves leaves a spike out."""
    points, x, step = [], 100, 1
    for i in range(count):
        if i % 1000 == 500:
            k = i // 1000
            points.append((ox + 120 + (k * 7) % 660, oy + 40 + (k * 53) % 200))
            continue
        x += step
        if x in (100, 780):
            step = -step
        points.append((ox + x, oy + 400))
    return points


def flood_stroke(burst, count, ox, oy, keys):
    """Puts on `burst` a stroke pressed at the start of the area's row 400 (window offset by
    (ox, oy)) through the `count` moves of flood_points, with the key "a" after every hundred
    moves when `keys` is true, and released."""
    points = flood_points(count, ox, oy)
    burst.move(ox + 100, oy + 400)
    burst.press(1)
    if keys:
        for i in range(0, len(points), 100):
            burst.moves(points[i:i + 100])
            burst.key("a")
    else:
        burst.moves(points)
    burst.release(1)
    return points


def floods(checks, x, prog, replay, shots):
    """Bursts of input sent as fast as the X server takes them, each answered in full: a stroke
    through every point of 200 000 moves, the same with keys in it, then Escape or a stop request
    right behind a burst."""
    app = x.start([prog], name="paint-kettle-flood")
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fail("floods: no window")
        return
    win.focus()
    burst = Burst(x.name)
    try:
        for keys in (False, True):
            points = flood_stroke(burst, 200000, win.x, win.y, keys)
            start = (win.x + 100, win.y + 400)
            sent = burst.send()
            # What the same input draws, by the program's own code without a display.
            lines = [f"m {start[0] - win.x} {start[1] - win.y}", f"d {start[0] - win.x} {start[1] - win.y}"]
            lines += [f"l {px - win.x} {py - win.y}" for px, py in points]
            lines.append(f"u {points[-1][0] - win.x} {points[-1][1] - win.y}")
            r = subprocess.run([replay], input="\n".join(lines).encode(), capture_output=True,
                               timeout=60)
            want = Image.open(io.BytesIO(r.stdout)).convert("RGB")
            what = f"a burst of {sent} requests ({len(points)} moves{', a key every 100' if keys else ''})"

            def why():
                got = win.grab(AREA).convert("RGB")
                if got.tobytes() == want.tobytes():
                    return []
                diff = ImageChops.difference(got, want).getbbox()
                return [f"the area differs from the stroke through every point within {diff}"]

            ok = x.wait_for(lambda: not why(), timeout=30)
            win.grab().save(os.path.join(shots, "flood" + ("_keys" if keys else "") + ".png"))
            checks.check(ok, f"{what}: the stroke drawn goes through every point", why())
            # The next burst starts on a clear area.
            win.click(88 + 37, 566)
            x.wait_for(lambda: not image.every(win.grab(), AREA, WHITE), timeout=10)

        # Escape right behind a burst ends the program.
        burst.move(win.x + 100, win.y + 400)
        burst.press(1)
        burst.moves(flood_points(100000, win.x, win.y))
        burst.release(1)
        burst.key("Escape")
        burst.send()
        status = app.wait(30)
        checks.check(status == 0, "Escape right behind a burst of 100 000 moves ends the program "
                     "with status 0", [f"status {status}"])
    finally:
        burst.close()
        app.kill()

    # So does a stop request (SIGTERM) during one.
    app = x.start([prog], name="paint-kettle-flood-term")
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fail("floods: no second window")
        return
    burst = Burst(x.name)
    try:
        burst.move(win.x + 100, win.y + 400)
        burst.press(1)
        burst.moves(flood_points(100000, win.x, win.y))
        burst.release(1)
        burst.send()
        app.proc.send_signal(signal.SIGTERM)
        status = app.wait(30)
        checks.check(status == 0, "a stop request (SIGTERM) right behind a burst of 100 000 moves "
                     "ends the program with status 0", [f"status {status}"])
    finally:
        burst.close()
        app.kill()


def display_loss(checks, prog, work):
    """The display goes while the program runs, in each way it can: the server killed at once
    or asked to stop, or the program's connection closed by the server. Each time the program
    must end by itself within a second with status 1 (no signal, so no core) and one line on
    stderr: no spinning, no abort."""
    ways = [("the X server is killed (SIGKILL)", "kill"),
            ("the X server is stopped (SIGTERM)", "term"),
            ("the X server closes the program's connection (XKillClient)", "close")]
    for what, how in ways:
        with XServer(*SCREEN, workdir=work) as x:
            app = x.start([prog], name="paint-kettle-" + how)
            win = app.window("Paint Kettle", timeout=10)
            if win is None:
                checks.fail(f"{what}: no window to start with")
                continue
            if how == "close":
                win.xwin.kill_client()
                x.conn.sync()
            else:
                x.proc.send_signal(signal.SIGKILL if how == "kill" else signal.SIGTERM)
            t0 = time.monotonic()
            status = app.wait(5)
            took = time.monotonic() - t0
            lines = app.stderr().splitlines()
            checks.check(status == 1 and took < 1.0 and len(lines) == 1,
                         f"{what}: the program ends with status 1 in {took * 1000:.0f} ms "
                         f"and one line: {lines[0] if lines else ''}",
                         [f"status {status} after {took:.2f} s, {len(lines)} lines on stderr:"]
                         + lines)
            if status is None:
                app.kill()


def no_screen(checks, prog, work):
    """An X server that answers but has no screen to show a window on (its one output turned off,
    as `xrandr --fb` leaves it when the new size is smaller than the mode): status 1 and one line
    with SDL's own reason, not one saying that no X server answers."""
    from Xlib.ext import randr
    with XServer(*SCREEN, workdir=work) as x:
        root = x.conn.screen().root
        res = root.xrandr_get_screen_resources()
        x.conn.xrandr_set_crtc_config(res.crtcs[0], res.config_timestamp, 0, 0, 0,
                                      randr.Rotate_0, [])
        root.xrandr_set_screen_size(1024, 768, 270, 203)
        x.conn.sync()
        app = x.start([prog], name="paint-kettle-no-screen")
        status = app.wait(5)
        lines = app.stderr().splitlines()
        checks.check(status == 1 and len(lines) == 1 and "No available displays" in lines[0]
                     and "no X server answers" not in lines[0],
                     f"an X server without a screen: status 1 and SDL's reason: "
                     f"{lines[0] if lines else ''}",
                     [f"status {status}, {len(lines)} lines on stderr:"] + lines)
        if status is None:
            app.kill()


def body(checks, prog, replay, work, shots):
    command_line(checks, prog, work)
    with x_server(checks, *SCREEN, workdir=work) as x:
        window_tests(checks, x, prog, shots)
        if replay:
            floods(checks, x, prog, replay, shots)
        quick_clicks(checks, x, prog, shots)
    display_loss(checks, prog, work)
    no_screen(checks, prog, work)


def main():
    return script.main("real_window", body, optional=("PATH-TO-pk_replay",))


if __name__ == "__main__":
    sys.exit(main())
