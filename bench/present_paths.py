#!/usr/bin/python3
"""Measures the program on each of its ways of putting the frame on the screen, each against its
floor, in one run:

  surface   X11 at depth 24: SDL's plain software framebuffer (MIT-SHM images); floor: a bare
            SDL window (bench/floor_sdl) on the same screen.
  xshm      an X screen of depth 30, where SDL has no window surface: MIT-SHM images of our own
            in the visual's format; floor: the program's own depth-24 path (surface).
  wayland   weston (X11 back end, CPU renderer) with SDL_VIDEODRIVER=wayland: wl_shm buffers of
            our own on SDL's surface; floor: a bare wl_shm client (bench/floor_wayland).
  renderer  the SDL renderer, the last resort (PAINT_KETTLE_PRESENTER=renderer, X11 depth 24,
            OpenGL in Mesa's software llvmpipe, paced to the display); goal: at most 0.3 cores
            at 250 moves a second, 1200 µs a move. renderer-wayland: the same under weston.

    /usr/bin/python3 bench/present_paths.py [BUILD] [--reps 3] [--paths surface,xshm,...]

For each program, in REPS runs: idle CPU and context switches over 3 s, CPU per drawn move (a
2000-move stroke sent as fast as XTest takes it, and 500 moves 4 ms apart, a pen's pace), peak
resident memory (VmHWM), whether an OpenGL, Mesa or LLVM library is mapped, and, on the X
screens, a held stroke's move to the screen and an area click to the fill on the screen (under
weston the compositor draws the pointer into the picture where those are read, so they are left
out there). The program draws with the eraser over the ladybird page, the floors paint black
squares of the eraser's size; the measurements are those of bench/real_program.py. Ratios to the
floor are taken within each repetition.
Needs Xvfb, weston and Debian's python3-xlib and python3-pil.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests"))
sys.path.insert(0, here)
import real_program as rp  # noqa: E402
from driver import XServer  # noqa: E402
from other_displays import SCREEN, Weston, gl_mapped  # noqa: E402


def measure(x, app, win, subject, latency):
    if not x.wait_for(lambda: subject.settled(win), 10):
        raise RuntimeError(f"{subject.name}: the first frame did not show")
    x.move(5, 5)
    if hasattr(win, "park"):
        win.park()
    time.sleep(0.5)
    c0, s0 = rp.cpu_ns(app.pid), rp.switches(app.pid)
    time.sleep(3)
    r = {"idle_cpu_us": (rp.cpu_ns(app.pid) - c0) / 1000,
         "idle_switches": rp.switches(app.pid) - s0}
    r["fast_us"] = rp.measure_stroke(x, win, app, subject, 2000, 0)["per_move_us"]
    r["paced_us"] = rp.measure_stroke(x, win, app, subject, 500, 0.004)["per_move_us"]
    if latency:
        rp.WX, rp.WY = win.x, win.y
        r["last_ms"] = rp.measure_last_move(x, win, app, subject)
        r["fill_ms"] = rp.measure_fill(x, win, app, subject)
    r["hwm_kb"] = rp.status_kb(app.pid, "VmHWM")
    r["gl"] = len(gl_mapped(app.pid))
    win.key("Escape")
    r["quit"] = app.wait(5)
    if r["quit"] is None:
        app.kill()
    return r


def program(prog):
    return rp.Program("program", [prog], "Paint Kettle")


def on_x(subject, work, depth, env=None, title=None):
    with XServer(*SCREEN, depth=depth, workdir=work) as x:
        app = x.start(subject.argv, env=x.env(**(env or {})))
        win = app.window(title or subject.title, timeout=10)
        if win is None:
            raise RuntimeError(f"depth {depth}: no window: {app.stderr().strip()}")
        return measure(x, app, win, subject, True)


def on_weston(subject, work, env=None):
    with XServer(*SCREEN, workdir=work) as x, Weston(x, work) as weston:
        app = x.start(subject.argv, env={**weston.env(), **(env or {})})
        win = weston.find(app)
        if win is None:
            raise RuntimeError(f"weston: no frame: {app.stderr().strip()}")
        return measure(x, app, win, subject, False)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--paths", default="surface,xshm,wayland,renderer,renderer-wayland",
                    help="which of surface, xshm, wayland, renderer and renderer-wayland")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    prog = os.path.join(build, "paint-kettle")
    floor_sdl = rp.Floor("floor", [os.path.join(build, "bench", "floor_sdl")], "Bare SDL window")
    floor_wl = rp.Floor("floor", [os.path.join(build, "bench", "floor_wayland")], "")
    surface = ("surface", "window surface, X11 depth 24", lambda w: on_x(program(prog), w, 24))
    # name, label, run, floor (a run, or the name of another path), goal
    paths = [
        surface + (lambda w: on_x(floor_sdl, w, 24), ""),
        ("xshm", "MIT-SHM images of our own, X11 depth 30", lambda w: on_x(program(prog), w, 30),
         "surface", "≤ 1.2× per move, ≤ +2 MiB"),
        ("wayland", "wl_shm buffers of our own, weston", lambda w: on_weston(program(prog), w),
         lambda w: on_weston(floor_wl, w), "≤ 1.3× per move, idle 0"),
        ("renderer", "SDL renderer (llvmpipe, vsync), X11 depth 24",
         lambda w: on_x(program(prog), w, 24, {"PAINT_KETTLE_PRESENTER": "renderer"}), None,
         "≤ 1200 µs per move"),
        ("renderer-wayland", "SDL renderer (llvmpipe, vsync), weston",
         lambda w: on_weston(program(prog), w, {"PAINT_KETTLE_PRESENTER": "renderer"}), None,
         "≤ 1200 µs per move"),
    ]
    wanted = args.paths.split(",")
    paths = [p for p in paths if p[0] in wanted]
    runs = {p[0]: [] for p in paths}
    floors = {p[0]: [] for p in paths}
    with tempfile.TemporaryDirectory(prefix="pk-present-paths.") as work:
        for k in range(args.reps):
            for name, label, run, floor, _ in paths:
                for kind, fn, into in [("program", run, runs), ("floor", floor, floors)]:
                    if not callable(fn):
                        continue
                    r = fn(work)
                    into[name].append(r)
                    print(f"repetition {k + 1}, {name}, {kind}: " + ", ".join(
                        f"{key} {v:.4g}" if isinstance(v, float) else f"{key} {v}"
                        for key, v in r.items()), file=sys.stderr, flush=True)
    for name, _, _, floor, _ in paths:
        if isinstance(floor, str):
            floors[name] = runs.get(floor, [])

    def cell(rs, key, fmt, unit, scale=1.0):
        return rp.span([r[key] * scale for r in rs if key in r], fmt, unit)

    def ratio(name, key):
        pairs = list(zip(runs[name], floors[name]))
        return rp.span([a[key] / b[key] for a, b in pairs if b.get(key)], "{:.2f}", "×")

    print(f"{args.reps} runs, medians (min–max); the floor's figures below each path's.\n")
    print("| present path | idle 3 s: CPU, switches | CPU per move, 4 ms apart | CPU per move, "
          "full speed | move to screen | click to fill on screen | VmHWM | OpenGL mapped |")
    print("|---|---|---|---|---|---|---|---|")
    for name, label, _, floor, _ in paths:
        rows = [(label, runs[name])]
        if callable(floor):
            rows.append(("  its floor", floors[name]))
        for text, rs in rows:
            print(f"| {text} | {cell(rs, 'idle_cpu_us', '{:.0f}', ' µs')}, "
                  f"{cell(rs, 'idle_switches', '{:.0f}', '')} | "
                  f"{cell(rs, 'paced_us', '{:.0f}', ' µs')} | "
                  f"{cell(rs, 'fast_us', '{:.1f}', ' µs')} | "
                  f"{cell(rs, 'last_ms', '{:.2f}', ' ms')} | {cell(rs, 'fill_ms', '{:.2f}', ' ms')} | "
                  f"{cell(rs, 'hwm_kb', '{:.1f}', ' MiB', 1 / 1024)} | "
                  f"{'yes' if any(r['gl'] for r in rs) else 'no'} |")
    print("\n| present path | floor | CPU per move, 4 ms apart | VmHWM | VmHWM above the floor | "
          "cores at 250 moves/s | goal |")
    print("|---|---|---|---|---|---|---|")
    for name, label, _, floor, goal in paths:
        fl = floor if isinstance(floor, str) else ("its own" if callable(floor) else "-")
        extra = [(a["hwm_kb"] - b["hwm_kb"]) / 1024 for a, b in zip(runs[name], floors[name])]
        cores = [r["paced_us"] * 250 / 1e6 for r in runs[name]]
        print(f"| {name} | {fl} | {ratio(name, 'paced_us')} | {ratio(name, 'hwm_kb')} | "
              f"{rp.span(extra, '{:+.1f}', ' MiB')} | {rp.span(cores, '{:.3f}')} | {goal} |")
    quits = [r["quit"] for group in (runs, floors) for rs in group.values() for r in rs]
    print(f"\nExit status after Escape: {', '.join(str(q) for q in quits)}.")
    return 0 if all(q == 0 for q in quits) else 1


if __name__ == "__main__":
    sys.exit(main())
