#!/usr/bin/python3
"""Access without a mouse or a keyboard in a real X window, all read back from the screen:
the undo and redo buttons (--undo-buttons) clicked, a stroke and a tool chosen with the keys
alone (--keyboard), click-to-start strokes and the kettle (--sticky), and several touches at
once with palm rejection (--multi-touch), the touches fed as SDL finger events through the back
end's own event filter by pk_touch_feed, as Xvfb has no touch.

    /usr/bin/python3 tests/access_window.py PATH-TO-paint-kettle PATH-TO-pk_touch_feed

Needs Xvfb and Debian's python3-xlib and python3-pil. The screenshots go to access_window/ in
the current directory when that is a build tree (ctest runs the test there), otherwise to a new
temporary directory; the last lines printed say where.
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import XServer, image, script  # noqa: E402
from driver.frame import BG, NAVY, WHITE  # noqa: E402
from driver.image import hexc  # noqa: E402
from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

BLACK, GREY = 0x000000, 0xA8A8A8   # the undo arrows, with something to do and without
UNDO, REDO = (568 + 33, 539 + 17), (682 + 110 - 1 - 33, 539 + 17)   # a pixel of each head
TILE_DOWN = 0x669EC2                # a chosen tool's tile
ERASER = (44, 135)


def shows(win, rect, c):
    """Whether every window pixel of rect (x0, y0, x1, y1) is colour c."""
    part = win.grab(rect)
    return not image.every(part, (0, 0, part.width - 1, part.height - 1), c)


def hold_key(x, name, seconds):
    """Holds the key down for that long (the server repeats it), then lets it go."""
    code = x.conn.keysym_to_keycode(XK.string_to_keysym(name))
    xtest.fake_input(x.conn, X.KeyPress, code)
    x.conn.sync()
    time.sleep(seconds)
    xtest.fake_input(x.conn, X.KeyRelease, code)
    x.conn.sync()


def tap(x, name):
    """Presses and releases the key, a little apart from the next press: SDL takes a press that
    comes within 2 ms of the release before it for the key's repeat."""
    x.key(name)
    time.sleep(0.004)


def started(checks, x, argv, name):
    app = x.start(argv, name=name)
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fatal(f"{' '.join(argv[1:])}: no window", app.stderr().splitlines())
    x.wait_for(lambda: win.pixel(44, 566) == NAVY, timeout=5)
    return app, win


def undo_buttons(checks, x, prog, shots):
    app, win = started(checks, x, [prog, "--undo-buttons"], "undo_buttons")
    greyed = x.wait_for(lambda: win.pixel(*UNDO) == GREY and win.pixel(*REDO) == GREY)
    win.drag([(200, 200), (300, 250), (400, 200)])
    drawn = x.wait_for(lambda: win.pixel(300, 250) == NAVY and win.pixel(*UNDO) == BLACK)
    win.grab().save(os.path.join(shots, "undo_buttons.png"))
    win.click(*UNDO)
    undone = x.wait_for(lambda: win.pixel(300, 250) == WHITE and win.pixel(*REDO) == BLACK
                        and win.pixel(*UNDO) == GREY)
    win.click(*REDO)
    redone = x.wait_for(lambda: win.pixel(300, 250) == NAVY and win.pixel(*REDO) == GREY)
    checks.check(greyed and drawn and undone and redone,
                 "--undo-buttons: both greyed at the start, undo after a stroke, the buttons "
                 "undo and redo it",
                 [f"greyed {bool(greyed)}, drawn {bool(drawn)}, undone {bool(undone)}, "
                  f"redone {bool(redone)}; undo {hexc(win.pixel(*UNDO))}"])
    app.kill()


