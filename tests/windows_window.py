#!/usr/bin/python3
"""The Windows build in a real window under Wine: paint-kettle.exe is started on a private X
server, found by its title and driven with the same clicks as the Linux build, and what each
shows is compared pixel for pixel.

    /usr/bin/python3 tests/windows_window.py PATH-TO-paint-kettle.exe PATH-TO-LINUX-paint-kettle \
        [PATH-TO-pk_windows_tests.exe]

pk_windows_tests.exe, the back end's tests that need a real window, runs on the same display.
Then the program keeps pictures into folders named in Polish, Russian and Chinese (--save), and
each is read back from there.

The .exe runs through cmake/wine.sh (the build's own Wine prefix). Needs Xvfb, Wine and
Debian's python3-xlib and python3-pil. The screenshots go to windows_window/ in the current
directory when that is a build tree (ctest runs the test there), otherwise to a new temporary
directory; the last lines printed say where.
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image  # noqa: E402
from driver import image, run, script  # noqa: E402
from driver.image import hexc  # noqa: E402
from driver.frame import AREA, BG, LADYBIRD, NAVY, SWATCH, WHITE  # noqa: E402

WINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "wine.sh")
SCREEN = (1280, 1024)
GREEN = (34, 66)               # a point of the palette's green row
BLUE = (34, 133)               # ... and of its blue row


def windows_path(path):
    """The name Wine gives a path of this machine (its drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def find_area(s):
    """The largest white 4-connected part of the area that keeps off its edges and has 1000 to
    80000 pixels, with a point of it on a 10-pixel grid: (x, y, size) or None."""
    grid = [(gx, gy) for gy in range(42, 532, 10) for gx in range(100, 790, 10)]
    best = None
    for gx, gy, r in image.label(s, AREA, WHITE, seeds=grid):
        if not r.touches_edge and 1000 <= r.size <= 80000 and (not best or r.size > best[2]):
            best = (gx, gy, r.size)
    return best


class Session:
    """One program on the X server, driven through the same steps; the pictures it showed after
    each are kept by name (and saved as NAME-STEP.png)."""

    def __init__(self, checks, x, argv, name, shots):
        self.checks, self.x, self.name, self.shots = checks, x, name, shots
        self.kept = {}
        self.t0 = time.monotonic()
        self.app = x.start(argv, name=name)
        self.win = self.app.window("Paint Kettle", timeout=30)
        self.started = None

    def keep(self, step):
        self.kept[step] = self.win.grab()
        self.kept[step].save(os.path.join(self.shots, f"{self.name}-{step}.png"))
        return self.kept[step]

    def await_(self, condition, seconds=10):
        return self.x.wait_for(condition, timeout=seconds)

    def first_frame(self):
        """Waits for the starting layout: white area, navy swatch. True when it came."""
        ok = self.await_(lambda: not (image.every(self.keep("start"), AREA, WHITE)
                                      + image.every(self.kept["start"], SWATCH, NAVY)))
        self.started = time.monotonic() - self.t0
        return ok

    def pick(self, point):
        """Picks the palette colour at a palette point; the colour, once the swatch shows it,
        or None."""
        at = (9 + point[0], 334 + point[1])
        colour = self.win.pixel(*at)
        self.win.click(*at)
        ok = self.await_(lambda: not image.every(self.keep("swatch"), SWATCH, colour))
        return colour if ok else None

    def page(self):
        """Puts down the ladybird page with the kettle chosen; True once the area changed."""
        self.win.click(44, 205)
        self.win.click(LADYBIRD + 37, 566)
        return self.await_(lambda: image.count(self.keep("page"), AREA, 0x000000) > 0)

    def fill(self, fx, fy, colour):
        before = self.kept["page"]
        self.win.click(fx, fy)
        why = lambda: image.fill_result(before, self.keep("fill"), AREA, fx, fy, colour)  # noqa
        return [] if self.await_(lambda: not why()) else why()

    def stroke(self, colour):
        """The pencil, thick, from (120,500) to (700,500): True once its end shows."""
        self.win.click(44, 65)
        self.win.click(44, 316)
        self.await_(lambda: image.count(self.keep("widths"), (9, 242, 78, 331), 0x000000) > 0)
        self.win.drag([(120, 500), (300, 500), (500, 500), (700, 500)], pause=0.02)
        return self.await_(lambda: image.colour_at(self.keep("stroke"), 700, 500) == colour)

    def escape(self):
        """Escape: the exit status, or None when the program still runs after 10 s."""
        self.win.key("Escape")
        return self.app.wait(10)


def command_line(checks, exe):
    r = run([WINE, exe, "--version"], timeout=180)  # the first run may make the Wine prefix
    version = re.search(r"^paint-kettle [0-9][^ ]*$", r.stdout, re.M)
    checks.check(r.returncode == 0 and version,
                 f"under Wine, --version exits 0 and prints '{version[0] if version else ''}'",
                 [f"status {r.returncode}, output {r.stdout[:200]!r} {r.stderr[:200]!r}"])
    r = run([WINE, exe, "--frobnicate"], timeout=60)
    checks.check(r.returncode == 2 and "--frobnicate" in r.stderr,
                 "under Wine, an unknown argument exits 2 and names it",
                 [f"status {r.returncode}, stderr {r.stderr!r}"])


def compare(checks, what, a, b, builds=("the Windows build's", "the Linux build's")):
    why = image.unchanged(a, b, (0, 0, a.width - 1, a.height - 1))
    checks.check(not why, f"{what}: {builds[0]} window is {builds[1]}, pixel for pixel", why)


def linux_reference(checks, x, prog, shots):
    """The Linux build through the same steps: its pictures, and the fill point it found."""
    s = Session(checks, x, [prog], "linux", shots)
    if s.win is None or not s.first_frame():
        checks.fatal("the Linux build did not show its first frame")
    green = s.pick(GREEN)
    if green is None or not s.page():
        checks.fatal("the Linux build did not take the green colour and the ladybird page")
    found = find_area(s.kept["page"])
    if not found:
        checks.fatal("the ladybird page has no closed area to fill")
    fx, fy, _ = found
    why = s.fill(fx, fy, green)
    blue = s.pick(BLUE)
    if why or blue is None or not s.stroke(blue):
        checks.fatal("the Linux build did not fill, take the blue colour and draw", why)
    s.green, s.blue = green, blue
    if s.escape() != 0:
        checks.note("the Linux build did not end with status 0 on Escape")
    checks.note(f"the Linux build's first frame came {s.started * 1000:.0f} ms after its start")
    return s, found


def windows_session(checks, x, exe, shots, ref, found):
    s = Session(checks, x, [WINE, exe], "windows", shots)
    if s.win is None:
        checks.fatal("no visible window named 'Paint Kettle' within 30 s under Wine")
    checks.ok("under Wine, the window 'Paint Kettle' is on the screen")
    w = s.win
    cx, cy = (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2
    checks.check((w.width, w.height, w.x, w.y) == (800, 600, cx, cy),
                 f"the window is 800 x 600, centred at ({w.x}, {w.y})",
                 [f"it is {w.width} x {w.height} at ({w.x}, {w.y})"])
    if not s.first_frame():
        checks.fatal("the first frame is not the starting layout", image.every(
            s.kept["start"], AREA, WHITE) + image.every(s.kept["start"], SWATCH, NAVY))
    compare(checks, "the first frame", s.kept["start"], ref.kept["start"])
    checks.note(f"under Wine the first frame came {s.started * 1000:.0f} ms after the start")

    green = s.pick(GREEN)
    checks.check(green is not None and green == ref.green,
                 f"a click on the palette's green row makes the swatch {hexc(green or 0)}, "
                 "as on Linux", [f"the swatch is {hexc(w.pixel(44, 566))}, on Linux "
                                 f"{hexc(ref.green)}"])
    if not s.page():
        checks.fatal("the ladybird thumbnail did not put the page down")
    compare(checks, "the ladybird page", s.kept["page"], ref.kept["page"])
    fx, fy, size = found
    why = s.fill(fx, fy, green or 0)
    checks.check(not why, f"the kettle at ({fx},{fy}) fills that part of the page ({size} pixels)"
                 f" with {hexc(green or 0)}; the outlines stay black", why)
    compare(checks, "after the fill", s.kept["fill"], ref.kept["fill"])
    blue = s.pick(BLUE)
    checks.check(blue is not None and blue == ref.blue,
                 f"the blue row makes the swatch {hexc(blue or 0)}, as on Linux",
                 [f"the swatch is {hexc(w.pixel(44, 566))}, on Linux {hexc(ref.blue)}"])
    ok = s.stroke(blue)
    checks.check(ok, f"a thick pencil stroke from (120,500) to (700,500) in {hexc(blue or 0)}",
                 [f"its end is {hexc(image.colour_at(s.kept['stroke'], 700, 500))}"])
    compare(checks, "after the stroke", s.kept["stroke"], ref.kept["stroke"])

    status = s.escape()
    if status is None:
        checks.fail("Escape did not end the program within 10 s")
    else:
        checks.check(status == 0, "Escape ends the program with status 0",
                     [f"after Escape the program ended with status {status}"])
    err = s.app.stderr()
    if err:
        checks.note("the program wrote to stderr:")
        for line in err.splitlines():
            checks.say("      " + line)


def window_unit_tests(checks, x, exe, tests):
    """The back end's GoogleTest cases that need a real window, under Wine on this display."""
    env = x.env(PK_PROGRAM=windows_path(exe))
    env.pop("PK_WINEPATH", None)  # the DLLs of the build, as it is not packed
    r = run([WINE, tests, "--gtest_brief=1"], env=env, timeout=120)
    lines = (r.stdout + r.stderr).splitlines()
    ran = next((ln[13:] for ln in lines if ln.startswith("[==========]")), "none ran")
    checks.check(r.returncode == 0 and "[  PASSED  ]" in r.stdout,
                 f"the back end's window tests under Wine: {ran.strip()}",
                 [f"status {r.returncode}"]
                 + [ln for ln in lines if "Failure" in ln or "FAILED" in ln or "rror" in ln]
                 + lines[-10:])


FOLDERS = ("\u0141\u00f3d\u017a", "\u041c\u0430\u0448\u0430", "\u753b\u753b")  # Łódź, Маша, 画画


def keep_in_any_script(checks, x, exe, work):
    """--save=FOLDER with folder names outside the code page: a stroke, Escape, and the picture
    kept at the end is in a folder of exactly that name, and reads back with the stroke in it."""
    top = os.path.join(work, "kept")
    os.makedirs(top, exist_ok=True)
    # Wine reads the command line and writes file names in the locale's character set.
    env = x.env(LC_ALL="C.UTF-8")
    for i, name in enumerate(FOLDERS):
        folder = os.path.join(top, name)
        app = x.start([WINE, exe, "--save=" + windows_path(folder)], env=env, name=f"keep-{i}")
        win = app.window("Paint Kettle", timeout=30)
        if win is None:
            checks.fail(f"--save into '{name}': no window")
            app.kill()
            continue
        x.wait_for(lambda: image.colour_at(win.grab(), 400, 300) == WHITE, timeout=10)
        win.click(44, 65)
        win.drag([(300, 300), (400, 300), (500, 300)], pause=0.02)
        x.wait_for(lambda: image.colour_at(win.grab(), 400, 300) == NAVY, timeout=10)
        win.key("Escape")
        status = app.wait(20)
        kept = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        pixel, size = None, None
        if len(kept) == 1:
            with Image.open(os.path.join(folder, kept[0])) as p:
                size = p.size
                pixel = hexc(image.colour_at(p.convert("RGB"), 400 - AREA[0], 300 - AREA[1]))
        checks.check(status == 0 and len(kept) == 1 and size == (700, 500)
                     and pixel == hexc(NAVY),
                     f"--save into '{name}': one picture kept there, 700 x 500, the stroke in it",
                     [f"status {status}; in the folder: {kept}; the stroke's point: {pixel}",
                      f"made here: {sorted(os.listdir(top))}"] + app.stderr().splitlines())
    made = sorted(os.listdir(top))
    checks.check(made == sorted(FOLDERS), "no folder under any other name",
                 [f"made: {made}"])


def body(checks, exe, prog, tests, work, shots):
    command_line(checks, exe)
    with script.x_server(checks, *SCREEN, workdir=work) as x:
        ref, found = linux_reference(checks, x, prog, shots)
        windows_session(checks, x, exe, shots, ref, found)
        if tests:
            window_unit_tests(checks, x, exe, tests)
        keep_in_any_script(checks, x, exe, work)


if __name__ == "__main__":
    sys.exit(script.main("windows_window", body,
                         programs=("PATH-TO-paint-kettle.exe", "PATH-TO-LINUX-paint-kettle"),
                         optional=("PATH-TO-pk_windows_tests.exe",)))
