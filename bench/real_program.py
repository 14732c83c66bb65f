#!/usr/bin/python3
"""Measures the built program in a real X window beside two floors, a bare SDL2 window
(bench/floor_sdl) and a bare Xlib window with MIT-SHM (bench/floor_xlib), in the same runs.

    /usr/bin/python3 bench/real_program.py [BUILD] [--reps 4] [--starts 10] [--shots DIR]

BUILD (default build) holds paint-kettle and bench/{frame_watch,floor_sdl,floor_xlib}. Each
repetition measures the three programs one after the other on one private Xvfb at
1280 x 1024 x 24:
  start-up   exec to the first complete frame (bench/frame_watch), median of STARTS starts;
  memory     peak resident memory (VmHWM) at the end of the run;
  idle       CPU time and context switches over 3 s with the window settled;
  moves      CPU per drawn move: a stroke of 2000 moves sent as fast as XTest takes them, and
             one of 500 moves 4 ms apart (a pen's pace);
  last move  from sending a move of a held stroke to the screen showing it, median of 5;
  fill       from sending a click in the drawing area to the fill on the screen, median of 5
             (the program: the kettle in the largest white part of the ladybird page; the
             floors: the whole area).
The program draws with the eraser over the ladybird page, the floors paint black squares of
the eraser's size. The table gives medians over the repetitions with their ranges and the
ratios of the program to each floor taken within each repetition.
Needs Xvfb and Debian's python3-xlib and python3-pil.
"""

import argparse
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from driver import XServer, image  # noqa: E402
from driver.frame import AREA  # noqa: E402
from PIL import Image  # noqa: E402

SCREEN = (1280, 1024)
WX, WY = (SCREEN[0] - 800) // 2, (SCREEN[1] - 600) // 2
CENTRE = (440, 290)


def cpu_ns(pid):
    total = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{t}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def switches(pid):
    total = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{t}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def spiral(moves):
    """A stroke of `moves` moves of 1 to 3 pixels on a spiral inwards from radius 200 around
    the centre, 40 pixels closer each turn, so a 50-pixel eraser leaves no gaps."""
    points, k = [], 0
    while len(points) <= moves and k < 100000:
        a = k * 0.0125
        r = max(0.0, 200 - a * 200 / (10 * math.pi))
        p = (int(CENTRE[0] + r * math.cos(a) + 0.5), int(CENTRE[1] + r * math.sin(a) + 0.5))
        if not points or p != points[-1]:
            points.append(p)
        k += 1
    return points


class Subject:
    """One of the measured programs: how to start it and how to set up each measurement."""

    def __init__(self, name, argv, title):
        self.name, self.argv, self.title = name, argv, title

    def settled(self, win):
        return win.pixel(44, 566) == 0x000080


class Program(Subject):
    stroke_colour = 0xFFFFFF  # the eraser
    page = None  # the ladybird page as it comes on the screen

    def put_page(self, x, win):
        win.click(364, 566)
        if self.page is None:
            ok = x.wait_for(lambda: image.count(win.grab(), AREA, 0) > 0, 10)
            self.page = win.grab()
            return ok
        return x.wait_for(lambda: not image.unchanged(win.grab(), self.page, AREA), 10)

    def prepare_stroke(self, x, win):
        """The eraser, and the ladybird page put down (again) so that the band shows."""
        win.click(44, 135)
        return self.put_page(x, win)

    def prepare_fill(self, x, win):
        win.click(44, 205)
        self.put_page(x, win)
        regions = image.label(win.grab(), AREA, 0xFFFFFF)
        sx, sy, _ = max(regions, key=lambda r: r[2].size)
        self.colours = [(9 + 34, 334 + 66), (9 + 34, 334 + 133)]
        return sx, sy

    def before_fill(self, x, win, i):
        px, py = self.colours[i % 2]
        colour = win.pixel(px, py)
        win.click(px, py)
        x.wait_for(lambda: win.pixel(44, 566) == colour, 5)


class Floor(Subject):
    stroke_colour = 0x000000

    def prepare_stroke(self, x, win):
        """A click in the area fills it with a colour the squares show on."""
        before = win.pixel(*CENTRE)
        win.click(*CENTRE)
        return x.wait_for(lambda: win.pixel(*CENTRE) != before, 5)

    def prepare_fill(self, x, win):
        return CENTRE

    def before_fill(self, x, win, i):
        pass


def stroke_done(win, subject, lx, ly):
    box = win.grab((lx - 15, ly - 15, lx + 15, ly + 15))
    return not image.every(box, (0, 0, 30, 30), subject.stroke_colour)


def settle(pid, quiet_s=0.03, timeout=10):
    """Waits until the process has used no CPU for quiet_s."""
    end = time.monotonic() + timeout
    last = cpu_ns(pid)
    while time.monotonic() < end:
        time.sleep(quiet_s)
        now = cpu_ns(pid)
        if now == last:
            return
        last = now


