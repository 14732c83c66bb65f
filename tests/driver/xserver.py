"""A private X server, programs on it, their windows, XTest input and reading the screen."""

import os
import select
import shutil
import subprocess
import tempfile
import time

from PIL import Image, ImageMath
from Xlib import X, XK, display, error
from Xlib.ext import xtest

# Variables that would send a program to another display system than ours.
_FOREIGN = ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")


def run(argv, env=None, timeout=10):
    """Runs a command to its end: a CompletedProcess with text stdout and stderr."""
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def end(proc, timeout=5):
    """Ends a started process (a Popen) and waits for it: SIGTERM, and SIGKILL when it has
    not ended within timeout s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def wait_for(condition, timeout=5, every=0.03):
    """Calls condition() until it returns something true (returned) or timeout s have passed
    (returns the last false value; the condition is always called at least once)."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= end:
            return value
        time.sleep(every)


class XServer:
    """Xvfb on a display it picks itself (-displayfd), stopped with everything started on it.

    Use it as a context manager. `workdir` holds the server's log and the programs' output;
    without one it makes a temporary folder of its own, removed when the server stops."""

    def __init__(self, width=1280, height=1024, depth=24, workdir=None, timeout=10):
        self.width, self.height, self.depth = width, height, depth
        self._own_dir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="pk-driver.")
        self.timeout = timeout
        self.proc = None
        self.name = None
        self.conn = None
        self.apps = []

    # ---- the server ----

    def __enter__(self):
        if self.proc is None:  # not started already with start_server()
            self.start_server()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start_server(self):
        os.makedirs(self.workdir, exist_ok=True)
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.width}x{self.height}x{self.depth}", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_fd)
        log.close()
        number = b""
        end = time.monotonic() + self.timeout
        while not number.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                break
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip().isdigit():
            log = self.log().strip()
            self.stop()
            raise RuntimeError("Xvfb did not start: " + log)
        self.name = ":" + number.decode().strip()
        self.conn = display.Display(self.name)
        if not self.conn.query_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST extension")
        self._pixel_format()

    def log(self):
        try:
            with open(os.path.join(self.workdir, "xvfb.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        for app in self.apps:
            app.kill()
        if self.conn is not None:
            try:
                self.conn.close()
            except Exception:
                pass
            self.conn = None
        if self.proc is not None:
            end(self.proc)
        self.proc = None
        if self._own_dir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def env(self, **extra):
        """The environment for a program on this display."""
        e = {k: v for k, v in os.environ.items() if k not in _FOREIGN}
        e["DISPLAY"] = self.name
        e.update(extra)
        return e

    # ---- programs ----

    def start(self, argv, env=None, name=None):
        """Starts a program on this display: an App. Its output goes to NAME.out and .err."""
        app = App(self, argv, env if env is not None else self.env(), name)
        self.apps.append(app)
        return app

    def wait_for(self, condition, timeout=5, every=0.03):
        return wait_for(condition, timeout, every)

    def window(self, title=None, pid=None, timeout=10):
        """The first mapped window with this title and/or _NET_WM_PID, waited for up to
        timeout s: a Window, or None."""
        return wait_for(lambda: self.find_window(title, pid), timeout, 0.02)

    def find_window(self, title=None, pid=None):
        conn = self.conn
        net_name = conn.intern_atom("_NET_WM_NAME")
        net_pid = conn.intern_atom("_NET_WM_PID")
        todo = [conn.screen().root]
        while todo:
            w = todo.pop(0)
            try:
                for c in w.query_tree().children:
                    if c.get_attributes().map_state != X.IsViewable:
                        continue
                    todo.append(c)
                    if title is not None:
                        p = c.get_full_property(net_name, 0)
                        name = p.value.decode("utf-8", "replace") if p else c.get_wm_name()
                        if name != title:
                            continue
                    if pid is not None:
                        p = c.get_full_property(net_pid, X.AnyPropertyType)
                        if not p or not len(p.value) or p.value[0] != pid:
                            continue
                    return Window(self, c)
            except error.XError:
                continue  # a window that went away meanwhile
        return None

    # ---- input, in screen coordinates ----

    def move(self, x, y):
        xtest.fake_input(self.conn, X.MotionNotify, x=int(x), y=int(y))
        self.conn.flush()

    def press(self, button=1):
        xtest.fake_input(self.conn, X.ButtonPress, button)
        self.conn.flush()

    def release(self, button=1):
        xtest.fake_input(self.conn, X.ButtonRelease, button)
        self.conn.flush()

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)
        self.conn.sync()

    def drag(self, points, button=1, pause=0.0):
        """Presses at the first point, moves through the others (pause s apart), releases."""
        points = list(points)
        self.move(*points[0])
        self.press(button)
        for p in points[1:]:
            if pause:
                time.sleep(pause)
            self.move(*p)
        self.release(button)
        self.conn.sync()

    def key(self, name):
        """Presses and releases the key with this keysym name ("Escape", "a", "F11")."""
        code = self.conn.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise ValueError(f"no key for {name!r}")
        xtest.fake_input(self.conn, X.KeyPress, code)
        xtest.fake_input(self.conn, X.KeyRelease, code)
        self.conn.sync()

    # ---- the screen ----

    def resize(self, width, height):
        """Changes the screen's size through RandR, as a new monitor or a change of mode does:
        the one output shows a mode of width x height (made when the server has none of that
        size) and the screen takes that size. It cannot grow past the size the server started
        with."""
        from Xlib.ext import randr
        conn = self.conn
        root = conn.screen().root
        res = root.xrandr_get_screen_resources()._data
        output, crtc = res["outputs"][0], res["crtcs"][0]
        mode = next((m["id"] for m in res["modes"] if (m["width"], m["height"]) == (width, height)),
                    None)
        if mode is None:
            name = f"{width}x{height}"
            info = dict(id=0, width=width, height=height, dot_clock=60 * width * height,
                        h_sync_start=width, h_sync_end=width, h_total=width, h_skew=0,
                        v_sync_start=height, v_sync_end=height, v_total=height,
                        name_length=len(name), flags=0)
            mode = root.xrandr_create_mode(info, name).mode
            conn.xrandr_add_output_mode(output, mode)
        mm = (int(width * 25.4 / 96), int(height * 25.4 / 96))
        # The screen holds the output's mode at every step: larger first when it grows.
        if width > self.width or height > self.height:
            root.xrandr_set_screen_size(max(width, self.width), max(height, self.height), *mm)
        conn.xrandr_set_crtc_config(crtc, res["config_timestamp"], 0, 0, mode, randr.Rotate_0,
                                    [output])
        root.xrandr_set_screen_size(width, height, *mm)
        conn.sync()
        self.width, self.height = width, height

    def _pixel_format(self):
        screen = self.conn.screen()
        visual = next(v for d in screen.allowed_depths for v in d.visuals
                      if v.visual_id == screen.root_visual)
        self.masks = (visual.red_mask, visual.green_mask, visual.blue_mask)
        info = self.conn.display.info
        self.bpp = next(f.bits_per_pixel for f in info.pixmap_formats
                        if f.depth == screen.root_depth)
        self.lsb_first = info.image_byte_order == X.LSBFirst

    def grab(self, rect=None):
        """The screen's pixels in rect (x0, y0, x1, y1, both inside; default the whole
        screen) as an RGB PIL image, whatever the screen's depth."""
        x0, y0, x1, y1 = rect or (0, 0, self.width - 1, self.height - 1)
        w, h = x1 - x0 + 1, y1 - y0 + 1
        root = self.conn.screen().root
        data = root.get_image(x0, y0, w, h, X.ZPixmap, 0xFFFFFFFF).data
        return self._to_rgb(data, w, h)

    def _to_rgb(self, data, w, h):
        if self.bpp == 32 and self.masks == (0xFF0000, 0xFF00, 0xFF) and self.lsb_first:
            return Image.frombytes("RGB", (w, h), data, "raw", "BGRX")
        if self.bpp == 16 and self.masks == (0xF800, 0x7E0, 0x1F) and self.lsb_first:
            return Image.frombytes("RGB", (w, h), data, "raw", "BGR;16")
        if self.bpp not in (16, 32) or not self.lsb_first:
            raise RuntimeError(f"cannot read a screen of {self.bpp} bits a pixel")
        raw = "I;16" if self.bpp == 16 else "I"
        stride = len(data) // h
        packed = Image.frombytes("I", (w, h), data, "raw", raw, stride)
        bands = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            bands.append(ImageMath.eval(f"(((a >> {shift}) & {top}) * 255 + {top // 2}) / {top}", a=packed)
                         .convert("L"))
        return Image.merge("RGB", bands)

    def pixel(self, x, y):
        """The colour (0xRRGGBB) of one screen pixel."""
        r, g, b = self.grab((x, y, x, y)).getpixel((0, 0))
        return r << 16 | g << 8 | b

    def save_screenshot(self, path, rect=None):
        self.grab(rect).save(path)


class App:
    """A program started on an XServer."""

    def __init__(self, server, argv, env, name=None):
        self.server = server
        self.argv = list(argv)
        name = name or os.path.basename(self.argv[0])
        self.out_path = os.path.join(server.workdir, name + ".out")
        self.err_path = os.path.join(server.workdir, name + ".err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen(self.argv, env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err)
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=5):
        """The exit status (negative: the signal), or None when still running after timeout s."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        end(self.proc)

    def stderr(self):
        with open(self.err_path, errors="replace") as f:
            return f.read()

    def window(self, title=None, timeout=10):
        """The first mapped window with this title (or, without one, of this process's pid),
        waited for up to timeout s; None when there is none by then."""
        return self.server.window(title, None if title is not None else self.pid, timeout)


class Window:
    """A window on the screen. Input and pixels are in window coordinates: (0, 0) is its
    top-left pixel. Its place is read when it is found; `refresh()` reads it again."""

    def __init__(self, server, xwin):
        self.server = server
        self.xwin = xwin
        self.refresh()

    def refresh(self):
        g = self.xwin.get_geometry()
        root = self.server.conn.screen().root
        t = self.xwin.translate_coords(root, 0, 0)
        # translate_coords gives the root's origin in the window's coordinates.
        self.x, self.y = -t.x, -t.y
        self.width, self.height = g.width, g.height

    @property
    def rect(self):
        return (self.x, self.y, self.x + self.width - 1, self.y + self.height - 1)

    def move(self, x, y):
        self.server.move(self.x + x, self.y + y)

    def click(self, x, y, button=1):
        self.server.click(self.x + x, self.y + y, button)

    def drag(self, points, button=1, pause=0.0):
        self.server.drag([(self.x + x, self.y + y) for x, y in points], button, pause)

    def focus(self):
        self.server.conn.set_input_focus(self.xwin, X.RevertToParent, X.CurrentTime)
        self.server.conn.sync()

    def key(self, name):
        """The key goes to this window: the pointer is put over it and it gets the focus."""
        self.move(self.width // 2, min(15, self.height - 1))
        self.focus()
        self.server.key(name)

    def chord(self, *names, pause=0.02):
        """The keys go to this window, held down in order and let go in reverse, pause s apart:
        chord("Control_L", "z")."""
        self.move(self.width // 2, min(15, self.height - 1))
        self.focus()
        conn = self.server.conn
        codes = [conn.keysym_to_keycode(XK.string_to_keysym(n)) for n in names]
        for kind, order in ((X.KeyPress, codes), (X.KeyRelease, codes[::-1])):
            for c in order:
                xtest.fake_input(conn, kind, c)
                conn.sync()
                time.sleep(pause)

    def grab(self, rect=None):
        """The window's pixels as an RGB image (rect in window coordinates, default all)."""
        x0, y0, x1, y1 = rect or (0, 0, self.width - 1, self.height - 1)
        return self.server.grab((self.x + x0, self.y + y0, self.x + x1, self.y + y1))

    def pixel(self, x, y):
        return self.server.pixel(self.x + x, self.y + y)

    def save_screenshot(self, path, rect=None):
        self.grab(rect).save(path)
