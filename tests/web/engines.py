"""One page in each browser engine, driven the same way: Chromium over the DevTools protocol
(cdp.py), WebKitGTK through WebKitWebDriver (classic WebDriver over HTTP, its MiniBrowser on a
private Xvfb), Firefox through its own remote agent (WebDriver BiDi over a websocket). A test
written against Page runs in all three; what an engine's driver cannot send, it says
(`can_touch`, `can_pen`).

Positions are CSS pixels of the page's viewport. Needs python3-websocket (run with
/usr/bin/python3).
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import websocket

import cdp

# The W3C WebDriver key values of the keys the tests press.
KEYS = {"Escape": "\ue00c", "Control": "\ue009", "Shift": "\ue008", "Alt": "\ue00a"}


class EngineError(RuntimeError):
    pass


class Page:
    """One browser with one page. Use as a context manager."""

    name = "?"
    can_touch = True
    can_pen = True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- what each engine provides ----

    def open(self, url):
        """Loads url and waits for its load event."""
        raise NotImplementedError

    def reload(self):
        raise NotImplementedError

    def evaluate(self, expression):
        """The value of a JavaScript expression (a promise is awaited), as JSON gives it."""
        raise NotImplementedError

    def viewport(self, width, height):
        """Makes the page's viewport width x height CSS pixels."""
        raise NotImplementedError

    def pointer(self, kind, moves):
        """One pointer's actions: kind "mouse", "pen" or "touch"; moves a list of
        ("move", x, y), ("down",) and ("up",) with the left button (or the contact)."""
        raise NotImplementedError

    def keys(self, held, key):
        """Presses key (a KEYS name) while the keys `held` (KEYS names) are down."""
        raise NotImplementedError

    def screenshot(self):
        """The viewport as PNG bytes."""
        raise NotImplementedError

    def close(self):
        raise NotImplementedError

    # ---- on top of those ----

    def wait_for(self, expression, timeout=20):
        """Waits until the page's expression is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            v = self.evaluate(expression)
            if v:
                return v
            if time.monotonic() > deadline:
                raise TimeoutError("%s: waited in vain for %s" % (self.name, expression))
            time.sleep(0.02)

    def settle(self):
        """Waits until the page has handled the input sent and drawn two frames."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")

    def stroke(self, points, kind="mouse"):
        """A stroke through the CSS positions `points`: pressed at the first, released at the
        last."""
        moves = [("move",) + tuple(points[0]), ("down",)]
        moves += [("move",) + tuple(p) for p in points[1:]]
        self.pointer(kind, moves + [("up",)])

    def canvas_rgb(self):
        """The program's canvas as RGB bytes."""
        data = self.evaluate(cdp.CANVAS_RGB)
        return base64.b64decode(data)


def w3c_pointer(kind, moves):
    """The W3C actions of one pointer (WebDriver classic and BiDi take the same)."""
    actions = []
    for m in moves:
        if m[0] == "move":
            actions.append({"type": "pointerMove", "x": int(m[1]), "y": int(m[2]),
                            "origin": "viewport", "duration": 0})
        elif m[0] == "down":
            actions.append({"type": "pointerDown", "button": 0})
        else:
            actions.append({"type": "pointerUp", "button": 0})
    return [{"type": "pointer", "id": "pk-" + kind, "parameters": {"pointerType": kind},
             "actions": actions}]


def w3c_keys(held, key):
    down = [{"type": "keyDown", "value": KEYS[k]} for k in held + [key]]
    up = [{"type": "keyUp", "value": KEYS[k]} for k in reversed(held + [key])]
    return [{"type": "key", "id": "pk-keys", "actions": down + up}]


# ---- Chromium ----

