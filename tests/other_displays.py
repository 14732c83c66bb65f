#!/usr/bin/python3
"""Paint Kettle on the displays other than a 24-bit X screen: X screens of depth 16, 30 and 8,
a Wayland compositor (weston with its X11 back end, inside the private Xvfb), and the SDL
renderer that is the last resort (asked for by PAINT_KETTLE_PRESENTER on a 24-bit screen). On
depth 30 and on Wayland no OpenGL, Mesa or LLVM library may be mapped. On each the
first frame must show, a stroke and a fill must land and Escape must end the program with
status 0; where no picture can be shown at all (a depth-8 screen, a Wayland session without a
compositor) the program must say so in one line and end with status 1.

    /usr/bin/python3 tests/other_displays.py PATH-TO-paint-kettle

Needs Xvfb, weston and Debian's python3-xlib and python3-pil. The screenshots go to
other_displays/ in the current directory when that is a build tree (ctest runs the test
there), otherwise to a new temporary directory.
"""

import contextlib
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Window, XServer, end, image, run, script  # noqa: E402
from driver.image import hexc, rgb  # noqa: E402
from driver.frame import AREA, BG, LADYBIRD, NAVY, SWATCH, WHITE  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

SCREEN = (1280, 1024)


def tolerance(x):
    """How far a channel may be from the colour drawn, after the screen's depth has rounded it
    and the driver has widened it back to 8 bits."""
    bits = min(bin(m).count("1") for m in x.masks)
    return -(-255 // ((1 << bits) - 1))


def off_colour(img, rect, c, tol):
    """Every pixel of rect is colour c, within tol on each channel."""
    x0, y0, x1, y1 = rect
    part = img.crop((x0, y0, x1 + 1, y1 + 1)).convert("RGB")
    r, g, b = ImageChops.difference(part, Image.new("RGB", part.size, rgb(c))).split()
    bad = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v > tol else 0)
    n = bad.histogram()[255]
    if not n:
        return []
    bx, by = bad.getbbox()[:2]
    row = bad.crop((0, by, bad.width, by + 1)).tobytes()
    fx, fy = x0 + row.index(255), y0 + by
    return [f"{rect} is {hexc(c)} (within {tol}): {n} pixels are not, first ({fx},{fy}) is "
            f"{hexc(image.colour_at(img, fx, fy))}"]


class Placed(Window):
    """A window found by its picture on the screen rather than as an X window: one that a
    Wayland compositor shows inside its own X window."""

    def __init__(self, server, x, y, width=800, height=600):
        self.server, self.xwin = server, None
        self.x, self.y, self.width, self.height = x, y, width, height

    def refresh(self):
        pass

    def focus(self):
        pass  # the compositor gives the keys to the window it shows in front

    # The compositor draws the pointer into its picture: after each action it is parked on the
    # title, which no check reads.
    def park(self):
        self.server.move(self.x + 700, self.y + 12)
        self.server.conn.sync()
        time.sleep(0.05)

    def click(self, x, y, button=1):
        super().click(x, y, button)
        self.park()

    def drag(self, points, button=1, pause=0.0):
        super().drag(points, button, pause)
        self.park()


def find_frame(shot):
    """The window's top-left corner on the screen, from its drawing area: the first row where
    700 white pixels begin after one that is not white, white down 500 rows (the bevel's light
    edge on the right may be white too). None while there is none."""
    w = shot.width
    data = shot.convert("RGB").tobytes()
    run_ = b"\xff" * 2100
    for y in range(0, shot.height - 500):
        row = data[y * w * 3:(y + 1) * w * 3]
        i = row.find(run_)
        while i >= 0 and i % 3:
            i = row.find(run_, i + 1)
        if i < 0:
            continue
        x = i // 3
        if x > 0 and image.colour_at(shot, x - 1, y) == WHITE:
            continue
        if not off_colour(shot, (x, y, x + 699, y + 499), WHITE, 0):
            # The white starts one pixel above and left of the drawing area, in its bevel.
            return x - AREA[0] + 1, y - AREA[1] + 1
    return None