def band_buttons(checks, x, prog, shots, screen, left, top, below):
    """--fullscreen on a screen with room around the frame: the buttons beside the frame's lower
    corners (or below them), the frame at (left, top), and the info plate back in the frame."""
    app, win = started_at(checks, x, [prog, "--fullscreen"], f"band_{screen}", left, top)
    if below:
        undo = (left + 33, top + 600 + 8 + 17)
        redo = (left + 800 - 1 - 33, undo[1])
    else:
        undo = (left - 8 - 110 + 33, top + 600 - 54 + 17)
        redo = (left + 800 + 8 + 110 - 1 - 33, undo[1])
    at = (left + 300, top + 250)
    greyed = x.wait_for(lambda: win.pixel(*undo) == GREY and win.pixel(*redo) == GREY)
    # The plate shows in the frame where the buttons would be without the band.
    plate = not shows(win, (left + 568, top + 539, left + 792, top + 593), BG) and \
        win.pixel(left + UNDO[0], top + UNDO[1]) not in (GREY, BLACK)
    win.drag([(left + 200, top + 200), at, (left + 400, top + 200)])
    drawn = x.wait_for(lambda: win.pixel(*at) == NAVY and win.pixel(*undo) == BLACK)
    win.grab().save(os.path.join(shots, f"band_{screen}.png"))
    win.click(*undo)
    undone = x.wait_for(lambda: win.pixel(*at) == WHITE and win.pixel(*redo) == BLACK
                        and win.pixel(*undo) == GREY)
    win.click(*redo)
    redone = x.wait_for(lambda: win.pixel(*at) == NAVY and win.pixel(*redo) == GREY
                        and win.pixel(*undo) == BLACK)
    checks.check(greyed and plate and drawn and undone and redone,
                 f"--fullscreen on {screen}: the undo buttons {'below' if below else 'beside'} "
                 "the frame's lower corners, greyed at the start, undo and redo a stroke, the "
                 "info plate in the frame",
                 [f"greyed {bool(greyed)}, plate {bool(plate)}, drawn {bool(drawn)}, "
                  f"undone {bool(undone)}, redone {bool(redone)}; undo {hexc(win.pixel(*undo))}"])
    app.kill()


def band_touch(checks, x, feed, shots):
    """--multi-touch --fullscreen on 1920 x 1080: a touch on the undo button beside the frame
    undoes a stroke drawn by touch, a touch on redo brings it back."""
    left, top = 560, 240
    f = Feed(x, feed, ["--multi-touch", "--fullscreen"])
    win = x.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fail("--multi-touch --fullscreen: no window")
        f.end()
        return
    x.wait_for(lambda: win.pixel(left + 44, top + 566) == NAVY, timeout=5)

    def touch(kind, px, py):  # window pixels, as fractions of the screen
        f.proc.stdin.write(f"{kind} 7 {px / 1920} {py / 1080}\n")
        f.proc.stdin.flush()

    at = (left + 300, top + 250)
    undo = (left - 8 - 110 + 33, top + 600 - 54 + 17)
    redo = (left + 800 + 8 + 110 - 1 - 33, undo[1])
    touch("down", left + 200, top + 250)
    for px in range(left + 210, left + 410, 10):
        touch("move", px, top + 250)
    touch("up", left + 400, top + 250)
    drawn = x.wait_for(lambda: win.pixel(*at) == NAVY and win.pixel(*undo) == BLACK)
    touch("down", *undo)
    touch("up", *undo)
    undone = x.wait_for(lambda: win.pixel(*at) == WHITE and win.pixel(*redo) == BLACK)
    time.sleep(0.6)
    touch("down", *redo)
    touch("up", *redo)
    redone = x.wait_for(lambda: win.pixel(*at) == NAVY and win.pixel(*redo) == GREY)
    win.grab().save(os.path.join(shots, "band_touch.png"))
    checks.check(drawn and undone and redone,
                 "--multi-touch --fullscreen on 1920x1080: touches on the undo buttons beside "
                 "the frame undo and redo a stroke drawn by touch",
                 [f"drawn {bool(drawn)}, undone {bool(undone)}, redone {bool(redone)}"])
    f.end()


def band_no_room(checks, x, prog, shots):
    """--fullscreen on a screen the frame fills: the buttons in place of the plate, as before."""
    app, win = started(checks, x, [prog, "--fullscreen"], "band_none")
    greyed = x.wait_for(lambda: win.pixel(*UNDO) == GREY and win.pixel(*REDO) == GREY)
    win.drag([(200, 200), (300, 250), (400, 200)])
    drawn = x.wait_for(lambda: win.pixel(300, 250) == NAVY and win.pixel(*UNDO) == BLACK)
    win.click(*UNDO)
    undone = x.wait_for(lambda: win.pixel(300, 250) == WHITE and win.pixel(*UNDO) == GREY)
    checks.check(greyed and drawn and undone,
                 "--fullscreen on 800 x 600: the undo buttons in place of the info plate",
                 [f"greyed {bool(greyed)}, drawn {bool(drawn)}, undone {bool(undone)}"])
    app.kill()