class Chromium(Page):
    """Headless Chromium over the DevTools protocol (cdp.Browser, which the other browser tests
    use directly)."""

    name = "Chromium"

    def __init__(self, width=800, height=600, profile=None):
        self.b = cdp.Browser(width, height, profile=profile)
        self.b.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def open(self, url):
        self.b.navigate(url)

    def reload(self):
        self.b.reload()

    def evaluate(self, expression):
        return self.b.evaluate(expression)

    def viewport(self, width, height):
        self.b.metrics(width, height)

    def pointer(self, kind, moves):
        x = y = 0
        down = False
        for m in moves:
            if m[0] == "move":
                x, y = m[1], m[2]
            if kind == "touch":
                if m[0] == "down" or (m[0] == "move" and down):
                    self.b.touch("touchStart" if m[0] == "down" else "touchMove", [(x, y, 1)])
                elif m[0] == "up":
                    self.b.touch("touchEnd", [])
            elif m[0] == "move":
                self.b.mouse("mouseMoved", x, y, buttons=1 if down else 0, pointer=kind)
            else:
                self.b.mouse("mousePressed" if m[0] == "down" else "mouseReleased", x, y,
                             button="left", buttons=1 if m[0] == "down" else 0, clicks=1,
                             pointer=kind)
            if m[0] in ("down", "up"):
                down = m[0] == "down"

    def keys(self, held, key):
        bits = {"Alt": 1, "Control": 2, "Shift": 8}
        codes = {"Escape": ("Escape", 27), "Control": ("ControlLeft", 17),
                 "Shift": ("ShiftLeft", 16), "Alt": ("AltLeft", 18)}
        mods = 0
        order = held + [key]
        for k in order:
            mods |= bits.get(k, 0)
            self.b.key_event("rawKeyDown", k, *codes[k], modifiers=mods)
        for k in reversed(order):
            mods &= ~bits.get(k, 0)
            self.b.key_event("keyUp", k, *codes[k], modifiers=mods)

    def screenshot(self):
        return self.b.screenshot()

    def close(self):
        self.b.close()


# ---- WebKitGTK ----

MINIBROWSER = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
               "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
               "/usr/libexec/webkit2gtk-4.1/MiniBrowser")


