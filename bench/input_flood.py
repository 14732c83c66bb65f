#!/usr/bin/python3
"""Floods of input in the real program: a million pointer moves with the left button held,
sent through XTest as fast as the X server takes them, alone and with a key pressed and released
every hundred moves. For each: the time from the burst's end until the program has handled it
all, its CPU time an event, its peak resident memory, whether the stroke goes through every
point (compared with what pk_replay draws from the same input without a display), and with
Escape at the end of the burst, the time until it has exited and its exit status.

    /usr/bin/python3 bench/input_flood.py build/paint-kettle build/tests/pk_replay [MOVES]

Needs Xvfb, python3-xlib and python3-pil. Not a test: its figures go in docs/measurements.md.
"""

import io
import os
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from driver import XServer  # noqa: E402
from input_burst import Burst  # noqa: E402
from PIL import Image  # noqa: E402
from real_window import AREA, flood_stroke  # noqa: E402
from storms import proc  # noqa: E402


def one(prog, replay, moves, keys, escape):
    with XServer(1280, 1024) as x:
        app = x.start([prog])
        win = app.window("Paint Kettle", timeout=10)
        win.focus()
        burst = Burst(x.name)
        points = flood_stroke(burst, moves, win.x, win.y, keys)
        start = (win.x + 100, win.y + 400)
        if escape:
            burst.key("Escape")
        _, cpu0 = proc(app.pid)
        # The burst is sent from a thread, while the program's memory is read here.
        ended = {}
        sender = threading.Thread(
            target=lambda: ended.update(sent=burst.send(), at=time.monotonic()))
        t0 = time.monotonic()
        sender.start()
        peak, cpu = 0, cpu0
        while sender.is_alive() or (escape and app.running()):
            hwm, c = proc(app.pid)
            if hwm:
                peak, cpu = max(peak, hwm), c
            time.sleep(0.005)
            if time.monotonic() - t0 > 300:
                break
        sender.join()
        sent, t1 = ended["sent"], ended["at"]
        if escape:
            done = time.monotonic()
            status = app.wait(1)
            result = dict(sent=sent, burst=t1 - t0, after=done - t1, status=status, peak=peak)
        else:
            # Handled when the CPU time stops growing.
            while True:
                time.sleep(0.1)
                hwm, c = proc(app.pid)
                peak = max(peak, hwm)
                if c - cpu < 0.005:
                    break
                cpu = c
            done = time.monotonic() - 0.1
            lines = [f"m {start[0] - win.x} {start[1] - win.y}",
                     f"d {start[0] - win.x} {start[1] - win.y}"]
            lines += [f"l {px - win.x} {py - win.y}" for px, py in points]
            lines.append(f"u {points[-1][0] - win.x} {points[-1][1] - win.y}")
            r = subprocess.run([replay], input="\n".join(lines).encode(), capture_output=True)
            want = Image.open(io.BytesIO(r.stdout)).convert("RGB")
            same = win.grab(AREA).convert("RGB").tobytes() == want.tobytes()
            result = dict(sent=sent, burst=t1 - t0, after=max(0.0, done - t1), peak=peak,
                          cpu_us=(cpu - cpu0) / sent * 1e6, exact=same)
            win.key("Escape")
            app.wait(5)
        burst.close()
        return result


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    prog, replay = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    moves = int(sys.argv[3]) if len(sys.argv) > 3 else 1_000_000
    for keys in (False, True):
        what = f"{moves} moves" + (", a key every 100" if keys else "")
        r = one(prog, replay, moves, keys, escape=False)
        print(f"{what}: burst {r['burst']:.2f} s, handled {r['after']:.2f} s after its end, "
              f"CPU {r['cpu_us']:.1f} us an event, peak {r['peak']} kB, "
              f"stroke through every point: {'yes' if r['exact'] else 'NO'}", flush=True)
        r = one(prog, replay, moves, keys, escape=True)
        print(f"{what}, then Escape: burst {r['burst']:.2f} s, exited {r['after']:.2f} s after "
              f"its end with status {r['status']}, peak {r['peak']} kB", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