def started_at(checks, x, argv, name, left, top):
    app = x.start(argv, name=name)
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fatal(f"{' '.join(argv[1:])}: no window", app.stderr().splitlines())
    x.wait_for(lambda: win.pixel(left + 44, top + 566) == NAVY, timeout=5)
    return app, win


def keyboard(checks, x, prog, shots):
    app, win = started(checks, x, [prog, "--keyboard"], "keyboard")
    # The pointer is drawn where it starts, in the middle of the frame.
    marker = x.wait_for(lambda: win.pixel(400, 300) == BLACK and win.pixel(401, 305) == WHITE)
    win.focus()
    hold_key(x, "Left", 1.4)     # held: repeats, faster and faster
    for _ in range(3):
        tap(x, "Up")
    moved = x.wait_for(lambda: win.pixel(400, 300) == WHITE)
    shot = win.grab()
    # Where the marker went: the black tip of the arrow, left of the middle.
    tips = [px for px in range(90, 400) if shot.getpixel((px, 297)) == (0, 0, 0)
            and shot.getpixel((px + 1, 302)) == (255, 255, 255)]
    far = bool(tips) and 400 - tips[0] > 40
    tap(x, "space")
    for _ in range(30):
        tap(x, "Right")
    tap(x, "Return")
    if tips:
        y, x0 = 297, tips[0]
        stroke = x.wait_for(lambda: shows(win, (x0 + 5, y - 1, x0 + 25, y + 1), NAVY))
    else:
        stroke = False
    checks.check(marker and moved and far and stroke,
                 "--keyboard: the pointer shows, moves faster while an arrow key is held, and "
                 "Space, the arrows and Enter draw a stroke",
                 [f"marker {bool(marker)}, moved {bool(moved)}, tip at {tips[:1]}, "
                  f"stroke {bool(stroke)}"])
    # The eraser's button, reached with the keys and clicked with Space twice.
    at = (tips[0] + 30 if tips else 400, 297)
    for _ in range(at[0] - ERASER[0]):
        tap(x, "Left")
    for _ in range(at[1] - ERASER[1]):
        tap(x, "Up")
    tap(x, "space")
    tap(x, "space")
    chosen = x.wait_for(lambda: win.pixel(20, 160) == TILE_DOWN)
    win.grab().save(os.path.join(shots, "keyboard.png"))
    x.key("Escape")
    status = app.wait(5)
    checks.check(chosen and status == 0, "--keyboard: the eraser chosen with the keys alone, and "
                 "Escape still quits", [f"eraser {bool(chosen)}, status {status}"])


def sticky(checks, x, prog, shots):
    app, win = started(checks, x, [prog, "--sticky"], "sticky")
    win.click(200, 400)
    win.move(300, 400)
    win.move(400, 400)
    win.click(500, 400)
    stroke = x.wait_for(lambda: shows(win, (210, 399, 490, 401), NAVY))
    win.move(500, 480)
    # The kettle chosen, and its button shown so, tells that the move before it was handled.
    win.click(44, 205)
    x.wait_for(lambda: win.pixel(12, 205) == TILE_DOWN)
    ended = shows(win, (500, 420, 500, 470), WHITE)
    # The kettle fills at one click.
    win.click(44, 400)
    picked = x.wait_for(lambda: win.pixel(44, 566) not in (NAVY, BG))
    colour = win.pixel(44, 566)
    win.click(600, 100)
    filled = x.wait_for(lambda: win.pixel(700, 300) == colour)
    win.grab().save(os.path.join(shots, "sticky.png"))
    checks.check(stroke and ended and picked and filled,
                 "--sticky: a click starts a stroke, the next ends it, the kettle fills at a "
                 "click", [f"stroke {bool(stroke)}, ended {ended}, fill {bool(filled)}"])
    app.kill()