GL_LIBRARIES = ("libGL", "libEGL", "libGLX", "libgallium", "_dri.so", "libLLVM", "libglapi")


def gl_mapped(pid):
    """The OpenGL, Mesa and LLVM libraries the process `pid` has mapped."""
    with open(f"/proc/{pid}/maps") as f:
        paths = {line.split()[-1] for line in f if "/" in line}
    return sorted(p for p in paths if any(n in os.path.basename(p) for n in GL_LIBRARIES))


def paint(checks, x, app, win, label, shots, no_gl=False):
    """The first frame, a pencil stroke, a kettle fill on the ladybird page and Escape, on the
    window `win` of the running program `app`; with no_gl, no OpenGL library may be mapped once
    all that has been shown."""
    tol = tolerance(x)
    wait = x.wait_for

    def keep(name):
        s = win.grab()
        s.save(os.path.join(shots, f"{label}-{name}.png"))
        return s

    def start_why():
        s = keep("start")
        return (off_colour(s, AREA, WHITE, tol) + off_colour(s, SWATCH, NAVY, tol)
                + off_colour(s, (80, 30, 87, 531), BG, tol)
                + image.not_every(s, (9, 334, 78, 533), BG))
    why = [] if wait(lambda: not start_why()) else start_why()
    checks.check(not why, f"{label}: the first frame shows: white area, navy swatch, background "
                 "and palette", why)

    win.drag([(150, 150), (250, 150), (400, 150)])

    def stroke_why():
        s = keep("pencil")
        return (off_colour(s, (150, 148, 400, 152), NAVY, tol)
                + off_colour(s, (150, 147, 400, 147), WHITE, tol)
                + off_colour(s, (150, 153, 400, 153), WHITE, tol)
                + off_colour(s, (90, 160, 789, 531), WHITE, tol))
    why = [] if wait(lambda: not stroke_why()) else stroke_why()
    checks.check(not why, f"{label}: a pencil stroke from (150,150) to (400,150) is navy and 5 "
                 "pixels thick", why)

    # The ladybird page, a colour from the palette as the screen shows it, and the kettle.
    win.click(LADYBIRD + 37, 566)
    wait(lambda: image.not_every(keep("page"), AREA, WHITE) == [] and
         image.colour_at(keep("page"), 150, 150) == WHITE)
    green = win.pixel(9 + 34, 334 + 66)
    win.click(9 + 34, 334 + 66)
    swatch_ok = wait(lambda: not image.every(keep("swatch"), SWATCH, green))
    checks.check(swatch_ok, f"{label}: the palette's green row makes the swatch {hexc(green)}",
                 [f"the swatch is {hexc(win.pixel(44, 566))}"])
    win.click(44, 205)
    time.sleep(0.2)
    page = keep("page")
    found = image.closed_area(page, AREA, WHITE)
    if not found:
        checks.fail(f"{label}: the ladybird page shows no closed white area to fill")
    else:
        fx, fy, size = found
        win.click(fx, fy)
        why = lambda: image.fill_result(page, keep("fill"), AREA, fx, fy, green)  # noqa: E731
        ok = wait(lambda: not why())
        checks.check(ok, f"{label}: the kettle at ({fx},{fy}) fills that part of the page "
                     f"({size} pixels) with {hexc(green)}; nothing else changes",
                     [] if ok else why())

    if no_gl:
        libs = gl_mapped(app.pid)
        checks.check(not libs, f"{label}: no OpenGL, Mesa or LLVM library is mapped", libs)

    win.key("Escape")
    status = app.wait(5)
    checks.check(status == 0, f"{label}: Escape ends the program with status 0",
                 [f"the status is {status}" + (" (still running)" if status is None else "")])
    if status is None:
        app.kill()
    err = app.stderr()
    checks.check(not err, f"{label}: nothing on stderr", err.splitlines())


