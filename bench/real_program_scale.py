#!/usr/bin/python3
"""The real program's CPU per move of a 2000-move eraser stroke at --scale=1 and at --scale=N,
in turns on one private Xvfb large enough for both windows (2560 x 1440 x 24).

    /usr/bin/python3 bench/real_program_scale.py [BUILD] [--reps 5] [--scale 2] [--shots DIR]

Each repetition starts the program once at each scale, chooses the eraser, puts the ladybird
page down and sends the same spiral stroke as bench/real_program.py (in frame pixels, so the
program draws the same at both scales; the pointer moves N times as far at scale N), then reads
the program's CPU time from /proc until the stroke's end shows on the screen. The table gives
the medians and ranges over the repetitions and the ratio of the two scales within each; the
same is measured for a stroke of 500 moves 4 ms apart (a pen's pace, each move shown alone).
Needs Xvfb and Debian's python3-xlib and python3-pil.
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
from driver import XServer, image  # noqa: E402
from driver.frame import AREA  # noqa: E402
from real_program import cpu_ns, settle, span, spiral  # noqa: E402

SCREEN = (2560, 1440)


def stroke_at(x, prog, scale, moves, shots, pause=0.0):
    app = x.start([prog, f"--scale={scale}"], name=f"scale{scale}")
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        raise RuntimeError(f"scale {scale}: no window")
    at = lambda fx, fy: (fx * scale + scale // 2, fy * scale + scale // 2)  # noqa: E731
    if not x.wait_for(lambda: win.pixel(*at(44, 566)) == 0x000080, 10):
        raise RuntimeError(f"scale {scale}: the first frame did not show")
    win.click(*at(44, 135))  # the eraser
    win.click(*at(364, 566))  # the ladybird page
    area = (at(*AREA[:2])[0], at(*AREA[:2])[1], at(*AREA[2:])[0], at(*AREA[2:])[1])
    if not x.wait_for(lambda: image.count(win.grab(area), (0, 0, area[2] - area[0],
                                                           area[3] - area[1]), 0) > 0, 10):
        raise RuntimeError(f"scale {scale}: no page")
    points = spiral(moves)
    lx, ly = at(*points[-1])
    settle(app.pid)
    c0 = cpu_ns(app.pid)
    win.drag([at(*p) for p in points], pause=pause)
    box = (lx - 15 * scale, ly - 15 * scale, lx + 15 * scale, ly + 15 * scale)
    for _ in range(100):
        part = win.grab(box)
        if not image.every(part, (0, 0, part.width - 1, part.height - 1), 0xFFFFFF):
            break
        time.sleep(0.01)
    settle(app.pid)
    per_move = (cpu_ns(app.pid) - c0) / 1000 / (len(points) - 1)
    if shots:
        win.save_screenshot(os.path.join(shots, f"scale{scale}_stroke.png"))
    win.key("Escape")
    app.wait(5)
    return per_move


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--scale", type=int, default=2)
    ap.add_argument("--moves", type=int, default=2000)
    ap.add_argument("--shots")
    args = ap.parse_args()
    prog = os.path.join(os.path.abspath(args.build), "paint-kettle")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    one, n, paced_one, paced_n = [], [], [], []
    with tempfile.TemporaryDirectory(prefix="pk-real-scale.") as work:
        with XServer(*SCREEN, workdir=work) as x:
            for k in range(args.reps):
                one.append(stroke_at(x, prog, 1, args.moves, args.shots))
                n.append(stroke_at(x, prog, args.scale, args.moves, args.shots))
                paced_one.append(stroke_at(x, prog, 1, 500, None, 0.004))
                paced_n.append(stroke_at(x, prog, args.scale, 500, None, 0.004))
                print(f"repetition {k + 1}: scale 1 {one[-1]:.1f} µs, scale {args.scale} "
                      f"{n[-1]:.1f} µs a move; 4 ms apart {paced_one[-1]:.1f} and "
                      f"{paced_n[-1]:.1f} µs", file=sys.stderr, flush=True)
    ratios = [b / a for a, b in zip(one, n)]
    paced_ratios = [b / a for a, b in zip(paced_one, paced_n)]
    print(f"{args.reps} repetitions on Xvfb {SCREEN[0]} x {SCREEN[1]}, medians (min–max):\n")
    print(f"| CPU per move of an eraser stroke | {args.moves} moves at full speed | "
          "500 moves 4 ms apart |")
    print("|---|---|---|")
    print(f"| --scale=1 | {span(one, '{:.1f}', ' µs')} | {span(paced_one, '{:.1f}', ' µs')} |")
    print(f"| --scale={args.scale} | {span(n, '{:.1f}', ' µs')} | "
          f"{span(paced_n, '{:.1f}', ' µs')} |")
    print(f"| scale {args.scale} ÷ scale 1, within each repetition | "
          f"{span(ratios, '{:.2f}', '×')} | {span(paced_ratios, '{:.2f}', '×')} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