class Feed:
    """pk_touch_feed on the display: touches sent as window fractions, in window pixels."""

    def __init__(self, x, feed, args):
        self.proc = subprocess.Popen([feed] + args, stdin=subprocess.PIPE, env=x.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True)

    def send(self, *touches):
        """touches: (kind, id, x, y), written together."""
        self.proc.stdin.write("".join(f"{k} {i} {px / 800} {py / 600}\n"
                                      for k, i, px, py in touches))
        self.proc.stdin.flush()

    def strokes(self, ys, x0=150, x1=450):
        """One touch along each line y, all at once."""
        self.send(*[("down", i, x0, y) for i, y in enumerate(ys, 1)])
        for px in range(x0 + 25, x1 + 1, 25):
            self.send(*[("move", i, px, y) for i, y in enumerate(ys, 1)])
            time.sleep(0.01)
        self.send(*[("up", i, x1, y) for i, y in enumerate(ys, 1)])

    def end(self):
        self.proc.stdin.close()
        self.proc.kill()
        self.proc.wait()


def multi_touch(checks, x, feed, shots):
    for args in (["--multi-touch"], []):
        f = Feed(x, feed, args)
        win = x.window("Paint Kettle", pid=f.proc.pid, timeout=10)
        if win is None:
            checks.fail(f"touch feed {args}: no window", [f.proc.stderr.read()])
            f.end()
            return
        x.wait_for(lambda: win.pixel(44, 566) == NAVY, timeout=5)
        f.strokes([100, 200, 300])
        if not args:
            # Touches fed only as touches draw nothing without the option; a mouse stroke after
            # them shows they were handled.
            win.drag([(150, 450), (450, 450)])
            x.wait_for(lambda: shows(win, (160, 449, 440, 451), NAVY))
            why = image.every(win.grab(), (160, 90, 440, 310), WHITE)
            checks.check(not why, "without --multi-touch the touches fed draw nothing", why)
            f.end()
            continue
        three = x.wait_for(lambda: all(shows(win, (160, y - 1, 440, y + 1), NAVY)
                                       for y in (100, 200, 300)))
        apart = shows(win, (300, 130, 300, 170), WHITE) and shows(win, (300, 230, 300, 270), WHITE)
        checks.check(three and apart, "--multi-touch: three touches at once draw three strokes",
                     [f"strokes {bool(three)}, apart {apart}"])
        # Palm rejection: the pen (the mouse) down, a touch stroke; lifted, another at once.
        win.move(600, 480)
        x.press()
        win.move(660, 480)
        # The touches come once the program has the pen's stroke: fed through another way, they
        # could overtake its press.
        pen = x.wait_for(lambda: shows(win, (610, 479, 650, 481), NAVY))
        f.strokes([380], 150, 300)
        time.sleep(0.2)
        x.release()
        f.strokes([420], 150, 300)
        time.sleep(0.7)
        f.strokes([460], 150, 300)
        later = x.wait_for(lambda: shows(win, (160, 459, 290, 461), NAVY))
        shot = win.grab()
        shot.save(os.path.join(shots, "multi_touch.png"))
        why = (image.every(shot, (160, 370, 290, 430), WHITE)
               + ([] if pen else ["the pen's stroke did not show"])
               + ([] if later else ["the touch 0.7 s after the pen lifted did not draw"]))
        checks.check(not why, "--multi-touch: touches draw nothing while the pen is down and "
                     "just after it lifts, and draw again half a second later", why)
        f.end()


def body(checks, prog, feed, work, shots):
    with script.x_server(checks, 1280, 1024) as x:
        undo_buttons(checks, x, prog, shots)
    # The frame at scale 1 in the middle of the screen: room beside it, or only below it.
    with script.x_server(checks, 1920, 1080) as x:
        band_buttons(checks, x, prog, shots, "1920x1080", 560, 240, False)
    with script.x_server(checks, 1024, 768) as x:
        band_buttons(checks, x, prog, shots, "1024x768", 112, 84, True)
    with script.x_server(checks, 800, 600) as x:
        band_no_room(checks, x, prog, shots)
    with script.x_server(checks, 1920, 1080) as x:
        band_touch(checks, x, feed, shots)
    with script.x_server(checks, 1280, 1024) as x:
        keyboard(checks, x, prog, shots)
    with script.x_server(checks, 1280, 1024) as x:
        sticky(checks, x, prog, shots)
    with script.x_server(checks, 1280, 1024) as x:
        multi_touch(checks, x, feed, shots)


def main():
    return script.main("access_window", body, ("PATH-TO-paint-kettle", "PATH-TO-pk_touch_feed"))


if __name__ == "__main__":
    sys.exit(main())
