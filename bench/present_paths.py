#!/usr/bin/python3
"""Measures the program on each of its two ways of putting the frame on the screen:

  window surface  X11 at depth 24: SDL's plain software framebuffer (MIT-SHM images);
  renderer        an X screen of depth 30, where X11 has no window surface for SDL, and weston
                  (X11 back end, CPU renderer) with SDL_VIDEODRIVER=wayland: an SDL renderer
                  (OpenGL, here Mesa's software llvmpipe) with one streaming texture.

    /usr/bin/python3 bench/present_paths.py [BUILD] [--reps 3] [--paths surface,x30,wayland]

For each, in REPS runs: idle CPU and context switches over 3 s, CPU per drawn move (a 2000-move
eraser stroke sent as fast as XTest takes it, and 500 moves 4 ms apart), peak resident memory
(VmHWM) and, on the X screens, a held stroke's move to the screen and an area click to the fill on
the screen (under weston the compositor draws the pointer into the picture where those are read,
so they are left out there). The measurements are those of bench/real_program.py.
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
from other_displays import SCREEN, Weston  # noqa: E402


def measure(x, app, win, latency):
    program = rp.Program("program", app.argv, "Paint Kettle")
    if not x.wait_for(lambda: program.settled(win), 10):
        raise RuntimeError("the first frame did not show")
    x.move(5, 5)
    if hasattr(win, "park"):
        win.park()
    time.sleep(0.5)
    c0, s0 = rp.cpu_ns(app.pid), rp.switches(app.pid)
    time.sleep(3)
    r = {"idle_cpu_us": (rp.cpu_ns(app.pid) - c0) / 1000,
         "idle_switches": rp.switches(app.pid) - s0}
    r["fast_us"] = rp.measure_stroke(x, win, app, program, 2000, 0)["per_move_us"]
    r["paced_us"] = rp.measure_stroke(x, win, app, program, 500, 0.004)["per_move_us"]
    if latency:
        rp.WX, rp.WY = win.x, win.y
        r["last_ms"] = rp.measure_last_move(x, win, app, program)
        r["fill_ms"] = rp.measure_fill(x, win, app, program)
    r["hwm_kb"] = rp.status_kb(app.pid, "VmHWM")
    win.key("Escape")
    r["quit"] = app.wait(5)
    return r


def on_x(prog, work, depth):
    with XServer(*SCREEN, depth=depth, workdir=work) as x:
        app = x.start([prog])
        win = app.window("Paint Kettle", timeout=10)
        if win is None:
            raise RuntimeError(f"depth {depth}: no window: {app.stderr().strip()}")
        return measure(x, app, win, True)


def on_weston(prog, work):
    with XServer(*SCREEN, workdir=work) as x, Weston(x, work) as weston:
        app = x.start([prog], env=weston.env())
        win = weston.find(app)
        if win is None:
            raise RuntimeError(f"weston: no frame: {app.stderr().strip()}")
        return measure(x, app, win, False)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--paths", default="surface,x30,wayland",
                    help="which of surface, x30 and wayland to measure")
    args = ap.parse_args()
    prog = os.path.join(os.path.abspath(args.build), "paint-kettle")
    paths = [("surface", "window surface, X11 depth 24", lambda w: on_x(prog, w, 24)),
             ("x30", "renderer, X11 depth 30 (OpenGL)", lambda w: on_x(prog, w, 30)),
             ("wayland", "renderer, Wayland in weston (OpenGL)", lambda w: on_weston(prog, w))]
    wanted = args.paths.split(",")
    paths = [(name, run) for key, name, run in paths if key in wanted]
    runs = {name: [] for name, _ in paths}
    with tempfile.TemporaryDirectory(prefix="pk-present-paths.") as work:
        for k in range(args.reps):
            for name, run in paths:
                r = run(work)
                runs[name].append(r)
                print(f"repetition {k + 1}, {name}: " + ", ".join(
                    f"{key} {v:.4g}" if isinstance(v, float) else f"{key} {v}"
                    for key, v in r.items()), file=sys.stderr, flush=True)

    def cell(rs, key, fmt, unit, scale=1.0):
        return rp.span([r[key] * scale for r in rs if key in r], fmt, unit)

    print(f"{args.reps} runs, medians (min–max).\n")
    print("| present path | idle 3 s: CPU, switches | CPU per move, 4 ms apart | CPU per move, "
          "full speed | move to screen | click to fill on screen | VmHWM |")
    print("|---|---|---|---|---|---|---|")
    for name, rs in runs.items():
        print(f"| {name} | {cell(rs, 'idle_cpu_us', '{:.0f}', ' µs')}, "
              f"{cell(rs, 'idle_switches', '{:.0f}', '')} | "
              f"{cell(rs, 'paced_us', '{:.0f}', ' µs')} | {cell(rs, 'fast_us', '{:.1f}', ' µs')} | "
              f"{cell(rs, 'last_ms', '{:.2f}', ' ms')} | {cell(rs, 'fill_ms', '{:.2f}', ' ms')} | "
              f"{cell(rs, 'hwm_kb', '{:.1f}', ' MiB', 1 / 1024)} |")
    quits = [r["quit"] for rs in runs.values() for r in rs]
    print(f"\nExit status after Escape: {', '.join(str(q) for q in quits)}.")
    return 0 if all(q == 0 for q in quits) else 1


if __name__ == "__main__":
    sys.exit(main())
