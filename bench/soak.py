#!/usr/bin/python3
"""A long run of the real program: a million input events at a person's pace in a real X window
(strokes with every tool, pages, kettle fills, palette picks, undo and redo), with the program's
resident memory and CPU time read from /proc every 100 000 events. Not a test: its figures go in
the reliability section of docs/measurements.md.

    /usr/bin/python3 bench/soak.py build/paint-kettle [EVENTS [PER-SECOND]]

Defaults: 1 000 000 events, 1 000 a second (a fast mouse), which takes about 17 minutes.
Needs Xvfb, python3-xlib and python3-pil. With PK_SOAK_SHOT=FILE.png the window's last picture is
saved there.
"""

import os
import random
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from driver import XServer  # noqa: E402
from input_burst import Burst  # noqa: E402

TOOLS = [(44, 65), (44, 135), (44, 205)]          # pencil, eraser, kettle
WIDTHS = [(44, 257), (44, 287), (44, 317)]
THUMBS = [(88 + 37 + 80 * i, 566) for i in range(6)]


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            fields[k] = v.strip()
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read().rsplit(")", 1)[1].split()
    cpu = (int(stat[11]) + int(stat[12])) / os.sysconf("SC_CLK_TCK")
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0]), cpu


class Person:
    """What a child does, as a stream of events in window coordinates."""

    def __init__(self, seed=1):
        self.rng = random.Random(seed)

    def actions(self):
        rng = self.rng
        while True:
            r = rng.random()
            if r < 0.80:  # a stroke with whatever tool is chosen
                x, y = rng.randint(95, 785), rng.randint(37, 527)
                yield ("down", x, y)
                for _ in range(rng.randint(20, 400)):
                    x = min(785, max(95, x + rng.randint(-6, 6)))
                    y = min(527, max(37, y + rng.randint(-6, 6)))
                    yield ("move", x, y)
                yield ("up", x, y)
            elif r < 0.86:
                yield ("click",) + rng.choice(TOOLS)
            elif r < 0.89:
                yield ("click",) + rng.choice(WIDTHS)
            elif r < 0.92:
                yield ("click",) + rng.choice(THUMBS)
            elif r < 0.96:
                yield ("click", rng.randint(9, 78), rng.randint(334, 533))  # the palette
            elif r < 0.985:
                yield ("click", rng.randint(95, 785), rng.randint(37, 527))  # a fill, maybe
            else:
                yield ("key", rng.choice(["z", "y"]))  # with Ctrl: undo, redo


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    prog = os.path.abspath(sys.argv[1])
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    pace = float(sys.argv[3]) if len(sys.argv) > 3 else 1000.0
    with XServer(1280, 1024) as x:
        app = x.start([prog])
        win = app.window("Paint Kettle", timeout=10)
        win.focus()
        burst = Burst(x.name)
        ox, oy = win.x, win.y
        sent, next_report, t0 = 0, 0, time.monotonic()
        rows = []
        batch = max(1, int(pace / 100))  # sent every 10 ms
        for action in Person().actions():
            kind = action[0]
            if kind == "down":
                burst.move(ox + action[1], oy + action[2])
                burst.press(1)
                sent += 2
            elif kind == "move":
                burst.move(ox + action[1], oy + action[2])
                sent += 1
            elif kind == "up":
                burst.release(1)
                sent += 1
            elif kind == "click":
                burst.move(ox + action[1], oy + action[2])
                burst.press(1)
                burst.release(1)
                sent += 3
            else:
                burst.key("Control_L", release=False)
                burst.key(action[1])
                burst.key("Control_L", press=False)
                sent += 4
            if burst.count >= batch:
                burst.send()
                # Keep to the pace: the events so far are due at sent / pace seconds.
                ahead = sent / pace - (time.monotonic() - t0)
                if ahead > 0:
                    time.sleep(ahead)
            if sent >= next_report:
                burst.send()
                time.sleep(0.2)  # what was sent is handled
                rss, hwm, cpu = status(app.pid)
                rows.append((sent, rss, hwm, cpu, time.monotonic() - t0))
                print(f"{sent:>9} events  RSS {rss} kB  peak {hwm} kB  CPU {cpu:.2f} s  "
                      f"wall {rows[-1][4]:.0f} s", flush=True)
                next_report += total // 10
            if sent >= total:
                break
        burst.send()
        time.sleep(0.5)
        rss, hwm, cpu = status(app.pid)
        rows.append((sent, rss, hwm, cpu, time.monotonic() - t0))
        if os.environ.get("PK_SOAK_SHOT"):
            win.save_screenshot(os.environ["PK_SOAK_SHOT"])
        win.key("Escape")
        code = app.wait(10)
        burst.close()
    base = next((r for r in rows if r[0] >= total // 10), rows[0])
    last = rows[-1]
    print(f"events {last[0]}, exit status {code}")
    print(f"RSS after {base[0]} events {base[1]} kB, at the end {last[1]} kB "
          f"({last[1] - base[1]:+d} kB); peak {last[2]} kB")
    print(f"CPU {last[3]:.1f} s in all: {last[3] / last[0] * 1e6:.1f} us an event; "
          f"{last[3] / last[4] * 100:.1f} % of one core over {last[4]:.0f} s")
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
