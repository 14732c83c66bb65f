#!/usr/bin/python3
"""Paint Kettle for classrooms and kiosks in a real X window: the frame enlarged (--scale=2),
reduced on a screen smaller than itself (640 x 480), and centred in full screen (1920 x 1080),
each drawn on, filled and given a colour from the palette, all read back from the screen;
--noquit against Escape, Shift+Ctrl+Escape, the window's close and SIGTERM; --any-button with a
right-button stroke.

    /usr/bin/python3 tests/classroom_window.py PATH-TO-paint-kettle

Needs Xvfb and Debian's python3-xlib and python3-pil. The screenshots go to classroom_window/
in the current directory when that is a build tree (ctest runs the test there), otherwise to a
new temporary directory; the last lines printed say where.
"""

import math
import os
import shutil
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import XServer, image, script  # noqa: E402
from driver.image import hexc  # noqa: E402
from driver.frame import AREA, BG, NAVY, SWATCH, WHITE  # noqa: E402
from PIL import Image  # noqa: E402
from Xlib import X, XK, protocol  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

FW, FH = 800, 600
# inside it for the kettle, and the palette point picked.
SQUARE = (200, 150, 400, 300)
PICK = (9 + 34, 334 + 66)


class View:
    """Where the frame shows in the window: at (left, top), `size` wide and high."""

    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height
        self.scale = width // FW if width % FW == 0 and height == FH * (width // FW) else 0

    def to_window(self, fx, fy):
        """A window pixel that shows frame pixel (fx, fy): the middle of its block, or the
        pixel under which it lies when reduced."""
        if self.scale:
            return (self.left + fx * self.scale + self.scale // 2,
                    self.top + fy * self.scale + self.scale // 2)
        return (self.left + int((fx + 0.5) * self.width / FW),
                self.top + int((fy + 0.5) * self.height / FH))

    def inside(self, rect):
        """The window pixels that show nothing but frame pixels of rect (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = rect
        sx, sy = self.width / FW, self.height / FH
        return (self.left + math.ceil(x0 * sx), self.top + math.ceil(y0 * sy),
                self.left + math.floor((x1 + 1) * sx) - 1, self.top + math.floor((y1 + 1) * sy) - 1)

    def rect(self):
        return (self.left, self.top, self.left + self.width - 1, self.top + self.height - 1)


def blocks_why(shot, view):
    """Rule: at a whole factor every frame pixel is a block of one colour."""
    n = view.scale
    whole = (0, 0, view.width - 1, view.height - 1)
    part = shot.crop((view.left, view.top, view.left + view.width, view.top + view.height))
    again = part.resize((FW, FH), Image.NEAREST).resize((view.width, view.height), Image.NEAREST)
    why = image.unchanged(part, again, whole)
    return [f"not {n} x {n} blocks of one colour:"] + why if why else []


def shows(win, rect, c):
    """Whether every window pixel of rect is colour c, from a screenshot of rect alone."""
    part = win.grab(rect)
    return not image.every(part, (0, 0, part.width - 1, part.height - 1), c)


def keys(x, *names):
    """Presses the keys named in order and releases them in the other order (a chord)."""
    codes = [x.conn.keysym_to_keycode(XK.string_to_keysym(n)) for n in names]
    for c in codes:
        xtest.fake_input(x.conn, X.KeyPress, c)
    for c in reversed(codes):
        xtest.fake_input(x.conn, X.KeyRelease, c)
    x.conn.sync()


def chord(x, win, *names):
    win.move(win.width // 2, min(15, win.height - 1))
    win.focus()
    keys(x, *names)


def close_request(x, win):
    """What a window manager's close button sends: WM_DELETE_WINDOW."""
    protocols = x.conn.intern_atom("WM_PROTOCOLS")
    delete = x.conn.intern_atom("WM_DELETE_WINDOW")
    ev = protocol.event.ClientMessage(window=win.xwin, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.xwin.send_event(ev, event_mask=X.NoEventMask)
    x.conn.sync()


class Session:
    def __init__(self, checks, shots, label):
        self.checks, self.shots, self.label = checks, shots, label

    def keep(self, win, name):
        shot = win.grab()
        shot.save(os.path.join(self.shots, f"{self.label}_{name}.png"))
        return shot


def draw_fill_pick(checks, x, win, view, s, what):
    """On the view's frame: the pencil draws a square, the palette gives a colour, the kettle
    fills the square with it; each read back from the screen."""
    at = view.to_window

    def wait(cond, seconds=5):
        return x.wait_for(cond, timeout=seconds)

    # A stroke: the square's four sides, in navy, 5 pixels wide.
    x0, y0, x1, y1 = SQUARE
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]
    points = []
    for (ax, ay), (bx, by) in zip(corners, corners[1:]):
        points += [(ax + (bx - ax) * k // 10, ay + (by - ay) * k // 10) for k in range(10)]
    points.append(corners[-1])
    win.drag([at(*p) for p in points])
    top_side = view.inside((x0 + 5, y0 - 1, x1 - 5, y0 + 1))

    def stroke_why(shot):
        return (image.every(shot, top_side, NAVY)
                + image.every(shot, view.inside((x1 - 1, y0 + 5, x1 + 1, y1 - 5)), NAVY)
                + image.every(shot, view.inside((x0 - 1, y0 + 5, x0 + 1, y1 - 5)), NAVY)
                + image.every(shot, view.inside((x0 + 4, y0 + 4, x1 - 4, y1 - 4)), WHITE)
                + image.every(shot, view.inside((AREA[0], y1 + 4, AREA[2], AREA[3])), WHITE)
                + image.every(shot, view.inside((x1 + 4, AREA[1], AREA[2], AREA[3])), WHITE))
    # The stroke's moves may reach the screen in several presents: wait for all of it.
    ok = wait(lambda: not stroke_why(win.grab()))
    shot = s.keep(win, "stroke")
    why = stroke_why(shot)
    checks.check(ok and not why, f"{what}: a pencil square shows navy sides 5 pixels wide on "
                 "white", why)

    # A palette pick: the swatch takes the colour the palette shows there.
    shown = image.colour_at(shot, *at(*PICK))
    win.click(*at(*PICK))
    swatch = view.inside(SWATCH)

    wait(lambda: not shows(win, swatch, NAVY))
    shot = s.keep(win, "pick")
    picked = image.colour_at(shot, swatch[0] + 2, swatch[1] + 2)
    why = image.every(shot, swatch, picked)
    if view.scale:
        why += [] if picked == shown else [f"the palette shows {hexc(shown)} there"]
    else:
        # Reduced, the palette's pixel is an average of its neighbours in the gradient.
        close = all(abs(a - b) <= 24 for a, b in zip(image.rgb(picked), image.rgb(shown)))
        why += [] if close else [f"the palette shows {hexc(shown)} there, far from it"]
    checks.check(picked != NAVY and not why, f"{what}: a click on the palette's green makes the "
                 f"swatch {hexc(picked)}", why)

    # A fill: the kettle pours the swatch's colour into the square and nowhere else.
    win.click(*at(44, 205))
    time.sleep(0.1)
    win.click(*at((x0 + x1) // 2, (y0 + y1) // 2))
    inner = view.inside((x0 + 4, y0 + 4, x1 - 4, y1 - 4))
    ok = wait(lambda: shows(win, inner, picked))
    shot = s.keep(win, "fill")
    why = (image.every(shot, inner, picked)
           + image.every(shot, top_side, NAVY)
           + image.every(shot, view.inside((AREA[0], y1 + 4, AREA[2], AREA[3])), WHITE)
           + image.every(shot, view.inside((x1 + 4, AREA[1], AREA[2], AREA[3])), WHITE))
    checks.check(ok and not why, f"{what}: the kettle fills the square with {hexc(picked)}, "
                 "the outline stays, the rest stays white", why)
    if view.scale:
        why = blocks_why(shot, view)
        checks.check(not why, f"{what}: every frame pixel is a {view.scale} x {view.scale} block",
                     why)
    return shot


BG_RGB = ((BG >> 16) & 0xFF, (BG >> 8) & 0xFF, BG & 0xFF)


def band_buttons(view, win):
    """The undo buttons' rectangles (x0, y0, x1, y1) beside the frame's lower corners in full
    screen, or below them, at the view's scale; none where the screen has no room for them."""
    n = view.scale
    w, h, gap = 110 * n, 54 * n, 8
    right, bottom = view.left + view.width, view.top + view.height
    if n < 1:
        return []
    if view.left - gap - w >= 0 and right + gap + w <= win.width:
        return [(view.left - gap - w, bottom - h, view.left - gap - 1, bottom - 1),
                (right + gap, bottom - h, right + gap + w - 1, bottom - 1)]
    if bottom + gap + h <= win.height:
        return [(view.left, bottom + gap, view.left + w - 1, bottom + gap + h - 1),
                (right - w, bottom + gap, right - 1, bottom + gap + h - 1)]
    return []


def scaled(checks, prog, shots, label, screen, args, want_window, want_view, what):
    with XServer(*screen) as x:
        app = x.start([prog] + args, name=label)
        win = app.window("Paint Kettle", timeout=10)
        if win is None:
            checks.fail(f"{what}: no window ({app.stderr().strip()})")
            return
        checks.check((win.x, win.y, win.width, win.height) == want_window,
                     f"{what}: the window is {win.width} x {win.height} at ({win.x},{win.y})",
                     [f"not {want_window[2]} x {want_window[3]} at ({want_window[0]},"
                      f"{want_window[1]})"])
        view = View(*want_view)
        s = Session(checks, shots, label)
        # The first frame: the swatch navy, the area white.
        x.wait_for(lambda: shows(win, view.inside(SWATCH), NAVY), timeout=5)
        start = s.keep(win, "start")
        why = (image.every(start, view.inside(AREA), WHITE)
               + image.every(start, view.inside(SWATCH), NAVY))
        if view.rect() != (0, 0, win.width - 1, win.height - 1):
            # Around the frame, the window's background colour, and nothing there reacts; in
            # full screen the undo buttons beside the frame's lower corners, where they fit.
            for button in (band_buttons(view, win) if "--fullscreen" in args else []):
                if not image.every(start, button, BG):
                    why.append(f"{button}: no undo button")
                start = start.copy()
                start.paste(BG_RGB, (button[0], button[1], button[2] + 1, button[3] + 1))
            for band in [(0, 0, win.width - 1, view.top - 1),
                         (0, view.top + view.height, win.width - 1, win.height - 1),
                         (0, 0, view.left - 1, win.height - 1),
                         (view.left + view.width, 0, win.width - 1, win.height - 1)]:
                if band[0] <= band[2] and band[1] <= band[3]:
                    why += image.every(start, band, BG)
        checks.check(not why, f"{what}: the first frame shows, white area and navy swatch"
                     + (", the frame's colour around it" if view.rect() != (
                         0, 0, win.width - 1, win.height - 1) else ""), why)
        shot = draw_fill_pick(checks, x, win, view, s, what)
        if view.rect() != (0, 0, win.width - 1, win.height - 1):
            # A press beside the frame dragged over the drawing area, and clicks all around.
            l, t = view.left, view.top
            win.drag([(l // 2, t + 300), (l + 300, t + 100), (l + 600, t + 400)])
            for px, py in [(l // 2, t + 100), (l + 44, t // 2),
                           (l + view.width + 10, t + 200), (l + 44, t + view.height + 5)]:
                win.click(px, py)
            # The pencil chosen and a colour picked afterwards show that all was handled.
            win.click(*view.to_window(44, 65))
            win.click(*view.to_window(9 + 34, 334 + 133))
            swatch = view.inside(SWATCH)
            before = image.colour_at(shot, swatch[0], swatch[1])
            x.wait_for(lambda: not shows(win, swatch, before), timeout=5)
            after = s.keep(win, "outside")
            why = image.unchanged(after, shot, view.inside(AREA))
            checks.check(not why, f"{what}: presses and drags outside the frame draw nothing",
                         why)
        app.kill()
        err = app.stderr()
        if err:
            checks.note(f"{what}: the program wrote to stderr: {err.strip()}")


def no_quit(checks, prog, shots):
    ends = [("Shift+Ctrl+Escape", lambda x, win, app: chord(x, win, "Shift_L", "Control_L",
                                                              "Escape")),
            ("the window's close request", lambda x, win, app: close_request(x, win)),
            ("SIGTERM", lambda x, win, app: app.proc.send_signal(signal.SIGTERM))]
    for what, end in ends:
        with XServer(1280, 1024) as x:
            app = x.start([prog, "--noquit"], name="noquit")
            win = app.window("Paint Kettle", timeout=10)
            if win is None:
                checks.fail("--noquit: no window")
                return
            if what == ends[0][0]:
                for keys_ in [("Escape",), ("Shift_L", "Escape"), ("Control_L", "Escape"),
                              ("Alt_L", "Escape")]:
                    chord(x, win, *keys_)
                # A stroke drawn after the keys shows they were all handled.
                win.drag([(150, 150), (300, 150)])
                x.wait_for(lambda: win.pixel(300, 150) == NAVY, timeout=5)
                checks.check(app.running() and win.pixel(300, 150) == NAVY,
                             "--noquit: Escape, Shift+Escape, Ctrl+Escape and Alt+Escape do not "
                             "quit", [f"status {app.wait(0)}"])
                Session(checks, shots, "noquit").keep(win, "after_escape")
            end(x, win, app)
            status = app.wait(5)
            checks.check(status == 0, f"--noquit: {what} ends the program with status 0",
                         [f"status {status}"] + app.stderr().splitlines())


def any_button(checks, prog, shots):
    for args, draws in [(["--any-button"], True), ([], False)]:
        with XServer(1280, 1024) as x:
            app = x.start([prog] + args, name="any")
            win = app.window("Paint Kettle", timeout=10)
            if win is None:
                checks.fail(f"{args}: no window")
                return
            x.wait_for(lambda: win.pixel(44, 566) == NAVY, timeout=5)
            label = "any_button" if draws else "right_button"
            win.drag([(150, 300), (250, 300), (400, 300)], button=3)
            if draws:
                stroke = x.wait_for(lambda: shows(win, (150, 298, 400, 302), NAVY), timeout=5)
                # The middle button on the eraser chooses it: the width buttons go.
                win.click(44, 135, button=2)
                gone = x.wait_for(lambda: shows(win, (9, 242, 78, 331), BG), timeout=5)
                Session(checks, shots, label).keep(win, "stroke")
                checks.check(stroke and gone, "--any-button: a right-button stroke draws like "
                             "the left one, a middle click chooses the eraser",
                             [f"stroke {bool(stroke)}, eraser {bool(gone)}"])
            else:
                win.click(44, 135, button=2)
                # A left stroke after both shows they were handled.
                win.drag([(150, 400), (400, 400)])
                x.wait_for(lambda: shows(win, (150, 398, 400, 402), NAVY), timeout=5)
                shot = Session(checks, shots, label).keep(win, "stroke")
                why = (image.every(shot, (150, 296, 400, 304), WHITE)
                       + image.not_every(shot, (9, 242, 78, 331), BG)
                       + image.every(shot, (150, 398, 400, 402), NAVY))
                checks.check(not why, "without --any-button the right and middle buttons draw "
                             "and choose nothing", why)
            app.kill()


def body(checks, prog, work, shots):
    if not shutil.which("Xvfb"):
        checks.fatal("Xvfb is missing (Debian package: xvfb)")
    scaled(checks, prog, shots, "scale2", (2560, 1440), ["--scale=2"],
           (480, 120, 1600, 1200), (0, 0, 1600, 1200), "--scale=2 on 2560 x 1440")
    scaled(checks, prog, shots, "small", (640, 480), [], (0, 0, 640, 480),
           (0, 0, 640, 480), "a 640 x 480 screen")
    scaled(checks, prog, shots, "full", (1920, 1080), ["--fullscreen"], (0, 0, 1920, 1080),
           (560, 240, 800, 600), "--fullscreen on 1920 x 1080")
    no_quit(checks, prog, shots)
    any_button(checks, prog, shots)


def main():
    return script.main("classroom_window", body)


if __name__ == "__main__":
    sys.exit(main())
