"""Paint Kettle in every browser engine children meet: Chromium, WebKitGTK (WebKit, as in every
iPad browser) and Firefox, each through its own driver (engines.py). One page load in each does
the whole round: the first frame, a mouse stroke, a page with a kettle fill after a palette pick,
a touch stroke and a pen stroke where the engine's driver can send them, the page's gesture
guards, the drawing kept over a reload, and Escape with "Start again", which brings it back.
Every frame is compared pixel for pixel with the desktop program's frame after the same input
(pk_frame_dump).

  /usr/bin/python3 tests/web/engines_test.py SITE-DIR PATH-TO-pk_frame_dump SHOTS-DIR [ENGINE]...

ENGINE: chromium, webkit, firefox (all three without any).
"""

import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import engines  # noqa: E402
import web_test  # noqa: E402
from web_test import W, H, KETTLE, THICK, ERASER, PENCIL, PAGES, check, with_area  # noqa: E402

def frame_steps(points):
    """The desktop's steps for a left-button stroke through frame pixels."""
    steps = [("move",) + tuple(points[0]), ("down",) + tuple(points[0])]
    steps += [("move",) + tuple(p) for p in points[1:] if p != points[0]]
    return steps + [("up",) + tuple(points[-1])]


class Round:
    def __init__(self, tests, page):
        self.t, self.page = tests, page
        self.name = page.name.lower()
        self.steps = []
        self.notes = []

    def css(self, p):
        return self.t.css(*p)

    def stroke(self, points, kind="mouse"):
        self.page.stroke([self.css(p) for p in points], kind)
        self.steps += frame_steps(points)

    def click(self, p):
        self.stroke([p])

    def compare(self, what):
        self.page.settle()
        self.t.compare(self.page.canvas_rgb(), self.steps, "%s-%s" % (self.name, what))

    def started(self):
        self.page.wait_for("window.pkStats && pkStats.running && pkStats.firstFrame > 0")
        layout = self.page.evaluate("pkStats.layout")
        check(layout == {"dpr": 1, "w": W, "h": H, "left": 0, "top": 0},
              "%s: the frame's place %s" % (self.page.name, layout))
        self.t.layout = layout
        # On a coarse pointer (Chromium's touch emulation) the page starts with the undo buttons.
        undo = ("option", "undo-buttons", 0)
        if self.page.evaluate("pkStats.undoButtons") and undo not in self.steps:
            self.steps.insert(0, undo)
        # Which kinds of pointer the page was really given.
        self.page.evaluate("(window.pkSeen = [], document.addEventListener('pointerdown',"
                           " e => pkSeen.push(e.pointerType), true), 1)")

    def seen(self, kind):
        return kind in self.page.evaluate("pkSeen")

    def gestures(self):
        """What keeps a child's gesture from moving, zooming or reloading the page, as this
        engine reads it. (No driver sends a real pinch, pull or double tap.)"""
        got = self.page.evaluate(
            "(() => { const c = document.getElementById('canvas');"
            " const style = [document.documentElement, document.body, c].map(getComputedStyle);"
            " const held = t => !c.dispatchEvent(new Event(t, {bubbles: true, cancelable: true}));"
            " return {touchAction: style.map(s => s.touchAction),"
            " overscroll: style.slice(0, 2).map(s => s.overscrollBehaviorY),"
            " viewport: document.querySelector('meta[name=viewport]').content,"
            " held: ['touchmove', 'gesturestart', 'gesturechange', 'dblclick'].map(held)}; })()")
        want = {"touchAction": ["none"] * 3, "overscroll": ["none"] * 2,
                "viewport": got["viewport"], "held": [True] * 4}
        check(got == want and "user-scalable=no" in got["viewport"],
              "%s: the page's gestures: %s" % (self.page.name, got))

    def other_pointer(self, kind, can, points):
        """A stroke by touch or pen where the engine's driver sends one; the kinds of pointer the
        page was given instead are noted."""
        if not can:
            self.notes.append("no %s in its driver" % kind)
            return
        self.page.evaluate("(pkSeen.length = 0, 1)")
        before = list(self.steps)
        self.stroke(points, kind)
        seen = self.page.evaluate("pkSeen")
        if not seen:
            # The driver took the actions, but the page was given nothing.
            self.steps = before
            self.notes.append("its driver's %s reaches the page as nothing" % kind)
        elif kind not in seen:
            self.notes.append("its driver's %s reaches the page as %s" % (kind, "+".join(seen)))
        self.compare(kind + "-stroke")

    def run(self):
        page, t = self.page, self.t
        page.open(t.site.url)
        self.started()
        self.compare("first-frame")
        w, h, shot = cdp.read_png(page.screenshot())
        check((w, h) == (W, H), "%s: a screenshot of %dx%d" % (page.name, w, h))
        t.compare(shot, self.steps, self.name + "-first-frame-screen")
        self.gestures()

        curve = [(150 + i * 9, 120 + (i * i) % 37 * 3) for i in range(40)]
        self.stroke(curve)
        check(self.seen("mouse"),
              "%s: the mouse stroke came as %s" % (page.name, page.evaluate("pkSeen")))
        self.compare("mouse-stroke")

        # A page, the kettle and a colour from the palette, poured into two places.
        self.click(PAGES[1])
        self.click(KETTLE)
        self.click((30, 400))
        self.click((640, 300))
        time.sleep(0.6)  # not a double click with the next press on the palette
        self.click((60, 460))
        self.click((300, 120))
        self.compare("kettle")

        # A thick pencil line by touch, then the eraser with a pen across it.
        self.click(PENCIL)
        self.click(THICK)
        self.other_pointer("touch", page.can_touch, [(200 + i * 7, 300 + i * 3) for i in range(30)])
        self.click(ERASER)
        self.other_pointer("pen", page.can_pen, [(320 + i * 4, 100 + i * 8) for i in range(35)])

        # The drawing kept over a reload: the same area, the rest as at a first start.
        page.settle()
        page.wait_for("pkStats.keepAsked > 0 &&"
                      " pkStats.kept + pkStats.keepFailed === pkStats.keepAsked")
        check(page.evaluate("pkStats.keepFailed") == 0, "%s: a store failed" % page.name)
        drawn = t.desktop(self.steps)
        page.reload()
        self.started()
        check(page.evaluate("pkStats.keptAtStart") > 0, "%s: nothing kept at the start" % page.name)
        page.settle()
        first = [s for s in self.steps if s[0] == "option"]
        kept = with_area(t.desktop(first), drawn)
        t.compare_frame(page.canvas_rgb(), kept, self.name + "-kept")
        t.save_shot(page.screenshot(), self.name + "-kept")

        # Escape ends the program; "Start again", clicked, brings the drawing back.
        page.keys([], "Escape")
        page.wait_for("pkStats.ended === 1 && !pkStats.running")
        button = page.evaluate("(() => { const r = document.getElementById('start')"
                               ".getBoundingClientRect(); return [r.x + r.width / 2,"
                               " r.y + r.height / 2]; })()")
        page.stroke([button])
        page.wait_for("pkStats.starts === 2 && pkStats.running && pkStats.firstFrame > 0")
        page.settle()
        t.compare_frame(page.canvas_rgb(), kept, self.name + "-start-again")


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, dump, shots = sys.argv[1:4]
    names = sys.argv[4:] or ["chromium", "webkit", "firefox"]
    os.makedirs(shots, exist_ok=True)
    site = web_test.Site(root)
    t = web_test.Tests(site, dump, shots)
    passed = failed = 0
    try:
        for name in names:
            start = time.monotonic()
            why = engines.missing(name)
            if why:
                failed += 1
                print("FAIL: %s cannot run here: %s" % (name, why))
                continue
            try:
                with engines.ENGINES[name]() as page:
                    r = Round(t, page)
                    try:
                        r.run()
                    except Exception:
                        try:
                            t.save_shot(page.screenshot(), "failed-" + name)
                        except Exception:
                            pass
                        raise
                passed += 1
                print("PASS: %s (%.1f s%s)" % (page.name, time.monotonic() - start,
                                               "; " + ", ".join(r.notes) if r.notes else ""))
            except Exception as e:
                failed += 1
                print("FAIL: %s: %s" % (name, e))
                if not isinstance(e, web_test.Failure):
                    traceback.print_exc()
            sys.stdout.flush()
    finally:
        site.close()
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