def x_depth(checks, prog, work, shots, depth, extra_env=None, label=None, wrap=()):
    with XServer(*SCREEN, depth=depth, workdir=work) as x:
        label = label or f"X depth {depth}"
        app = x.start([*wrap, prog], env=x.env(**(extra_env or {})), name=f"paint-kettle-{depth}")
        win = app.window("Paint Kettle", timeout=10)
        if win is None:
            checks.fail(f"{label}: no window named 'Paint Kettle' within 10 s",
                        app.stderr().splitlines())
            app.kill()
            return
        cx, cy = (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2
        checks.check((win.width, win.height, win.x, win.y) == (800, 600, cx, cy),
                     f"{label}: the window is 800 x 600, centred",
                     [f"it is {win.width} x {win.height} at ({win.x}, {win.y})"])
        if depth == 16:
            # The desktop matches the window to its menu entry by the window's class.
            entry = glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                           "assets", "*.desktop"))[0]
            with open(entry) as f:
                wanted = next((line.split("=", 1)[1].strip() for line in f
                               if line.startswith("StartupWMClass=")), None)
            got = win.xwin.get_wm_class()
            checks.check(got and got[1] == wanted, f"the window's class is the desktop entry's "
                         f"StartupWMClass ({wanted})", [f"WM_CLASS is {got}"])
        paint(checks, x, app, win, label, shots, no_gl=depth == 30)


def x_depth_8(checks, prog, work):
    """Neither a window surface nor a renderer exists for an 8-bit screen: one line, status 1,
    and no window left on the screen."""
    with XServer(*SCREEN, depth=8, workdir=work) as x:
        app = x.start([prog], name="paint-kettle-8")
        status = app.wait(10)
        lines = app.stderr().splitlines()
        checks.check(status == 1 and len(lines) == 1 and "cannot show the picture" in lines[0],
                     f"X depth 8: status 1 and one line: {lines[0] if lines else ''}",
                     [f"status {status}, {len(lines)} lines on stderr:"] + lines)
        if status is None:
            app.kill()


WESTON_INI = """\
[core]
idle-time=0

[shell]
panel-position=none
background-color=0xff204060
animation=none
startup-animation=none
close-animation=none
focus-animation=none
locking=false
"""