def measure_stroke(x, win, app, subject, moves, pause):
    points = spiral(moves)
    if not subject.prepare_stroke(x, win):
        raise RuntimeError(f"{subject.name}: nothing to draw over")
    settle(app.pid)
    c0 = cpu_ns(app.pid)
    t0 = time.monotonic()
    win.drag(points, pause=pause)
    t1 = time.monotonic()
    lx, ly = points[-1]
    fresh = 0
    while not stroke_done(win, subject, lx, ly):
        fresh += 1
        if fresh >= 100:
            break
        time.sleep(0.01)
    settle(app.pid)
    c1 = cpu_ns(app.pid)
    return {"per_move_us": (c1 - c0) / 1000 / (len(points) - 1), "send_ms": (t1 - t0) * 1000,
            "fresh": fresh}


def poll_until(condition, timeout=2.0):
    """Seconds from now until condition() holds (polled as fast as the X server answers)."""
    t0 = time.perf_counter()
    while not condition():
        if time.perf_counter() - t0 > timeout:
            return None
    return time.perf_counter() - t0


def measure_last_move(x, win, app, subject):
    """A held stroke whose last move is 6 pixels: from sending it to the screen showing the
    pixel 24 pixels ahead of it (painted by that move only), five times."""
    subject.prepare_stroke(x, win)
    settle(app.pid)
    shot = win.grab()
    times = []
    for y in (70, 160, 250, 340, 430):
        r = next(((rx, y) for rx in range(700, 560, -1)
                  if image.colour_at(shot, rx, y) != subject.stroke_colour), None)
        if r is None:
            continue
        p, q = (r[0] - 30, y), (r[0] - 24, y)
        win.move(*p)
        x.press()
        settle(app.pid, 0.02)
        x.move(WX + q[0], WY + q[1])
        dt = poll_until(lambda: win.pixel(*r) == subject.stroke_colour)
        x.release()
        settle(app.pid, 0.02)
        if dt is not None:
            times.append(dt * 1000)
    return statistics.median(times) if times else float("nan")


def measure_fill(x, win, app, subject):
    sx, sy = subject.prepare_fill(x, win)
    times = []
    for i in range(5):
        subject.before_fill(x, win, i)
        settle(app.pid, 0.02)
        before = win.pixel(sx, sy)
        win.move(sx, sy)
        x.press()
        x.release()
        dt = poll_until(lambda: win.pixel(sx, sy) != before)
        settle(app.pid, 0.02)
        if dt is not None:
            times.append(dt * 1000)
    return statistics.median(times) if times else float("nan")


