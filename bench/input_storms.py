#!/usr/bin/python3
"""Storms of input in the real program: a million pointer moves with the left button held, sent
through XTest as fast as the X server takes them: along a row of the area (moves alone), half of
them anywhere below the window on or off the screen (the storm at the window's edge), and along
the row with Shift, or Ctrl+Z and Ctrl+Y in turn, or the letter z tapped every ten moves. For
each: the time from the burst's end until the program has handled it all, its CPU time a move,
its peak resident memory and whether the stroke goes through every point (compared with what
pk_replay draws from the same input without a display); and with Escape right behind the burst,
the time until it has exited, its exit status and its peak memory.

    /usr/bin/python3 bench/input_storms.py build/paint-kettle build/tests/pk_replay [MOVES [STORM...]]

STORM: moves, edge, shift, undo, z (all by default). Needs Xvfb, python3-xlib and python3-pil.
Not a test: its figures go in docs/measurements.md.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from storms import STORMS, run  # noqa: E402

WHAT = {"moves": "moves alone", "edge": "half anywhere below the window",
        "shift": "Shift every 10", "undo": "Ctrl+Z / Ctrl+Y every 10", "z": "z every 10"}


def seconds(t):
    return f"{t:.2f} s" if t is not None else "not done"


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    prog, replay = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    moves = int(sys.argv[3]) if len(sys.argv) > 3 else 1_000_000
    storms = sys.argv[4:] or list(STORMS)
    for storm in storms:
        what = f"{moves} moves, {WHAT[storm]}"
        r = run(prog, replay, storm, moves, escape=False)
        print(f"{what}: burst {r['burst']:.2f} s, handled {seconds(r['after'])} after its end, "
              f"CPU {r['cpu_us']:.1f} us a move, peak {r['peak'] // 1024} MB, stroke through "
              f"every point: {'not compared' if r['exact'] is None else 'yes' if r['exact'] else 'NO'}",
              flush=True)
        r = run(prog, replay, storm, moves, escape=True)
        print(f"{what}, then Escape: burst {r['burst']:.2f} s, exited {seconds(r['after'])} after "
              f"its end with status {r['status']}, peak {r['peak'] // 1024} MB", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