def find_minibrowser():
    for path in MINIBROWSER:
        if os.access(path, os.X_OK):
            return path
    raise EngineError("no WebKitGTK MiniBrowser found (Debian: libwebkit2gtk-4.1-0)")


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Xvfb:
    """A private X server for the engines that need one; the display it picked is `display`."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise EngineError("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class WebKit(Page):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on a private Xvfb."""

    name = "WebKitGTK"
    # Its pen gives the page the first move and the press, then nothing: no moves, no release.
    # (Its touch reaches the page as a mouse, which the round notes.)
    can_pen = False

    def __init__(self, width=800, height=600):
        self.x = self.driver = self.session = None
        try:
            self.x = Xvfb()
            env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
            env["DISPLAY"] = self.x.display
            # No accessibility bus or software GL probing on a bare X server.
            env.setdefault("NO_AT_BRIDGE", "1")
            self.port = free_port()
            self.log = tempfile.TemporaryFile()
            self.driver = subprocess.Popen(["WebKitWebDriver", "--port=%d" % self.port],
                                           env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                           stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 20
            while True:
                try:
                    self.request("GET", "/status", timeout=2)
                    break
                except (OSError, EngineError):
                    if time.monotonic() > deadline or self.driver.poll() is not None:
                        raise EngineError("WebKitWebDriver did not start")
                    time.sleep(0.1)
            caps = {"webkitgtk:browserOptions": {"binary": find_minibrowser(),
                                                 "args": ["--automation"]}}
            self.session = self.request("POST", "/session",
                                        {"capabilities": {"alwaysMatch": caps}})["sessionId"]
            self.viewport(width, height)
        except Exception:
            self.close()
            raise

    def request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        r = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data,
                                   method=method, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(r, timeout=timeout) as f:
                return json.loads(f.read())["value"]
        except urllib.error.HTTPError as e:
            try:
                v = json.loads(e.read())["value"]
                raise EngineError("WebKitWebDriver %s %s: %s: %s"
                                  % (method, path, v.get("error"), v.get("message")))
            except (ValueError, KeyError, AttributeError):
                raise EngineError("WebKitWebDriver %s %s: HTTP %d" % (method, path, e.code))

    def command(self, method, path, body=None):
        return self.request(method, "/session/%s%s" % (self.session, path), body)

    def open(self, url):
        self.command("POST", "/url", {"url": url})

    def reload(self):
        self.command("POST", "/refresh", {})

    def evaluate(self, expression):
        return self.command("POST", "/execute/async", {
            "script": "const done = arguments[arguments.length - 1];"
                      " Promise.resolve().then(() => (%s)).then(done,"
                      " e => done({pkError: String(e)}));" % expression, "args": []})

    def viewport(self, width, height):
        # The window's size includes MiniBrowser's own bar: measured once and added.
        rect = self.command("POST", "/window/rect", {"width": width, "height": height})
        inner = self.command("POST", "/execute/sync",
                             {"script": "return [innerWidth, innerHeight]", "args": []})
        if inner != [width, height]:
            self.command("POST", "/window/rect", {"width": 2 * rect["width"] - inner[0],
                                                  "height": 2 * rect["height"] - inner[1]})

    def pointer(self, kind, moves):
        self.command("POST", "/actions", {"actions": w3c_pointer(kind, moves)})

    def keys(self, held, key):
        self.command("POST", "/actions", {"actions": w3c_keys(held, key)})

    def screenshot(self):
        return base64.b64decode(self.command("GET", "/screenshot"))

    def close(self):
        try:
            if self.session:
                try:
                    self.command("DELETE", "")
                except Exception:
                    pass
        finally:
            if self.driver:
                cdp.stop(self.driver)
            if self.x:
                self.x.close()


# ---- Firefox ----

FIREFOX = ("firefox-esr", "firefox")

# A quiet profile: no first-run pages, updates, telemetry or default-browser question.
FIREFOX_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.enabled": False,
    "app.update.auto": False,
    "extensions.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}


class Firefox(Page):
    """Headless Firefox ESR through its remote agent, WebDriver BiDi over a websocket, with a new
    profile of its own."""

    name = "Firefox"
    can_pen = False  # its actions have no pen: "Unimplemented pointerMove for pointerType pen"

    def __init__(self, width=800, height=600):
        self.proc = self.ws = None
        self.profile = tempfile.mkdtemp(prefix="pk-firefox-")
        try:
            with open(os.path.join(self.profile, "user.js"), "w") as f:
                for k, v in FIREFOX_PREFS.items():
                    f.write("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)))
            path = next((shutil.which(n) for n in FIREFOX if shutil.which(n)), None)
            if not path:
                raise EngineError("no Firefox found (Debian: firefox-esr)")
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            env["MOZ_HEADLESS"] = "1"
            self.proc = subprocess.Popen(
                [path, "--headless", "--remote-debugging-port=0", "-profile", self.profile,
                 "-no-remote", "about:blank"], env=env, stdin=subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            url = cdp.read_address(self.proc, r"WebDriver BiDi listening on (ws://\S+)")
            if not url:
                raise EngineError("Firefox's remote agent did not start")
            # The canvas comes as megabytes of text: Python need not check it is UTF-8.
            self.ws = websocket.create_connection(url + "/session", timeout=30,
                                                  suppress_origin=True,
                                                  skip_utf8_validation=True)
            self.next_id = 0
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            self.viewport(width, height)
        except Exception:
            self.close()
            raise

    def call(self, method, timeout=60, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from Firefox to " + method)
            self.ws.settimeout(left)
            m = json.loads(self.ws.recv())
            if m.get("id") != self.next_id:
                continue  # an event
            if m.get("type") == "error":
                raise EngineError("Firefox %s: %s: %s" % (method, m.get("error"), m.get("message")))
            return m.get("result", {})

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="complete")

    def evaluate(self, expression):
        r = self.call("script.evaluate", expression="(async () => JSON.stringify(await (%s)))()"
                      % expression, target={"context": self.context}, awaitPromise=True)
        if r.get("type") == "exception":
            raise EngineError("Firefox: %s: %s" % (expression, r["exceptionDetails"].get("text")))
        v = r["result"].get("value")
        return json.loads(v) if isinstance(v, str) else None

    def viewport(self, width, height):
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    def pointer(self, kind, moves):
        self.call("input.performActions", context=self.context, actions=w3c_pointer(kind, moves))

    def keys(self, held, key):
        self.call("input.performActions", context=self.context, actions=w3c_keys(held, key))

    def screenshot(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot",
                                          context=self.context)["data"])

    def close(self):
        try:
            if self.ws:
                try:
                    self.call("browser.close", timeout=10)
                except Exception:
                    pass
                self.ws.close()
        finally:
            if self.proc:
                cdp.stop(self.proc)
            shutil.rmtree(self.profile, ignore_errors=True)


ENGINES = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}


def missing(name):
    """Why engine `name` cannot run on this machine, or None."""
    if name == "webkit":
        if not shutil.which("WebKitWebDriver"):
            return "WebKitWebDriver is not installed (Debian: webkit2gtk-driver)"
        if not shutil.which("Xvfb"):
            return "Xvfb is not installed (Debian: xvfb)"
        try:
            find_minibrowser()
        except EngineError as e:
            return str(e)
    if name == "firefox" and not any(shutil.which(n) for n in FIREFOX):
        return "Firefox is not installed (Debian: firefox-esr)"
    if name == "chromium":
        try:
            cdp.find_browser()
        except RuntimeError as e:
            return str(e)
    return None
