"""Paint Kettle in a real browser: the built site (build-web/site) served on localhost by Python's
http.server and driven in Debian's headless Chromium over the DevTools protocol. Every frame the
page shows is compared pixel for pixel with the desktop program's frame after the same input
(pk_frame_dump).

  /usr/bin/python3 tests/web/web_test.py SITE-DIR PATH-TO-pk_frame_dump [SHOTS-DIR]
"""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

W, H = 800, 600
# Window positions of the controls (the middle of each).
PENCIL, ERASER, KETTLE = (44, 65), (44, 135), (44, 205)
THIN, MEDIUM, THICK = (44, 257), (44, 287), (44, 317)
BLANK = (125, 566)
PAGES = [(205 + 80 * i, 566) for i in range(5)]


class Site:
    """The site on a free port of 127.0.0.1, counting the requests it answers."""

    def __init__(self, root):
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                site.requests += 1
                super().do_GET()

        self.requests = 0
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=root))
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Failure(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failure(what)


class Tests:
    def __init__(self, site, dump, shots):
        self.site, self.dump_tool, self.shots = site, dump, shots
        self.passed = self.failed = 0
        self.work = tempfile.mkdtemp(prefix="pk-web-test-")
        self.cache = {}

    # ---- the desktop's frame ----

    def desktop(self, steps):
        """The desktop program's frame (RGB) after `steps`: (kind, x, y) in window pixels."""
        key = tuple(steps)
        if key not in self.cache:
            out = os.path.join(self.work, "frame.ppm")
            args = [self.dump_tool, out]
            for step in steps:
                args += [str(v) for v in step]
            subprocess.run(args, check=True)
            w, h, rgb = cdp.read_ppm(out)
            check((w, h) == (W, H), "the desktop frame is %d x %d" % (w, h))
            self.cache[key] = rgb
        return self.cache[key]

    def compare(self, got, steps, name):
        self.compare_frame(got, self.desktop(steps), name)

    def compare_frame(self, got, want, name):
        if got == want:
            return
        bad = [i // 3 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3]]
        x0 = min(p % W for p in bad)
        y0 = min(p // W for p in bad)
        x1 = max(p % W for p in bad)
        y1 = max(p // W for p in bad)
        if self.shots:
            cdp.write_ppm(os.path.join(self.shots, name + "-page.ppm"), W, H, got)
            cdp.write_ppm(os.path.join(self.shots, name + "-desktop.ppm"), W, H, want)
        raise Failure("%s: %d pixels differ from the desktop frame, within (%d,%d)-(%d,%d)"
                      % (name, len(bad), x0, y0, x1, y1))

    def save(self, b, name):
        self.save_shot(b.screenshot(), name)

    def save_shot(self, png, name):
        if self.shots:
            with open(os.path.join(self.shots, name + ".png"), "wb") as f:
                f.write(png)

    # ---- the page ----

    @staticmethod
    def expected_layout(width, height, dpr):
        aw, ah = int(width * dpr), int(height * dpr)
        fit = min(aw / W, ah / H)
        if fit >= 1:
            w, h = W * int(fit), H * int(fit)
        else:
            w, h = max(1, int(W * fit)), max(1, int(H * fit))
        return {"dpr": dpr, "w": w, "h": h, "left": (aw - w) // 2, "top": (ah - h) // 2}

    def start(self, b, width=W, height=H, dpr=1, url=None):
        b.metrics(width, height, dpr)
        b.navigate(url or self.site.url)
        self.wait_started(b)
        layout = b.evaluate("pkStats.layout")
        want = self.expected_layout(width, height, dpr)
        check(layout == want, "layout at %dx%d, ratio %s: %s, not %s"
              % (width, height, dpr, layout, want))
        self.layout = layout
        return layout

    def wait_started(self, b):
        b.wait_for("window.pkStats && pkStats.running && pkStats.firstFrame > 0")

    def css(self, x, y):
        """The CSS position of the middle of frame pixel (x, y)."""
        l = self.layout
        return ((l["left"] + (x + 0.5) * l["w"] / W) / l["dpr"],
                (l["top"] + (y + 0.5) * l["h"] / H) / l["dpr"])

    def settle(self, b):
        """Waits until the page has handled the input sent and drawn two frames."""
        b.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def mouse_stroke(self, b, points, pointer="mouse"):
        """A left-button stroke through frame pixels; returns the desktop's steps for it."""
        b.mouse("mouseMoved", *self.css(*points[0]), pointer=pointer)
        b.mouse("mousePressed", *self.css(*points[0]), button="left", buttons=1, clicks=1,
                pointer=pointer)
        for p in points[1:]:
            b.mouse("mouseMoved", *self.css(*p), buttons=1, pointer=pointer)
        b.mouse("mouseReleased", *self.css(*points[-1]), button="left", buttons=0, clicks=1,
                pointer=pointer)
        steps = [("move",) + tuple(points[0]), ("down",) + tuple(points[0])]
        steps += [("move",) + tuple(p) for p in points[1:] if p != points[0]]
        return steps + [("up",) + tuple(points[-1])]

    def click(self, b, x, y):
        return self.mouse_stroke(b, [(x, y)])

    def run(self, name, fn):
        with cdp.Browser() as b:
            try:
                fn(b)
                self.passed += 1
                print("PASS: " + name)
            except Exception as e:  # a test's own failure or the browser's
                self.failed += 1
                print("FAIL: %s: %s" % (name, e))
                if not isinstance(e, Failure):
                    traceback.print_exc()
                try:
                    self.save(b, "failed-" + name.split()[0])
                except Exception:
                    pass
            sys.stdout.flush()

    # ---- the tests ----

    def test_first_frame(self, b):
        self.start(b)
        self.compare(b.canvas_rgb(), [], "first-frame")
        # What the screen shows, not only what the canvas holds.
        w, h, shot = cdp.read_png(b.screenshot())
        check((w, h) == (W, H), "screenshot %dx%d" % (w, h))
        self.compare(shot, [], "first-frame-screen")
        self.save(b, "scale-1")

    def test_strokes(self, b):
        """Mouse, touch and pen strokes draw what the desktop draws for the same moves."""
        self.start(b)
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        steps = []
        curve = [(150 + i * 9, 120 + (i * i) % 37 * 3) for i in range(40)]
        steps += self.mouse_stroke(b, curve)
        # A touch stroke, with a second finger put down and moved while the first is down: only
        # the first one draws.
        steps += self.click(b, *THICK)
        touch = [(200 + i * 7, 300 + i * 3) for i in range(30)]
        b.touch("touchStart", [self.css(*touch[0]) + (1,)])
        for i, p in enumerate(touch[1:], 1):
            pts = [self.css(*p) + (1,)]
            if 10 <= i < 20:
                pts.append(self.css(600, 150 + 10 * i) + (2,))
            b.touch("touchStart" if i == 10 else "touchMove", pts)
        b.touch("touchEnd", [])
        steps += [("move",) + touch[0], ("down",) + touch[0]]
        steps += [("move",) + p for p in touch[1:]] + [("up",) + touch[-1]]
        # A pen stroke with the eraser across both, after hovering.
        steps += self.click(b, *ERASER)
        b.mouse("mouseMoved", *self.css(300, 250), pointer="pen")
        steps.append(("move", 300, 250))
        pen = [(320 + i * 4, 100 + i * 8) for i in range(35)]
        steps += self.mouse_stroke(b, pen, pointer="pen")
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "strokes")

    def test_kettle(self, b):
        """A page, the kettle, two colours and fills: the same pixels as the desktop."""
        self.start(b, 985, 655)  # an odd margin: the frame at x = 92, y = 27
        steps = []
        steps += self.click(b, *PAGES[2])
        steps += self.click(b, *KETTLE)
        for pal, spot in (((30, 360), (300, 200)), ((60, 460), (450, 350)), ((20, 420), (700, 480))):
            steps += self.click(b, *pal)
            steps += self.click(b, *spot)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "kettle")

    def palette(self, b, width, height, dpr, name):
        self.start(b, width, height, dpr)
        steps = []
        last = None
        for x, y in ((9, 334), (78, 533), (30, 400), (31, 400), (31, 401), (55, 480)):
            if last and abs(x - last[0]) <= 32 and abs(y - last[1]) <= 32:
                time.sleep(0.6)  # not the second press of a double click, which picks nothing
            last = (x, y)
            s = self.click(b, x, y)
            self.settle(b)
            steps += s
            self.compare(b.canvas_rgb(), steps, "%s-palette-%d-%d" % (name, x, y))
            # The pick is exact: the pixel beside it would give another colour.
            check(self.desktop(steps) != self.desktop(steps[:-len(s)] + self.click_steps(x - 1, y))
                  or self.desktop(steps) != self.desktop(steps[:-len(s)] + self.click_steps(x, y - 1))
                  or (x, y) in ((9, 334),),
                  "the palette pick at (%d, %d) cannot tell its neighbours apart" % (x, y))
        self.check_screen(b, steps, (0, 330, 160, 270), name)
        if dpr != 1 or width != W:
            self.save(b, name)

    def check_screen(self, b, steps, part, name):
        """What the screen shows of frame rectangle `part` (x, y, w, h): each frame pixel a
        whole block of device pixels, its colour unchanged."""
        l = self.layout
        f = l["w"] // W
        check(f * W == l["w"], "not a whole scale: %s" % l)
        x, y, w, h = part
        shot = b.send("Page.captureScreenshot", format="png", clip={
            "x": (l["left"] + x * f) / l["dpr"], "y": (l["top"] + y * f) / l["dpr"],
            "width": w * f / l["dpr"], "height": h * f / l["dpr"], "scale": 1})["data"]
        sw, sh, rgb = cdp.read_png(base64.b64decode(shot))
        check((sw, sh) == (w * f, h * f), "%s: screenshot of %dx%d device pixels, not %dx%d"
              % (name, sw, sh, w * f, h * f))
        frame = self.desktop(steps)
        bad = 0
        for dy in range(sh):
            for dx in range(sw):
                i = ((y + dy // f) * W + x + dx // f) * 3
                j = (dy * sw + dx) * 3
                bad += rgb[j:j + 3] != frame[i:i + 3]
        check(bad == 0, "%s: %d device pixels on the screen differ from the frame" % (name, bad))

    @staticmethod
    def click_steps(x, y):
        return [("move", x, y), ("down", x, y), ("up", x, y)]

    def test_palette_scale_1(self, b):
        self.palette(b, W, H, 1, "scale-1")

    def test_palette_scale_2(self, b):
        self.palette(b, 1700, 1300, 1, "scale-2")

    def test_palette_device_ratio_2(self, b):
        self.palette(b, 900, 700, 2, "ratio-2")

    def test_quick_clicks(self, b):
        """Quick clicks on neighbouring controls, a quarter second apart, each count.
        The thin and the medium width button, then their rows 271 and 272, then two palette
        points 25 pixels apart."""
        self.start(b)
        steps = self.click(b, 44, 316)
        self.settle(b)
        time.sleep(0.6)
        for x, y in ((44, 256), (44, 286), (44, 271), (44, 272), (29, 384), (54, 384)):
            steps += self.click(b, x, y)
            self.settle(b)
            time.sleep(0.25)
        self.compare(b.canvas_rgb(), steps, "quick-clicks")

    def test_small_screen(self, b):
        """A screen smaller than the frame: the largest size that fits, picks still exact."""
        self.start(b, 640, 480)
        steps = self.click(b, 30, 400)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "small-palette")

    def test_tablet(self, b):
        """A tablet's screen (1280 x 800 at twice the pixels): touch strokes and the screenshot."""
        layout = self.start(b, 1280, 800, 2)
        check(layout["w"] == 1600 and layout["left"] == 480, "tablet layout %s" % layout)
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        steps = self.click(b, *PAGES[0])
        steps += self.click(b, 44, 420)
        for k in range(3):
            stroke = [(150 + k * 150 + i * 4, 380 + int(40 * ((i % 20) - 10) ** 2 / 100) - k * 20)
                      for i in range(40)]
            b.touch("touchStart", [self.css(*stroke[0]) + (7,)])
            for p in stroke[1:]:
                b.touch("touchMove", [self.css(*p) + (7,)])
            b.touch("touchEnd", [])
            steps += [("move",) + stroke[0], ("down",) + stroke[0]]
            steps += [("move",) + p for p in stroke[1:]] + [("up",) + stroke[-1]]
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "tablet")
        self.save(b, "tablet")

    def test_outside_frame(self, b):
        """Nothing outside the frame reacts: presses there draw nothing, even dragged in."""
        self.start(b, 985, 655)
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.mouse("mouseMoved", 40, 300)
        b.mouse("mousePressed", 40, 300, button="left", buttons=1, clicks=1)
        for x in range(40, 400, 20):
            b.mouse("mouseMoved", x, 300, buttons=1)
        b.mouse("mouseReleased", 400, 300, button="left", clicks=1)
        b.touch("touchStart", [(20, 200, 3)])
        for x in range(20, 400, 20):
            b.touch("touchMove", [(x, 200 + x // 4, 3)])
        b.touch("touchEnd", [])
        self.settle(b)
        # The last hover position before the press was outside; the desktop's frame for no input
        # is the same as after hover moves over the area.
        self.compare(b.canvas_rgb(), [], "outside")
        style = b.evaluate(
            "(() => { const s = getComputedStyle(document.body), c = getComputedStyle("
            "document.getElementById('canvas')); return [s.touchAction, s.userSelect,"
            " s.overscrollBehaviorY, c.touchAction, c.imageRendering]; })()")
        check(style == ["none", "none", "none", "none", "pixelated"], "page style %s" % style)
        prevented = b.evaluate(
            "['contextmenu', 'selectstart', 'dblclick'].map(t => !document.getElementById("
            "'canvas').dispatchEvent(new MouseEvent(t, {bubbles: true, cancelable: true})))")
        check(prevented == [True, True, True], "menu, selection, double-click zoom: %s" % prevented)

    def test_escape_restart(self, b):
        """Escape ends the program; the page says so and starts it again from a button, with the
        drawing as it was."""
        self.start(b)
        drawn = self.mouse_stroke(b, [(200, 200), (400, 300)])
        self.settle(b)
        b.wait_for("pkStats.kept > 0 && pkStats.kept === pkStats.keepAsked")
        b.key("Escape", "Escape", 27)
        b.wait_for("pkStats.ended === 1 && !pkStats.running")
        shown = b.evaluate(
            "(() => { const m = document.getElementById('message');"
            " const r = m.getBoundingClientRect();"
            " const top = document.elementFromPoint(innerWidth / 2, innerHeight / 2);"
            " return getComputedStyle(m).display !== 'none' && r.width === innerWidth &&"
            " r.height === innerHeight && m.contains(top) && m.textContent; })()")
        check(shown and "ended" in shown, "the message after Escape: %r" % shown)
        self.save(b, "ended")
        r = b.evaluate("(() => { const r = document.getElementById('start')"
                       ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        b.mouse("mouseMoved", *r)
        b.mouse("mousePressed", *r, button="left", buttons=1, clicks=1)
        b.mouse("mouseReleased", *r, button="left", clicks=1)
        b.wait_for("pkStats.starts === 2 && pkStats.running && pkStats.firstFrame > 0")
        check(b.evaluate("getComputedStyle(document.getElementById('message')).display") == "none",
              "the message stays after the restart")
        self.compare(b.canvas_rgb(), drawn, "restarted")
        # The new program takes the pointer.
        steps = drawn + self.mouse_stroke(b, [(300, 300), (350, 320), (420, 310)])
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "after-restart")

    def test_offline(self, b):
        """After one visit the page starts again with the network switched off."""
        self.start(b)
        b.wait_for("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)")
        before = self.site.requests
        b.offline(True)
        b.reload()
        self.wait_started(b)
        self.compare(b.canvas_rgb(), [], "offline")
        check(self.site.requests == before, "%d requests reached the server while offline"
              % (self.site.requests - before))
        steps = self.mouse_stroke(b, [(200, 200), (260, 240)])
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "offline-stroke")
        b.offline(False)


# The drawing area in the frame: the part of it the page keeps.
AREA = (90, 32, 700, 500)


def with_area(frame, drawn):
    """The frame `frame` with the drawing area of the frame `drawn`."""
    x, y, w, h = AREA
    out = bytearray(frame)
    for row in range(y, y + h):
        i = (row * W + x) * 3
        out[i:i + w * 3] = drawn[i:i + w * 3]
    return bytes(out)


class KeptDrawing(Tests):
    """The drawing the browser keeps: over a reload, over the browser closed and started again
    with its profile, and through Escape and "Start again"; a store that fails or holds no
    picture; and ?noquit."""

    def draw(self, b):
        """A page coloured with the kettle and a pencil line over it; the desktop's frame."""
        steps = self.click(b, *PAGES[3]) + self.click(b, *KETTLE) + self.click(b, 60, 460)
        steps += self.click(b, 500, 200) + self.click(b, 400, 480) + self.click(b, *PENCIL)
        steps += self.mouse_stroke(b, [(150 + i * 11, 400 - i * 7) for i in range(40)])
        self.settle(b)
        self.wait_kept(b)
        return self.desktop(steps)

    @staticmethod
    def wait_kept(b):
        b.wait_for("pkStats.keepAsked > 0 &&"
                   " pkStats.kept + pkStats.keepFailed === pkStats.keepAsked")

    def restored(self, b, drawn, name):
        """The page shows the first frame with the drawing area of `drawn`."""
        self.wait_started(b)
        check(b.evaluate("pkStats.keptAtStart") > 0, name + ": nothing was kept")
        self.settle(b)
        self.compare_frame(b.canvas_rgb(), with_area(self.desktop([]), drawn), name)

    def ctrl(self, b, key, code, keycode):
        b.key_event("rawKeyDown", "Control", "ControlLeft", 17, modifiers=2)
        b.key_event("rawKeyDown", key, code, keycode, modifiers=2)
        b.key_event("keyUp", key, code, keycode, modifiers=2)
        b.key_event("keyUp", "Control", "ControlLeft", 17)

    def test_kept_over_reload_and_restart(self, b):
        """A reload and "Start again" after Escape bring the drawing back; the blank thumbnail
        still clears it, and undo brings it back, but nothing before it"""
        self.start(b)
        drawn = self.draw(b)
        b.reload()
        self.restored(b, drawn, "kept-reload")
        self.save(b, "kept-reload")
        self.click(b, *BLANK)
        self.settle(b)
        self.compare(b.canvas_rgb(), [], "kept-cleared")
        self.ctrl(b, "z", "KeyZ", 90)
        self.settle(b)
        self.compare_frame(b.canvas_rgb(), with_area(self.desktop([]), drawn), "kept-undone")
        self.ctrl(b, "z", "KeyZ", 90)  # nothing before the kept drawing
        self.settle(b)
        self.compare_frame(b.canvas_rgb(), with_area(self.desktop([]), drawn), "kept-undone-twice")
        self.wait_kept(b)
        b.key("Escape", "Escape", 27)
        b.wait_for("pkStats.ended === 1 && !pkStats.running")
        b.evaluate("document.getElementById('start').click(), 1")
        b.wait_for("pkStats.starts === 2")
        self.restored(b, drawn, "kept-start-again")

    def test_kept_over_a_killed_tab(self, b):
        """A tab whose page is killed, as a browser discards one to save memory, shows the
        drawing when it is opened again"""
        self.start(b)
        drawn = self.draw(b)
        b.post("Page.crash")  # the page's process ends at once: no unload, no last store
        b.wait_event("Inspector.targetCrashed")
        b.navigate(self.site.url)
        self.restored(b, drawn, "kept-killed-tab")

    def test_kept_over_browser_restart(self, b):
        """The browser closed and started again with the same profile shows the drawing"""
        profile = tempfile.mkdtemp(prefix="pk-profile-")
        try:
            with cdp.Browser(profile=profile) as first:
                self.start(first)
                drawn = self.draw(first)
            with cdp.Browser(profile=profile) as again:
                again.navigate(self.site.url)
                self.restored(again, drawn, "kept-browser-restart")
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    def test_kept_failures(self, b):
        """What the store holds is no picture, or storing fails: the page starts blank or goes
        on, shows nothing of it and loses nothing"""
        self.start(b)
        self.mouse_stroke(b, [(200, 200), (300, 260), (420, 240)])
        self.settle(b)
        self.wait_kept(b)
        # What is kept, `old`, made into something else.
        for name, value in (("damaged", "(a => (a[a.length >> 1] ^= 0x55, a.buffer))"
                                        "(new Uint8Array(old.slice(0)))"),
                            ("garbage", "new Uint8Array([137, 80, 78, 71, 1, 2, 3]).buffer"),
                            ("text", "'a picture'"),
                            # A real PNG of another size than the drawing area: the page's icon.
                            ("wrong-size", "fetch('icon-32.png').then(r => r.arrayBuffer())")):
            b.evaluate("(async () => { const db = await new Promise(r => {"
                       " const q = indexedDB.open('paint-kettle', 1); q.onsuccess = () =>"
                       " r(q.result); }); const old = await new Promise(r => { const q ="
                       " db.transaction('drawing').objectStore('drawing').get('picture');"
                       " q.onsuccess = () => r(q.result); }); const v = await (%s);"
                       " await new Promise(r => { const t = db.transaction('drawing', 'readwrite');"
                       " t.objectStore('drawing').put(v, 'picture'); t.oncomplete = r; });"
                       " db.close(); return 1; })()" % value)
            b.reload()
            self.wait_started(b)
            self.settle(b)
            self.compare(b.canvas_rgb(), [], "kept-" + name)
        # Every store now fails: drawing and undo go on as ever, and nothing is shown.
        b.evaluate("(IDBObjectStore.prototype.put = function () {"
                   " throw new DOMException('full', 'QuotaExceededError'); }, 1)")
        steps = self.mouse_stroke(b, [(200, 200), (300, 260), (420, 240)])
        self.settle(b)
        b.wait_for("pkStats.keepFailed > 0")
        self.compare(b.canvas_rgb(), steps, "kept-store-fails")
        check(b.evaluate("getComputedStyle(document.getElementById('message')).display")
              == "none", "a failed store shows the message")
        check(b.evaluate("pkStats.running"), "a failed store ended the program")

    def test_noquit(self, b):
        """?noquit: Escape alone does not end the program; Shift+Ctrl+Escape does"""
        self.start(b, url=self.site.url + "?noquit")
        b.key("Escape", "Escape", 27)
        steps = self.mouse_stroke(b, [(200, 200), (300, 260)])
        self.settle(b)
        # The stroke after Escape shows: Escape was handled before it.
        self.compare(b.canvas_rgb(), steps, "noquit")
        check(b.evaluate("pkStats.running && pkStats.ended === 0"), "Escape ended it")
        b.key_event("rawKeyDown", "Shift", "ShiftLeft", 16, modifiers=8)
        b.key_event("rawKeyDown", "Control", "ControlLeft", 17, modifiers=10)
        b.key_event("rawKeyDown", "Escape", "Escape", 27, modifiers=10)
        b.key_event("keyUp", "Escape", "Escape", 27, modifiers=10)
        b.key_event("keyUp", "Control", "ControlLeft", 17, modifiers=8)
        b.key_event("keyUp", "Shift", "ShiftLeft", 16)
        b.wait_for("pkStats.ended === 1 && !pkStats.running")


# Virtual key codes and their DOM names.
KEYS = {37: ("ArrowLeft", "ArrowLeft"), 38: ("ArrowUp", "ArrowUp"),
        39: ("ArrowRight", "ArrowRight"), 40: ("ArrowDown", "ArrowDown"), 32: (" ", "Space"),
        13: ("Enter", "Enter")}
# A pixel of the undo and redo buttons' arrow heads, black with something to do, grey without.
UNDO, REDO = (601, 556), (759, 556)


class Access(Tests):
    """The page's access parameters: ?multitouch, ?keyboard, ?sticky and the undo buttons."""

    def touches(self, b, kind, points):
        """Touch points (id, x, y) in frame pixels; returns the desktop's steps for them."""
        b.touch(kind, [self.css(x, y) + (i,) for i, x, y in points])
        step = {"touchStart": "tdown", "touchMove": "tmove"}.get(kind)
        return [(step, i, x, y) for i, x, y in points] if step else []

    def strokes(self, b, lines, x0=150, x1=450):
        """One finger along each line y (ids from 1), all at once."""
        ids = range(1, len(lines) + 1)
        steps = self.touches(b, "touchStart", [(i, x0, y) for i, y in zip(ids, lines)])
        for x in range(x0 + 20, x1 + 1, 20):
            steps += self.touches(b, "touchMove", [(i, x, y) for i, y in zip(ids, lines)])
        b.touch("touchEnd", [])
        return steps + [("tup", i, x1, y) for i, y in zip(ids, lines)]

    def keys(self, b, *codes, hold=0):
        """Presses and releases each key; `hold` more presses of the last one while held."""
        steps = []
        for n, code in enumerate(codes):
            key, name = KEYS[code]
            repeats = hold if n == len(codes) - 1 else 0
            for r in range(repeats + 1):
                b.key_event("rawKeyDown", key, name, code)
                steps.append(("key", code, 1 if r else 0))
            b.key_event("keyUp", key, name, code)
        return steps

    def test_multitouch(self, b):
        """?multitouch: three fingers draw three strokes; touches draw nothing while a pen is
        down and just after, and again half a second later"""
        self.start(b, url=self.site.url + "?multitouch")
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=10)
        steps = [("option", "multi-touch", 0)]
        steps += self.strokes(b, [100, 200, 300])
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "multitouch")
        # The pen: down, a touch stroke meanwhile; up, another at once; both draw nothing.
        pen = [(500, 400), (600, 420), (700, 400)]
        b.mouse("mouseMoved", *self.css(*pen[0]), pointer="pen")
        b.mouse("mousePressed", *self.css(*pen[0]), button="left", buttons=1, clicks=1,
                pointer="pen")
        self.strokes(b, [380], 150, 300)
        for p in pen[1:]:
            b.mouse("mouseMoved", *self.css(*p), buttons=1, pointer="pen")
        b.mouse("mouseReleased", *self.css(*pen[-1]), button="left", clicks=1, pointer="pen")
        self.strokes(b, [420], 150, 300)
        steps += [("move",) + pen[0], ("down",) + pen[0]]
        steps += [("move",) + p for p in pen[1:]] + [("up",) + pen[-1]]
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "multitouch-palm")
        time.sleep(0.6)
        steps.append(("wait", 600, 0))
        steps += self.strokes(b, [460], 150, 300)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "multitouch-after-pen")

    def test_keyboard(self, b):
        """?keyboard: the arrows move the drawn pointer, faster while held; Space draws"""
        self.start(b, url=self.site.url + "?keyboard")
        steps = [("option", "keyboard", 0)]
        steps += self.keys(b, 37, hold=12)
        steps += self.keys(b, 38, 38, 32, 39, 39, 40, hold=8)
        steps += self.keys(b, 32, 39)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "keyboard")
        self.save(b, "keyboard")
        # Enter is the button too: on the eraser's tile, reached with the keys.
        for _ in range(12):
            steps += self.keys(b, 38, hold=10)
            steps += self.keys(b, 37, hold=10)
        steps += self.keys(b, 40, hold=5) + self.keys(b, 39, hold=3) + self.keys(b, 13, 13)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "keyboard-eraser")

    def test_sticky(self, b):
        """?sticky: a click starts a stroke and the next ends it; the kettle fills at a click"""
        self.start(b, url=self.site.url + "?sticky")
        steps = [("option", "sticky", 0)]
        steps += self.click(b, 200, 300)
        for x in range(220, 420, 20):
            b.mouse("mouseMoved", *self.css(x, 300 + x // 10))
            steps.append(("move", x, 300 + x // 10))
        steps += self.click(b, 420, 342)
        for x in range(420, 600, 30):
            b.mouse("mouseMoved", *self.css(x, 450))
            steps.append(("move", x, 450))
        steps += self.click(b, *KETTLE) + self.click(b, 40, 420) + self.click(b, 600, 100)
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "sticky")

    def tap(self, b, x, y):
        """A finger's tap at CSS (x, y), apart from the one before (a second tap at once would be
        a double click's second press)."""
        time.sleep(0.6)
        b.touch("touchStart", [(x, y, 2)])
        b.touch("touchEnd", [])

    def button(self, b, name):
        """The middle of the page's button of that id, in CSS pixels, and whether it is enabled,
        or None when it does not show."""
        return b.evaluate(
            "(() => { const e = document.getElementById('%s'); const r = e.getBoundingClientRect();"
            " return getComputedStyle(e).display === 'none' ? null :"
            " [r.x + r.width / 2, r.y + r.height / 2, r.width, r.height, !e.disabled]; })()" % name)

    def test_undo_buttons(self, b):
        """A coarse pointer gets undo buttons beside the frame's lower corners where there is
        room, in place of the info plate where there is not; they undo and redo by touch"""
        b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        b.send("Emulation.setEmulatedMedia", features=[{"name": "pointer", "value": "coarse"}])
        self.start(b, 1280, 800, 2)  # a tablet: the frame 800 x 600 CSS pixels, 240 each side
        check(b.evaluate("matchMedia('(pointer: coarse)').matches"), "no coarse pointer")
        b.wait_for("pkStats.undoBeside")
        undo, redo = self.button(b, "undo"), self.button(b, "redo")
        check(undo and redo and undo[2:4] == [110, 54] and redo[2:4] == [110, 54],
              "the buttons beside the frame: %s %s" % (undo, redo))
        check(undo[0] + 55 + 8 == 240 and redo[0] - 55 - 8 == 1040 and undo[1] == 700 - 27,
              "the buttons beside the lower corners: %s %s" % (undo[:2], redo[:2]))
        check(not undo[4] and not redo[4], "greyed at the start")
        steps = []
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "undo-beside")  # the frame as ever, the plate too
        steps += self.click(b, *PAGES[2]) + self.click(b, 40, 400)
        stroke = [(150 + i * 10, 200 + (i % 7) * 6) for i in range(30)]
        b.touch("touchStart", [self.css(*stroke[0]) + (1,)])
        for p in stroke[1:]:
            b.touch("touchMove", [self.css(*p) + (1,)])
        b.touch("touchEnd", [])
        steps += [("move",) + stroke[0], ("down",) + stroke[0]]
        steps += [("move",) + p for p in stroke[1:]] + [("up",) + stroke[-1]]
        steps += self.click(b, *KETTLE)
        for pal, spot in (((30, 345), (560, 230)), ((40, 380), (690, 350))):
            steps += self.click(b, *pal) + self.click(b, *spot)
        self.settle(b)
        b.wait_for("!document.getElementById('undo').disabled")
        self.compare(b.canvas_rgb(), steps, "undo-beside-drawn")
        self.save(b, "undo-buttons-tablet")
        for x, y, *_ in (undo, undo, redo):
            self.tap(b, x, y)
        b.wait_for("!document.getElementById('redo').disabled")
        self.settle(b)
        # Undone twice (the last fill, then the one before) and redone once: as Ctrl+Z, Ctrl+Z,
        # Ctrl+Y on the desktop.
        steps += [("ctrl", ord("Z"), 0), ("ctrl", ord("Z"), 0), ("ctrl", ord("Y"), 0)]
        self.compare(b.canvas_rgb(), steps, "undo-beside-undone")

        # No room beside or below the frame: the buttons go into the frame, in the plate's place,
        # and undo there by touch too.
        b.metrics(800, 600, 1)
        b.wait_for("pkStats.undoButtons && !pkStats.undoBeside")
        self.layout = b.evaluate("pkStats.layout")
        check(self.button(b, "undo") is None, "the buttons beside the frame still show")
        steps.append(("option", "undo-buttons", 0))
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "undo-in-frame")
        self.tap(b, *self.css(*UNDO))
        steps += [("move",) + UNDO, ("down",) + UNDO, ("up",) + UNDO]
        self.settle(b)
        self.compare(b.canvas_rgb(), steps, "undo-in-frame-undone")

def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, dump = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    site = Site(root)
    passed = failed = 0
    try:
        for t in (Tests(site, dump, shots), KeptDrawing(site, dump, shots),
                  Access(site, dump, shots)):
            for name in sorted(n for n in type(t).__dict__ if n.startswith("test_")):
                fn = getattr(t, name)
                t.run(name[5:].replace("_", " ") + (" (" + fn.__doc__.split(".")[0] + ")"
                                                    if fn.__doc__ else ""), fn)
            passed += t.passed
            failed += t.failed
    finally:
        site.close()
    if shots:
        print("screenshots: " + shots)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
