"""Storms of input in the real program, for the real-window check (tests/input_storms.py) and the
measurement (bench/input_storms.py): a held stroke whose moves go in and out of the window, and
held strokes with keys tapped in them (Shift; Ctrl+Z and Ctrl+Y). Each storm is put on a Burst
(sent through XTest as fast as the X server takes it) together with the lines pk_replay reads,
so that what the program drew can be compared with what the same input must draw.

    from storms import STORMS, run
    r = run(prog, replay, "edge", 100000, escape=False)
    # r: sent, burst (s), after (s from the burst's end until all of it was handled, or until
    # the program had ended with escape=True), peak (kB), cpu_us (an event), exact, status
"""

import io
import os
import subprocess
import threading
import time

from driver import XServer
from driver.frame import AREA
from input_burst import Burst
from PIL import Image

SCREEN = (1280, 1024)
SHIFT, CTRL = 1, 4  # the program's bits for Shift and Ctrl held with a key


def path_point(i, x, step):
    """The next point of a stroke back and forth along a row: the new x and step."""
    x += step
    if x in (100, 780):
        step = -step
    return x, step


def spike(i):
    """A place of its own up in the area for the spike of the i-th thousand moves."""
    k = i // 1000
    return 120 + (k * 7) % 660, 40 + (k * 53) % 200


def edge_storm(burst, count, win):
    """A stroke pressed on the area's row 520 whose every other move is anywhere below the window,
    on or off the screen (the server keeps the pointer on it), and back on the row in between at a
    place of its own: each pair of moves leaves the window and comes back. Every thousand moves a
    spike up into the area and back, so that a lost stretch leaves a spike out. The segments to
    the points outside cross only the area's last rows, so the rest of the area shows whether each
    move inside was drawn, and in a short storm those rows show each move outside too. Returns
    the pk_replay lines."""
    ox, oy = win.x, win.y
    below = oy + win.height  # the first screen row under the window
    seed = 12345

    def rand(n):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return (seed >> 8) % n

    row = 520
    lines = [f"m 100 {row}", f"d 100 {row}"]
    burst.move(ox + 100, oy + row)
    burst.press(1)
    points = []
    for i in range(count):
        if i % 1000 == 500:
            points.append(spike(i))
        elif i % 2 == 1 and i % 1000 != 501:
            sx = rand(2 * SCREEN[0]) - SCREEN[0] // 2
            sy = below + rand(2 * SCREEN[1] - below)
            points.append((sx - ox, sy - oy))
        else:
            points.append((100 + rand(681), row))
    burst.moves([(ox + px, oy + py) for px, py in points])
    burst.release(1)
    # Where the pointer went: the screen holds it.
    seen = [(min(max(px + ox, 0), SCREEN[0] - 1) - ox, min(max(py + oy, 0), SCREEN[1] - 1) - oy)
            for px, py in points]
    lines += [f"l {px} {py}" for px, py in seen]
    lines.append(f"u {seen[-1][0]} {seen[-1][1]}")
    return lines


def key_storm(burst, count, win, keys):
    """A stroke pressed on the area's row 400, back and forth along it with a spike every thousand
    moves, with a key tapped after every ten moves: `keys` "shift" (Shift alone), "undo" (Ctrl+Z
    and Ctrl+Y in turn), "z" (the letter alone) or None. Returns the pk_replay lines."""
    ox, oy = win.x, win.y
    x, step, row = 100, 1, 400
    lines = [f"m {x} {row}", f"d {x} {row}"]
    burst.move(ox + x, oy + row)
    burst.press(1)
    points = []
    for i in range(count):
        if i % 1000 == 500:
            points.append(spike(i))
        else:
            x, step = path_point(i, x, step)
            points.append((x, row))
    taps = 0
    for i in range(0, count, 10):
        part = points[i:i + 10]
        burst.moves([(ox + px, oy + py) for px, py in part])
        lines += [f"l {px} {py}" for px, py in part]
        if keys == "shift":
            burst.key("Shift_L")
        elif keys == "z":
            burst.key("z")
            lines.append(f"k {ord('Z')} 0")
        elif keys == "undo":
            letter = "z" if taps % 2 == 0 else "y"
            burst.key("Control_L", release=False)
            burst.key(letter)
            burst.key("Control_L", press=False)
            lines.append(f"k {ord(letter.upper())} {CTRL}")
        taps += 1
    burst.release(1)
    lines.append(f"u {points[-1][0]} {points[-1][1]}")
    return lines


