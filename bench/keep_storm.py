#!/usr/bin/python3
"""Kept pictures under pressure in the real program: many keeps (a short stroke and Ctrl+S each,
every one a new picture), sent through XTest either all at once or at a steady pace, on a disk
whose fsync is slowed by a shim put in front of the C library (LD_PRELOAD). Then Escape. It
reports the program's peak resident memory, the time from Escape until it has exited, its exit
status, the files written and what it said on stderr.

    /usr/bin/python3 bench/keep_storm.py build/paint-kettle KEEPS [FSYNC-MS [KEEPS-A-SECOND]]

KEEPS-A-SECOND 0 (the default) sends them all at once. Needs Xvfb, python3-xlib and a C
compiler (for the shim). Not a test: its figures go in docs/measurements.md.
"""

import os
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from driver import XServer, slow_disk  # noqa: E402
from input_burst import Burst  # noqa: E402

def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("VmHWM"))
    except (OSError, StopIteration):
        return None


def keep(burst, win, i):
    """A short stroke at its own place, then Ctrl+S."""
    x0, y0 = win.x + 100 + (i * 7) % 600, win.y + 40 + (i * 7 // 600 * 5) % 460
    burst.move(x0, y0)
    burst.press(1)
    burst.moves([(x0 + 3, y0 + 2), (x0 + 6, y0)])
    burst.release(1)
    burst.key("Control_L", release=False)
    burst.key("s")
    burst.key("Control_L", press=False)


def main():
    prog, keeps = sys.argv[1], int(sys.argv[2])
    fsync_ms = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    pace = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
    with tempfile.TemporaryDirectory(prefix="pk-keep-storm.") as work, \
            XServer(1280, 1024, workdir=work) as x:
        folder = os.path.join(work, "kept")
        env = x.env(**slow_disk.environment(work, fsync_ms))
        app = x.start([prog, "--save=" + folder], env=env)
        win = app.window("Paint Kettle", timeout=10)
        win.focus()
        burst = Burst(x.name)

        def send():
            if pace <= 0:
                for i in range(keeps):
                    keep(burst, win, i)
                burst.send()
                return
            t0 = time.monotonic()
            for i in range(keeps):
                keep(burst, win, i)
                burst.send()
                time.sleep(max(0.0, t0 + (i + 1) / pace - time.monotonic()))

        sender = threading.Thread(target=send)
        t0 = time.monotonic()
        sender.start()
        peak = 0
        while sender.is_alive():
            peak = max(peak, peak_kb(app.pid) or 0)
            time.sleep(0.05)
        sent = time.monotonic() - t0
        burst.key("Escape")
        burst.send()
        escaped = time.monotonic()
        status = None
        while status is None and time.monotonic() - escaped < 600:
            peak = max(peak, peak_kb(app.pid) or 0)
            status = app.wait(0.05)
        took = time.monotonic() - escaped
        files = [f for f in os.listdir(folder) if f.endswith(".png")] if os.path.isdir(folder) \
            else []
        lines = app.stderr().splitlines()
        if status is None:
            app.kill()
        print(f"{keeps} keeps in {sent:.1f} s, fsync +{fsync_ms} ms: peak {peak / 1024:.1f} MB, "
              f"exit {'not within 600 s' if status is None else f'status {status}'} "
              f"{took:.2f} s after Escape, {len(files)} files, {len(lines)} lines on stderr")
        for line in lines[:3]:
            print("  " + line)


if __name__ == "__main__":
    main()