def start_up(build, subject, starts, work):
    watch = os.path.join(build, "bench", "frame_watch")
    times = []
    for i in range(starts):
        keep = os.path.join(work, "frame.ppm")
        out = subprocess.run([watch, str(WX), str(WY), "800", "600", "300", keep] + subject.argv,
                             capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise RuntimeError(f"{subject.name}: start {i + 1}: no frame ({out.stderr.strip()})")
        first, complete = (int(v) for v in out.stdout.split()[:2])
        frame = Image.open(keep).convert("RGB")
        got = [image.colour_at(frame, *p) for p in ((44, 566), (440, 280), (1, 300), (83, 300))]
        if got != [0x000080, 0xFFFFFF, 0x000000, 0xD5D2D0]:
            raise RuntimeError(f"{subject.name}: start {i + 1}: the still frame is not the start "
                               + " ".join(image.hexc(c) for c in got))
        times.append(complete / 1000)
    return statistics.median(times)


def long_run(x, subject, shots):
    app = x.start(subject.argv, name=os.path.basename(subject.argv[0]))
    win = app.window(subject.title, timeout=10)
    if win is None:
        raise RuntimeError(f"{subject.name}: no window")
    if not x.wait_for(lambda: subject.settled(win), 10):
        raise RuntimeError(f"{subject.name}: the first frame did not show")
    x.move(5, 5)
    time.sleep(0.5)
    c0, s0 = cpu_ns(app.pid), switches(app.pid)
    time.sleep(3)
    r = {"idle_cpu_us": (cpu_ns(app.pid) - c0) / 1000, "idle_switches": switches(app.pid) - s0}
    fast = measure_stroke(x, win, app, subject, 2000, 0)
    if shots:
        win.save_screenshot(os.path.join(shots, f"{subject.name}_stroke.png"))
    paced = measure_stroke(x, win, app, subject, 500, 0.004)
    r.update(fast_us=fast["per_move_us"], fast_fresh=fast["fresh"], fast_send=fast["send_ms"],
             paced_us=paced["per_move_us"], paced_fresh=paced["fresh"])
    r["last_ms"] = measure_last_move(x, win, app, subject)
    r["fill_ms"] = measure_fill(x, win, app, subject)
    if shots:
        win.save_screenshot(os.path.join(shots, f"{subject.name}_fill.png"))
    r["hwm_kb"] = status_kb(app.pid, "VmHWM")
    r["anon_kb"] = status_kb(app.pid, "RssAnon")
    r["file_kb"] = status_kb(app.pid, "RssFile")
    r["shmem_kb"] = status_kb(app.pid, "RssShmem")
    r["threads"] = len(os.listdir(f"/proc/{app.pid}/task"))
    win.key("Escape")
    r["quit"] = app.wait(5)
    return r


def span(values, fmt, unit=""):
    """The median and, over several values, their range: "80.1 ms (67.1–110.5)"."""
    values = [v for v in values if v == v]
    if not values:
        return "-"
    text = fmt.format(statistics.median(values)) + unit
    if len(values) > 1:
        text += f" ({fmt.format(min(values))}–{fmt.format(max(values))})"
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--reps", type=int, default=4)
    ap.add_argument("--starts", type=int, default=10)
    ap.add_argument("--shots", help="keep screenshots of the strokes and fills here")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    subjects = [
        Program("program", [os.path.join(build, "paint-kettle")], "Paint Kettle"),
        Floor("sdl", [os.path.join(build, "bench", "floor_sdl")], "Bare SDL window"),
        Floor("xlib", [os.path.join(build, "bench", "floor_xlib")], "Bare Xlib window"),
    ]
    for s in subjects + [Subject("watch", [os.path.join(build, "bench", "frame_watch")], "")]:
        if not os.access(s.argv[0], os.X_OK):
            sys.exit(f"real_program: {s.argv[0]} is not built (cmake --build {args.build})")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    runs = {s.name: [] for s in subjects}
    with tempfile.TemporaryDirectory(prefix="pk-real-program.") as work:
        with XServer(*SCREEN, workdir=work) as x:
            os.environ["DISPLAY"] = x.name
            for k in range(args.reps):
                for s in subjects:
                    r = {"start_ms": start_up(build, s, args.starts, work)}
                    r.update(long_run(x, s, args.shots))
                    runs[s.name].append(r)
                    print(f"repetition {k + 1}, {s.name}: " + ", ".join(
                        f"{key} {v:.4g}" if isinstance(v, float) else f"{key} {v}"
                        for key, v in r.items()), file=sys.stderr, flush=True)

    p, f, b = runs["program"], runs["sdl"], runs["xlib"]

    def row(label, key, fmt, unit, goal="", scale=1.0):
        vals = lambda rs: [r[key] * scale for r in rs]  # noqa: E731
        ratio = lambda a, c: [x[key] / y[key] if y[key] else float("nan")  # noqa: E731
                              for x, y in zip(a, c)]
        print(f"| {label} | {span(vals(p), fmt, unit)} | {span(vals(f), fmt, unit)} | "
              f"{span(vals(b), fmt, unit)} | {span(ratio(p, f), '{:.2f}', '×')} | "
              f"{span(ratio(p, b), '{:.2f}', '×')} | {goal} |")

    print(f"{args.reps} repetitions, medians (min–max over the repetitions); the ratios are "
          "taken within each repetition.\n")
    print("| measure | Paint Kettle | bare SDL2 window | bare Xlib + MIT-SHM | "
          "program ÷ SDL | program ÷ Xlib | goal (÷ SDL) |")
    print("|---|---|---|---|---|---|---|")
    row(f"exec to the first complete frame, median of {args.starts} starts", "start_ms",
        "{:.1f}", " ms", "≤ 1.15×")
    row("peak resident memory (VmHWM)", "hwm_kb", "{:.1f}", " MiB", "≤ 1.3×", 1 / 1024)
    row("CPU per drawn move, 500 moves 4 ms apart", "paced_us", "{:.0f}", " µs", "≤ 1.15×")
    row("CPU per drawn move, 2000 moves at full speed", "fast_us", "{:.1f}", " µs")
    row("a held stroke's move to the screen", "last_ms", "{:.2f}", " ms")
    row("area click to the fill on the screen", "fill_ms", "{:.2f}", " ms", "≤ 1.3×")
    print()
    for name, rs in (("Paint Kettle", p), ("bare SDL2 window", f), ("bare Xlib", b)):
        print(f"- {name}: idle 3 s: {span([r['idle_cpu_us'] for r in rs], '{:.0f}', ' µs')} CPU, "
              f"{span([r['idle_switches'] for r in rs], '{:.0f}')} context switches "
              f"({rs[0]['threads']} thread(s)); at the end RssAnon "
              f"{span([r['anon_kb'] for r in rs], '{:.0f}', ' kB')}, RssFile "
              f"{span([r['file_kb'] for r in rs], '{:.0f}', ' kB')}, RssShmem "
              f"{span([r['shmem_kb'] for r in rs], '{:.0f}', ' kB')}; screenshots taken after "
              "the first until the end of the stroke showed, full speed / pen's pace: "
              f"{', '.join(str(r['fast_fresh']) + ' / ' + str(r['paced_fresh']) for r in rs)}; "
              f"exit status after Escape: {', '.join(str(r['quit']) for r in rs)}.")
    print(f"- the full-speed stroke took {span([r['fast_send'] for r in p], '{:.0f}', ' ms')} "
          "to send to the program.")
    bad = [r for r in p if r["idle_cpu_us"] or r["idle_switches"]]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