STORMS = {
    "moves": lambda burst, count, win: key_storm(burst, count, win, None),
    "edge": edge_storm,
    "shift": lambda burst, count, win: key_storm(burst, count, win, "shift"),
    "undo": lambda burst, count, win: key_storm(burst, count, win, "undo"),
    "z": lambda burst, count, win: key_storm(burst, count, win, "z"),
}


def proc(pid):
    """The peak resident memory (kB) and the CPU time (s) of a running process."""
    try:
        with open(f"/proc/{pid}/status") as f:
            hwm = next(int(line.split()[1]) for line in f if line.startswith("VmHWM"))
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read().rsplit(")", 1)[1].split()
        return hwm, (int(stat[11]) + int(stat[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, StopIteration):
        return None, None


def replayed(replay, lines):
    """What pk_replay draws from these lines: an RGB image of the area."""
    r = subprocess.run([replay], input="\n".join(lines).encode(), capture_output=True,
                       timeout=120, check=True)
    return Image.open(io.BytesIO(r.stdout)).convert("RGB")


def run(prog, replay, storm, count, escape, limit=120, shots=None, name=None):
    """The storm of `count` moves sent to a new program on its own X server, with Escape right
    behind it when `escape`. Without Escape: handled when the program's CPU time stops growing,
    and then the area compared with pk_replay's (saved as shots/NAME.png when given, NAME the
    storm's by default). A program
    still busy or running `limit` s after the burst counts as not done (after = None)."""
    with XServer(*SCREEN) as x:
        app = x.start([prog])
        win = app.window("Paint Kettle", timeout=10)
        if win is None:
            raise RuntimeError("no window")
        win.focus()
        burst = Burst(x.name)
        lines = STORMS[storm](burst, count, win)
        if escape:
            burst.key("Escape")
        _, cpu0 = proc(app.pid)
        ended = {}

        def send():
            try:
                ended["sent"] = burst.send()
            except (OSError, RuntimeError):
                ended["sent"] = None
            ended["at"] = time.monotonic()

        sender = threading.Thread(target=send)
        t0 = time.monotonic()
        sender.start()
        peak, cpu = 0, cpu0
        while sender.is_alive() or (escape and app.running()):
            hwm, c = proc(app.pid)
            if hwm:
                peak, cpu = max(peak, hwm), c
            time.sleep(0.005)
            if not sender.is_alive() and time.monotonic() - ended["at"] > limit:
                break
        sender.join()
        t1 = ended["at"]
        result = dict(sent=ended["sent"], burst=t1 - t0, peak=peak, exact=None, status=None)
        if escape:
            result["status"] = app.wait(0.5)
            result["after"] = time.monotonic() - t1 if result["status"] is not None else None
        else:
            # Handled when the CPU time stops growing, once it has grown (or for a while, after
            # a burst too short to show in it).
            after = None
            while time.monotonic() - t1 < limit:
                time.sleep(0.1)
                hwm, c = proc(app.pid)
                if hwm is None:
                    break
                peak = max(peak, hwm)
                if c - cpu < 0.005 and (c - cpu0 >= 0.02 or time.monotonic() - t1 >= 0.5):
                    after = max(0.0, time.monotonic() - 0.1 - t1)
                    break
                cpu = c
            result.update(after=after, peak=peak, cpu_us=(cpu - cpu0) / max(1, count) * 1e6)
            if after is not None:
                got = win.grab(AREA).convert("RGB")
                want = replayed(replay, lines)
                result["exact"] = got.tobytes() == want.tobytes()
                if shots:
                    got.save(os.path.join(shots, (name or storm) + ".png"))
                    if not result["exact"]:
                        want.save(os.path.join(shots, (name or storm) + "_expected.png"))
        burst.close()
        app.kill()
        return result
