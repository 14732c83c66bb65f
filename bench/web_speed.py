"""Paint Kettle's speed in the browser (figures for docs/measurements.md, not a test): the size of the
site, the time from navigation to the first complete frame on localhost, and the page's
main-thread time for each drawn move of a 2000-move eraser stroke, with the pixels sent to the
canvas for each. Runs the built site (platform/sdl/web/build.sh) in Debian's headless Chromium.

  /usr/bin/python3 bench/web_speed.py [SITE-DIR] [--starts N]
"""

import gzip
import json
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import cdp  # noqa: E402
from web_test import Site  # noqa: E402

# Counts what reaches the canvas, before the page's own script runs.
COUNT_PUTS = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.pkPuts = { calls: 0, pixels: 0 };
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, dx, dy, dw, dh) {
    window.pkPuts.calls += 1;
    window.pkPuts.pixels += dw === undefined ? image.width * image.height : dw * dh;
    return put.apply(this, arguments);
  };
})();
"""


def sizes(site):
    print("## Size of the site")
    total = total_gz = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        gz = len(gzip.compress(data, 9, mtime=0))
        total += len(data)
        total_gz += gz
        print("%-22s %8d bytes  %8d gzip -9" % (name, len(data), gz))
    print("%-22s %8d bytes  %8d gzip -9" % ("all", total, total_gz))


def first_frames(url, starts):
    """Navigation to the first frame on the canvas: each start in a new browser (first visit),
    then reloads in the same one (kept by the service worker)."""
    cold, warm = [], []
    for _ in range(starts):
        with cdp.Browser() as b:
            b.navigate(url)
            cold.append(b.wait_for("pkStats.firstFrame"))
            b.wait_for("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)")
            for _ in range(2):
                b.reload()
                warm.append(b.wait_for("pkStats.firstFrame"))
    return cold, warm


def metrics(b):
    return {m["name"]: m["value"] for m in b.send("Performance.getMetrics")["metrics"]}


def stroke(url, pace, moves=2000):
    """pace: the time between moves in seconds, as a pen sends them (4 ms: 250 a second); 0
    sends them all at once, for the page to take as fast as it can."""
    with cdp.Browser() as b:
        b.send("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PUTS)
        b.navigate(url)
        b.wait_for("pkStats.running && pkStats.firstFrame")
        b.send("Performance.enable", timeDomain="threadTicks")
        # The eraser, then a stroke to and fro across the drawing area.
        for kind, buttons in (("mouseMoved", 0), ("mousePressed", 1), ("mouseReleased", 0)):
            b.mouse(kind, 44.5, 135.5, button="none" if kind == "mouseMoved" else "left",
                    buttons=buttons, clicks=0 if kind == "mouseMoved" else 1)
        b.mouse("mouseMoved", 100.5, 100.5)
        b.mouse("mousePressed", 100.5, 100.5, button="left", buttons=1, clicks=1)
        b.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        puts0 = b.evaluate("JSON.stringify(pkPuts)")
        m0 = metrics(b)
        t0 = time.monotonic()
        sent0 = b.evaluate("pkStats.pointerCalls")
        ids = []
        for i in range(moves):
            k = i % 400
            x = 100 + (k if k < 200 else 400 - k) * 3
            y = 100 + (i // 4) % 400
            ids.append(b.post("Input.dispatchMouseEvent", type="mouseMoved", x=x + 0.5,
                              y=y + 0.5, button="none", buttons=1, pointerType="mouse"))
            if pace:
                time.sleep(max(0.0, t0 + (i + 1) * pace - time.monotonic()))
        b.collect(ids)
        b.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        delivered = b.evaluate("pkStats.pointerCalls") - sent0
        b.mouse("mouseReleased", 100.5, 100.5, button="left", buttons=0, clicks=1)
        b.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        wall = time.monotonic() - t0
        m1 = metrics(b)
        p0, p1 = json.loads(puts0), b.evaluate("pkPuts")
    task = (m1["TaskDuration"] - m0["TaskDuration"]) / moves * 1e6
    script = (m1["ScriptDuration"] - m0["ScriptDuration"]) / moves * 1e6
    layout = (m1.get("LayoutDuration", 0) - m0.get("LayoutDuration", 0)) / moves * 1e6
    calls = p1["calls"] - p0["calls"]
    pixels = p1["pixels"] - p0["pixels"]
    return task, script, layout, calls, pixels, wall, delivered


def main():
    argv, starts, args = sys.argv[1:], 10, []
    while argv:
        a = argv.pop(0)
        if a == "--starts" and argv:
            starts = int(argv.pop(0))
        else:
            args.append(a)
    site = args[0] if args else os.path.join(here, "..", "build-web", "site")
    sizes(site)
    server = Site(site)
    try:
        print("\n## Navigation to the first frame on the canvas (ms)")
        cold, warm = first_frames(server.url, starts)
        for name, v in (("first visit", cold), ("reload, kept", warm)):
            print("%-14s median %.1f  min %.1f  max %.1f  (%d starts)"
                  % (name, statistics.median(v), min(v), max(v), len(v)))
        print("\n## A 2000-move eraser stroke (main thread, each move)")
        for pace in (0, 0.004):
            print("moves sent %s:" % ("at once" if not pace else "%g ms apart" % (pace * 1000)))
            runs = [stroke(server.url, pace) for _ in range(3)]
            for task, script, layout, calls, pixels, wall, delivered in runs:
                print("  task %.1f us  script %.1f us  layout %.1f us  moves delivered %d  canvas"
                      " puts %d (%.0f pixels a move)  wall %.2f s"
                      % (task, script, layout, delivered, calls, pixels / 2000, wall))
            print("  median task time a move: %.1f us" % statistics.median(r[0] for r in runs))
    finally:
        server.close()


if __name__ == "__main__":
    main()
