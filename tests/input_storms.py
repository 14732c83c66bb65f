#!/usr/bin/python3
"""Storms of input in a real X window (tests/storms.py makes them): a held stroke of 100 000
moves whose every other move is anywhere below the window, on or off the screen, and held strokes
of 100 000 moves with Shift, or Ctrl+Z and Ctrl+Y in turn, tapped every ten moves. Each must be
drawn through every point (compared with what pk_replay draws from the same input), within a
bounded memory, and Escape right behind it must end the program soon after the burst. A short
storm at the edge shows every move outside the window and back.

    /usr/bin/python3 tests/input_storms.py PATH-TO-paint-kettle PATH-TO-pk_replay

The bounds are loose (a program that keeps up ends within a second of the burst, on two cores
too), and with PK_SANITIZED set (a sanitizer build) memory is not bounded and the time bound is
30 s; bench/input_storms.py
measures the same storms at a million moves. Needs Xvfb,
python3-xlib and python3-pil.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import script  # noqa: E402
from storms import run  # noqa: E402

MOVES = 100_000
# A storm is handled, or Escape right behind it obeyed, within this many seconds (a sanitizer
# build is several times slower).
LIMIT_S = 30 if os.environ.get("PK_SANITIZED") else 10
PEAK_MB = 40      # the storm at the edge is handled in this much memory at most
WHAT = {"edge": "half of them anywhere below the window", "shift": "Shift tapped every 10",
        "undo": "Ctrl+Z and Ctrl+Y tapped in turn every 10"}


def drawn(checks, prog, replay, shots, storm, count, memory=False):
    what = f"{count} moves with the button held, {WHAT[storm]}"
    name = f"{storm}_{count}"
    r = run(prog, replay, storm, count, escape=False, limit=LIMIT_S, shots=shots, name=name)
    if r["after"] is None:
        checks.fail(f"{what}: handled within {LIMIT_S} s of the burst",
                    [f"still busy {LIMIT_S} s after the burst"])
        return
    checks.check(r["exact"], f"{what}: handled {r['after']:.1f} s after the burst, the stroke "
                 "drawn through every point",
                 [f"the area differs from what pk_replay draws (see {name}_expected.png)"])
    if memory and os.environ.get("PK_SANITIZED"):
        checks.note(f"{what}: peak memory {r['peak'] / 1024:.0f} MB, not bounded in a sanitizer "
                    "build")
    elif memory:
        peak = r["peak"] / 1024
        checks.check(peak < PEAK_MB, f"{what}: peak memory {peak:.0f} MB (under {PEAK_MB} MB)",
                     [f"peak memory {peak:.0f} MB"])


def escape(checks, prog, replay, storm, count):
    what = f"Escape right behind {count} moves with the button held, {WHAT[storm]}"
    r = run(prog, replay, storm, count, escape=True, limit=LIMIT_S)
    after = r["after"]
    checks.check(after is not None and r["status"] == 0,
                 f"{what}: the program ends with status 0 within {LIMIT_S} s of the burst"
                 + (f" ({after:.2f} s)" if after is not None else ""),
                 [f"it had not ended {LIMIT_S} s after the burst" if after is None else
                  f"status {r['status']}"])


def body(checks, prog, replay, work, shots):
    drawn(checks, prog, replay, shots, "edge", 400)
    drawn(checks, prog, replay, shots, "edge", MOVES, memory=True)
    escape(checks, prog, replay, "edge", MOVES)
    escape(checks, prog, replay, "shift", MOVES)
    drawn(checks, prog, replay, shots, "undo", MOVES)
    escape(checks, prog, replay, "undo", MOVES)


def main():
    return script.main("input_storms", body, programs=("PATH-TO-paint-kettle", "PATH-TO-pk_replay"))


if __name__ == "__main__":
    sys.exit(main())
