#!/usr/bin/python3
"""Paint Kettle on a screen that changes while it runs, as when a projector is plugged in or out:
the X server's screen (Xvfb through RandR) shrinks, grows and comes back to its first size, in a
window and with --fullscreen. Each time the window must be placed and its frame scaled exactly
as a program started on that screen places and scales it, read back from the screen: the same
place and size, the same pixels; and back on the first screen, as it was at the start.

    /usr/bin/python3 tests/screen_window.py PATH-TO-paint-kettle

Needs Xvfb (with RandR, as Debian's is) and Debian's python3-xlib and python3-pil.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import script  # noqa: E402
from driver.script import x_server  # noqa: E402

FIRST = (2560, 1600)
CHANGES = [("shrinks", (640, 480)), ("grows", (1920, 1200)), ("comes back", FIRST)]


def shown(x, win):
    """Where the window is and what of it shows: its rectangle and the pixels of its part on the
    screen."""
    win.refresh()
    r = win.rect
    part = (max(r[0], 0), max(r[1], 0), min(r[2], x.width - 1), min(r[3], x.height - 1))
    if part[0] > part[2] or part[1] > part[3]:
        return r, b""
    return r, x.grab(part).tobytes()


def drawn(win):
    """Whether the window shows its frame: the navy of the swatch is on it."""
    win.refresh()
    colours = win.grab().getcolors(1 << 22) or []
    return any(c == (0, 0, 128) for _, c in colours)


def settled(x, win, timeout=5):
    """What the window shows once it has stopped changing: two grabs a tenth of a second apart
    alike. A window that shows its frame may still be drawing the rest (in full screen the band
    and what lies in it)."""
    last = [shown(x, win)]

    def alike():
        now = shown(x, win)
        same = now == last[0]
        last[0] = now
        return same

    x.wait_for(alike, timeout, every=0.1)
    return last[0]


def on_screen(x, rect):
    return rect[0] >= 0 and rect[1] >= 0 and rect[2] < x.width and rect[3] < x.height


def follows(checks, x, prog, options, shots, what):
    tag = what.replace(" ", "_")
    app = x.start([prog] + options, name="paint-kettle_" + tag)
    win = app.window(timeout=10)
    if win is None:
        checks.fail(f"{what}: no window")
        return
    x.wait_for(lambda: drawn(win), 5)
    start = settled(x, win)
    win.grab().save(os.path.join(shots, f"{tag}_start.png"))
    for change, size in CHANGES:
        x.resize(*size)
        # What a program started on this screen shows.
        ref = x.start([prog] + options, name="reference")
        rwin = ref.window(timeout=10)
        if rwin is None:
            checks.fail(f"{what}: no window of a program started on {size[0]} x {size[1]}")
            ref.kill()
            continue
        x.wait_for(lambda: drawn(rwin), 5)
        want = settled(x, rwin)
        ref.kill()
        ok = x.wait_for(lambda: shown(x, win) == want, 5)
        got = shown(x, win)
        x.grab().save(os.path.join(shots, f"{tag}_{size[0]}x{size[1]}.png"))
        same = "the same pixels" if got[1] == want[1] else "other pixels"
        checks.check(ok, f"{what}: when the screen {change} to {size[0]} x {size[1]} the window "
                     f"moves to {got[0]} and shows its frame as a program started there does",
                     [f"it is at {got[0]} with {same}; a program started on this screen is at "
                      f"{want[0]}"])
        checks.check(on_screen(x, got[0]), f"{what}: on {size[0]} x {size[1]} the whole window is "
                     "on the screen", [f"the window is at {got[0]}"])
    got = shown(x, win)
    checks.check(got == start, f"{what}: back on {FIRST[0]} x {FIRST[1]} the window is where it "
                 f"was at the start ({start[0]}) and shows the same pixels",
                 [f"it is at {got[0]}, " + ("the same pixels" if got[1] == start[1] else
                                            "other pixels")])
    app.kill()


def body(checks, prog, work, shots):
    for options, what in (([], "window"), (["--fullscreen"], "full screen")):
        with x_server(checks, *FIRST, workdir=work) as x:
            follows(checks, x, prog, options, shots, what)


def main():
    return script.main("screen_window", body)


if __name__ == "__main__":
    sys.exit(main())
