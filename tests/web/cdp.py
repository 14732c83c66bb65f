"""A small driver of Debian's headless Chromium over the DevTools protocol, for the browser
tests and the speed script: starts the browser with a new empty profile, opens one page and
sends it commands, input and network conditions. Needs python3-websocket (run with
/usr/bin/python3)."""

import base64
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

import websocket

BROWSERS = ("chromium-headless-shell", "chromium")


def find_browser():
    for name in BROWSERS:
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no Chromium found (Debian: chromium-headless-shell or chromium)")


# The program's canvas read back in the page as base64 of its RGB bytes.
CANVAS_RGB = (
    "(() => { const c = document.getElementById('canvas');"
    " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
    " const rgb = new Uint8Array(d.length / 4 * 3);"
    " for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {"
    " rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }"
    " let s = ''; for (let i = 0; i < rgb.length; i += 32768)"
    " s += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));"
    " return btoa(s); })()")


class CDPError(RuntimeError):
    pass


def read_address(proc, pattern, timeout=30):
    """Reads a started program's output (its stdout, or stderr where stdout is not piped) until a
    line matches `pattern`: that match's first group, or None when the program ended or the time
    ran out. The rest of its output is read and dropped, so that a full pipe never stops it."""
    stream = proc.stdout or proc.stderr
    found = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line = stream.readline()
        if not line:
            if proc.poll() is not None:
                break
            continue
        m = re.search(pattern, line)
        if m:
            found = m.group(1)
            break
    threading.Thread(target=lambda: [None for _ in stream], daemon=True).start()
    return found


def stop(proc, timeout=10):
    """Ends a started program: SIGTERM, then SIGKILL if it has not ended within `timeout` s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Browser:
    """One headless Chromium with one page. Use as a context manager.

    With `profile`, a folder of its own that outlives it (a browser closed and started again);
    otherwise a new empty one, removed when it closes."""

    def __init__(self, width=800, height=600, scale=1, profile=None):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="pk-chromium-")
        args = [find_browser(), "--headless", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root.
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        url = read_address(self.proc, r"DevTools listening on (ws://\S+)")
        if not url:
            self.close()
            raise RuntimeError("Chromium did not start")
        # A canvas comes as megabytes of text: checking in Python that it is UTF-8 would take
        # most of a second each time.
        self.ws = websocket.create_connection(url, timeout=30, suppress_origin=True,
                                             skip_utf8_validation=True)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.send(domain + ".enable")
        self.metrics(width, height, scale)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            if getattr(self, "ws", None):
                try:
                    self.call("Browser.close", timeout=5)
                except Exception:
                    pass
                self.ws.close()
        finally:
            stop(self.proc)
            if self.own_profile:
                shutil.rmtree(self.profile, ignore_errors=True)

    # ---- the protocol ----

    def call(self, method, timeout=30, **params):
        """A browser-wide command; returns its result."""
        return self._command(method, params, None, timeout)

    def send(self, method, timeout=30, **params):
        """A command to the page; returns its result."""
        return self._command(method, params, self.session, timeout)

    def _command(self, method, params, session, timeout):
        return self.collect([self._post(method, params, session)], timeout)[0]

    def _post(self, method, params, session):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        return self.next_id

    def post(self, method, **params):
        """Sends a command to the page without waiting; collect() gathers the answers."""
        return self._post(method, params, self.session)

    def collect(self, ids, timeout=60):
        """The results of the commands `ids`, in their order."""
        waiting = set(ids)
        results = {}
        deadline = time.monotonic() + timeout
        while waiting:
            m = self._receive(deadline)
            if m.get("id") in waiting:
                if "error" in m:
                    raise CDPError(m["error"].get("message"))
                results[m["id"]] = m.get("result", {})
                waiting.discard(m["id"])
            elif "method" in m:
                self.events.append(m)
        return [results[i] for i in ids]

    def _receive(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no answer from Chromium")
        self.ws.settimeout(left)
        return json.loads(self.ws.recv())

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, m in enumerate(self.events):
                if m["method"] == method:
                    del self.events[i]
                    return m.get("params", {})
            m = self._receive(deadline)
            if "method" in m:
                self.events.append(m)

    def evaluate(self, expression, timeout=30):
        r = self.send("Runtime.evaluate", timeout=timeout, expression=expression,
                      returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise CDPError("%s: %s" % (expression, r["exceptionDetails"].get("text")))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=20):
        """Waits until the page's expression is true; returns its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            v = self.evaluate(expression)
            if v:
                return v
            time.sleep(0.02)
        raise TimeoutError("waited in vain for " + expression)

    # ---- the page ----

    def metrics(self, width, height, scale=1):
        """The page's size in CSS pixels and its device pixel ratio."""
        self.width, self.height, self.scale = width, height, scale
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=False)

    def navigate(self, url):
        self.events = [m for m in self.events if m["method"] != "Page.loadEventFired"]
        self.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def reload(self):
        self.events = [m for m in self.events if m["method"] != "Page.loadEventFired"]
        self.send("Page.reload", ignoreCache=False)
        self.wait_event("Page.loadEventFired")

    def offline(self, off):
        self.send("Network.emulateNetworkConditions", offline=off, latency=0,
                  downloadThroughput=-1, uploadThroughput=-1)

    def mouse(self, kind, x, y, button="none", buttons=0, pointer="mouse", clicks=0):
        """kind: mouseMoved, mousePressed or mouseReleased; x, y in CSS pixels."""
        self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  buttons=buttons, pointerType=pointer, clickCount=clicks)

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: (x, y, id) in CSS pixels."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i, "radiusX": 1, "radiusY": 1,
                                "force": 1} for x, y, i in points])

    def key(self, key, code, keycode):
        for kind in ("rawKeyDown", "keyUp"):
            self.key_event(kind, key, code, keycode)

    def key_event(self, kind, key, code, keycode, modifiers=0):
        """kind: rawKeyDown or keyUp; modifiers: Alt 1, Ctrl 2, Meta 4, Shift 8."""
        self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                  windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode,
                  modifiers=modifiers)

    def screenshot(self):
        """The page as PNG bytes, in device pixels."""
        return base64.b64decode(self.send("Page.captureScreenshot", format="png")["data"])

    def canvas_rgb(self):
        """The program's canvas, 800 x 600, as RGB bytes."""
        data = self.evaluate(CANVAS_RGB)
        return base64.b64decode(data)


def read_png(data):
    """(width, height, RGB bytes) of an 8-bit RGB or RGBA PNG without interlacing."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, info = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            info = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    w, h, depth, ctype, _, _, interlace = info
    if depth != 8 or ctype not in (2, 6) or interlace:
        raise ValueError("unsupported PNG")
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    out = bytearray(w * h * 3)
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        prev = line
        if bpp == 3:
            out[y * w * 3:(y + 1) * w * 3] = line
        else:
            row = out[y * w * 3:(y + 1) * w * 3]
            row[0::3], row[1::3], row[2::3] = line[0::4], line[1::4], line[2::4]
            out[y * w * 3:(y + 1) * w * 3] = row
    return w, h, bytes(out)


def write_ppm(path, w, h, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(rgb)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        raise ValueError(path + ": not a binary PPM")
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():m.end() + w * h * 3]