def _end_with_parent():
    """In the child before it runs weston: SIGTERM to it when this process ends, however it
    ends. Left behind, weston spins on the X connection it has lost."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Weston:
    """weston with its X11 back end (and the CPU renderer) in a window of the X server `x`,
    SCREEN less a margin, so that the pointer can come into it from outside. Use it as a context
    manager; `env()` is the environment for a program shown by it. RuntimeError when weston has
    not started within 10 s."""

    def __init__(self, x, work):
        self.x, self.work = x, work
        self.runtime = tempfile.mkdtemp(prefix="pk-xdg.", dir=work)
        os.chmod(self.runtime, 0o700)
        self.socket = f"pk-{os.getpid()}"
        self.proc = None

    def __enter__(self):
        ini = os.path.join(self.work, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        log_path = os.path.join(self.work, "weston.log")
        with open(log_path, "wb") as log:
            self.proc = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.socket}",
                 f"--width={SCREEN[0] - 80}", f"--height={SCREEN[1] - 64}", f"--config={ini}"],
                env=self.x.env(XDG_RUNTIME_DIR=self.runtime), stdin=subprocess.DEVNULL,
                stdout=log, stderr=log, preexec_fn=_end_with_parent)
        path = os.path.join(self.runtime, self.socket)
        self.x.wait_for(lambda: os.path.exists(path) or self.proc.poll() is not None, 10)
        if self.proc.poll() is not None or not os.path.exists(path):
            self.__exit__()
            with open(log_path, errors="replace") as f:
                raise RuntimeError("weston did not start: " + " / ".join(f.read().splitlines()[-5:]))
        return self

    def __exit__(self, *exc):
        if self.proc is not None:
            end(self.proc)
        return False

    def env(self):
        return self.x.env(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                          SDL_VIDEODRIVER="wayland")

    def find(self, app, timeout=30):
        """The program's window, found by its frame on the screen, with the pointer brought into
        weston (which takes it only after it has come in from outside) and parked; or None."""
        # weston draws its pointer into the picture: it is kept in the corner meanwhile.
        self.x.move(2, 2)
        at = self.x.wait_for(lambda: find_frame(self.x.grab()), timeout)
        if not at:
            return None
        self.x.move(SCREEN[0] - 10, SCREEN[1] - 10)
        win = Placed(self.x, *at)
        win.park()
        return win


def wayland(checks, prog, work, shots):
    if not shutil.which("weston"):
        checks.fail("weston is missing (Debian package: weston)")
        return
    with XServer(*SCREEN, workdir=work) as x, contextlib.ExitStack() as stack:
        try:
            weston = stack.enter_context(Weston(x, work))
        except RuntimeError as e:
            checks.fail(str(e))
            return
        app = x.start([prog], env=weston.env(), name="paint-kettle-wayland")
        win = weston.find(app)
        if win is None:
            x.save_screenshot(os.path.join(shots, "wayland-none.png"))
            checks.fail("Wayland: no frame of the program on weston's screen within 30 s",
                        app.stderr().splitlines())
            app.kill()
            return
        checks.ok(f"Wayland: the program's frame shows on weston's screen at "
                  f"({win.x}, {win.y})")
        paint(checks, x, app, win, "Wayland", shots, no_gl=True)


def no_compositor(checks, prog, work):
    """A Wayland session whose compositor is not there: one line naming what failed, status 1,
    whether the driver was asked for or found from WAYLAND_DISPLAY."""
    runtime = tempfile.mkdtemp(prefix="pk-xdg.", dir=work)
    os.chmod(runtime, 0o700)
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    base.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY="pk-nobody")
    for what, extra in [("SDL_VIDEODRIVER=wayland", {"SDL_VIDEODRIVER": "wayland"}),
                        ("no SDL_VIDEODRIVER", {}), ("an empty SDL_VIDEODRIVER",
                                                     {"SDL_VIDEODRIVER": ""})]:
        r = run([prog], env={**base, **extra})
        lines = r.stderr.splitlines()
        checks.check(r.returncode == 1 and len(lines) == 1 and "WAYLAND_DISPLAY=pk-nobody"
                     in lines[0], f"Wayland without a compositor, {what}: status 1 and one line: "
                     f"{lines[0] if lines else ''}",
                     [f"status {r.returncode}, {len(lines)} lines on stderr:"] + lines)


def body(checks, prog, work, shots):
    no_compositor(checks, prog, work)
    # An empty SDL_VIDEODRIVER counts as none: the X display is found as usual.
    x_depth(checks, prog, work, shots, 16, {"SDL_VIDEODRIVER": ""})
    x_depth(checks, prog, work, shots, 30)
    # In an IPC namespace of its own (a container given the X socket) the server cannot attach
    # the program's shared memory: the frame goes as plain images. unshare execs the program
    # itself, so its process is the program's.
    if subprocess.run(["unshare", "--ipc", "true"], capture_output=True).returncode == 0:
        x_depth(checks, prog, work, shots, 30, label="X depth 30, IPC namespace of its own",
                wrap=["unshare", "--ipc"])
    else:
        print("SKIP: X depth 30 in an IPC namespace of its own (unshare --ipc is not allowed)")
    # The SDL renderer, the last resort where there is no other way, asked for by name. Without
    # leak checking in the sanitizer build: SDL unloads OpenGL when it quits, so what Mesa keeps
    # is reported from an unknown module that no suppression can name.
    x_depth(checks, prog, work, shots, 24,
            {"PAINT_KETTLE_PRESENTER": "renderer", "ASAN_OPTIONS": "detect_leaks=0"},
            "X depth 24, renderer")
    x_depth_8(checks, prog, work)
    wayland(checks, prog, work, shots)


def main():
    return script.main("other_displays", body)


if __name__ == "__main__":
    sys.exit(main())
