#!/usr/bin/python3
"""Undo, redo and kept pictures in a real X window: the built program on a private X server,
driven with the pointer and the keyboard, the screen and the kept PNG files read back.

    /usr/bin/python3 tests/keep_real_window.py PATH-TO-paint-kettle

Needs Xvfb and Debian's python3-xlib and python3-pil. Run as root where `unshare` can make a
private mount namespace, it also keeps pictures on a read-only and on a full file system (small
tmpfs mounts that only this test sees); elsewhere those cases are skipped and say why.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Fatal, XServer, image, script, slow_disk  # noqa: E402
from driver.frame import AREA, NAVY, WHITE  # noqa: E402
from PIL import Image  # noqa: E402
from Xlib import X  # noqa: E402

SCREEN = (1280, 1024)
TILE_DOWN = 0x669EC2  # the background of a tool button's selected look
ERASER, KETTLE = (44, 135), (44, 205)  # the tool buttons
INSIDE = "PK_KEEP_TEST_NAMESPACE"  # set once the test runs in its own mount namespace


def area(win):
    return win.grab(AREA)


def same(a, b):
    return a.tobytes() == b.tobytes()


def start(checks, x, argv, env=None, name="paint-kettle"):
    app = x.start(argv, env=env, name=name)
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fatal(f"{name}: no window within 10 s", app.stderr().splitlines())
    # The first frame is up when the area is white.
    x.wait_for(lambda: not image.every(area(win), (0, 0, 699, 499), WHITE))
    return app, win


def tool_shown(win, button):
    return win.pixel(12, button[1]) == TILE_DOWN


def handled(x, win):
    """A visible barrier with the kettle as the tool: the eraser is chosen and then the kettle
    again, each waited for on the screen. Input is handled in order and the frame shown whole, so
    once the kettle's button shows chosen again, everything sent before it has been handled and
    what it changed is on the screen. True when both showed."""
    win.click(*ERASER)
    ok = x.wait_for(lambda: tool_shown(win, ERASER) and not tool_shown(win, KETTLE))
    win.click(*KETTLE)
    return ok and x.wait_for(lambda: tool_shown(win, KETTLE) and not tool_shown(win, ERASER))


def undo_redo(checks, x, prog, shots):
    app, win = start(checks, x, [prog])
    blank = area(win)

    def shows(picture, seconds=3):
        return x.wait_for(lambda: same(area(win), picture), timeout=seconds)

    win.drag([(150, 150), (300, 250), (450, 150), (600, 250)])
    x.wait_for(lambda: win.pixel(600, 250) == NAVY)
    stroke = area(win)
    stroke.save(os.path.join(shots, "undo_1_stroke.png"))
    win.click(*KETTLE)
    win.click(700, 450)  # a fill of the whole area around the stroke
    x.wait_for(lambda: win.pixel(700, 450) == NAVY)
    filled = area(win)
    filled.save(os.path.join(shots, "undo_2_fill.png"))
    win.click(365, 566)  # the ladybird page
    x.wait_for(lambda: not same(area(win), filled))
    handled(x, win)  # the whole page is on the screen
    page = area(win)
    page.save(os.path.join(shots, "undo_3_page.png"))
    checks.check(not same(page, filled) and not same(filled, stroke),
                 "a stroke, a fill and a page are on the screen one after the other")

    steps = [("Ctrl+Z undoes the page: the fill shows", ("Control_L", "z"), filled),
             ("Ctrl+Z undoes the fill: the stroke shows", ("Control_L", "z"), stroke),
             ("Ctrl+Z undoes the stroke: the area is white", ("Control_L", "z"), blank),
             ("Ctrl+Z with nothing left to undo changes nothing", ("Control_L", "z"), blank),
             ("Ctrl+Y redoes the stroke", ("Control_L", "y"), stroke),
             ("Ctrl+Shift+Z redoes the fill", ("Control_L", "Shift_L", "z"), filled),
             ("Ctrl+Y redoes the page", ("Control_L", "y"), page)]
    for i, (what, keys, picture) in enumerate(steps):
        win.chord(*keys)
        ok = shows(picture)
        area(win).save(os.path.join(shots, f"undo_{4 + i}.png"))
        checks.check(ok, what, [f"screenshot undo_{4 + i}.png"])

    # Undo and redo leave the tool alone: a click on the area after them still pours.
    win.chord("Control_L", "z")
    shows(filled)
    win.chord("Control_L", "z")
    shows(stroke)
    win.click(*KETTLE)  # still the kettle: the click on its button changes nothing
    win.click(700, 450)
    checks.check(shows(filled), "after undoing, the kettle is still the tool and pours again")
    win.chord("Control_L", "y")
    ok = handled(x, win)
    checks.check(ok and same(area(win), filled), "the new fill dropped what could be redone: "
                 "Ctrl+Y does nothing", [] if ok else ["the tool buttons did not show the clicks"])

    for keys in [("z",), ("Shift_L", "z"), ("Control_L", "Alt_L", "z"), ("Control_L", "a"),
                 ("Control_L", "s")]:
        win.chord(*keys)
    ok = handled(x, win)
    checks.check(ok and same(area(win), filled) and app.running(),
                 "z, Shift+Z, Ctrl+Alt+Z, Ctrl+A and Ctrl+S (without --save) do nothing",
                 [] if ok else ["the tool buttons did not show the clicks"])
    win.key("Escape")
    status = app.wait(5)
    checks.check(status == 0, "Escape still ends the program with status 0", [f"status {status}"])


def png_pixels(path):
    with Image.open(path) as im:
        return im.convert("RGB")


def pictures_in(folder):
    try:
        return sorted(f for f in os.listdir(folder) if f.endswith(".png"))
    except FileNotFoundError:
        return []


def kept(checks, x, prog, work, shots):
    folder = os.path.join(work, "kept")
    app, win = start(checks, x, [prog, "--save=" + folder])
    seen = []
    due = []  # (what, picture) kept since the last check, in order

    def new_files():
        return [f for f in pictures_in(folder) if f not in seen]

    def keeps(what, picture):
        """A file with the picture's exact pixels appears; whether it is the only one is told at
        the next check()."""
        found = x.wait_for(lambda: any(same(png_pixels(os.path.join(folder, f)), picture)
                                       for f in new_files()), timeout=5)
        due.append((what, picture))
        return found

    def check(nothing_else):
        """The new files since the last check are exactly the pictures due, one file each.
        Pictures are written in the order they are kept (a newer one takes only the place of one
        still waiting), and each step below starts with the writer idle, the picture before it
        on the disk; so once the last one due is there (a barrier that shows on the disk), a
        picture kept by mistake before it is there too. After the program has ended, the folder
        is final. `nothing_else` says what must not have been kept."""
        new = new_files()
        seen.extend(new)
        pixels = [png_pixels(os.path.join(folder, f)) for f in new]
        for what, picture in due:
            n = sum(same(p, picture) for p in pixels)
            checks.check(n == 1, f"{what}: one file with the area's pixels",
                         [f"{n} such files among the new ones: {new}"])
        unexpected = [f for f, p in zip(new, pixels) if not any(same(p, q) for _, q in due)]
        checks.check(not unexpected and len(new) == len(due), nothing_else,
                     [f"new files: {new}, {len(due)} due"])
        due.clear()
        return new

    def scribble(y):
        win.drag([(150, y), (300, y + 40), (450, y), (600, y + 40)])
        x.wait_for(lambda: win.pixel(600, y + 40) == NAVY)
        return area(win)

    drawn = scribble(100)
    win.click(125, 566)  # clearing
    keeps("clearing keeps the drawing first", drawn)
    first = drawn
    drawn = scribble(200)
    win.click(205, 566)  # a page
    keeps("putting down a page keeps the drawing first", drawn)
    win.click(285, 566)  # another page: the one before was not coloured
    win.click(125, 566)  # clearing: that page was not coloured either
    drawn = scribble(300)
    win.chord("Control_L", "s")
    keeps("Ctrl+S keeps the drawing at once", drawn)
    for f in check("an uncoloured page and a blank area are not kept"):
        if same(png_pixels(os.path.join(folder, f)), first):
            shutil.copy(os.path.join(folder, f), os.path.join(shots, "kept_picture.png"))
    win.chord("Control_L", "s")
    drawn = scribble(350)  # then a new drawing kept, as the barrier
    win.chord("Control_L", "s")
    keeps("Ctrl+S on a new drawing keeps it", drawn)
    check("Ctrl+S again on the same drawing writes nothing")
    drawn = scribble(400)
    win.key("Escape")
    status = app.wait(5)
    checks.check(status == 0, "Escape ends the program with status 0", [f"status {status}"])
    keeps("the end by Escape keeps the drawing", drawn)
    check("the end keeps nothing else")

    # The window's close button, as the desktop sends it.
    app, win = start(checks, x, [prog, "--save=" + folder], name="close")
    drawn = scribble(150)
    d = x.conn
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    from Xlib.protocol import event
    win.xwin.send_event(event.ClientMessage(window=win.xwin, client_type=protocols,
                                            data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    d.sync()
    status = app.wait(5)
    checks.check(status == 0, "the window's close ends the program with status 0",
                 [f"status {status}"])
    keeps("closing the window keeps the drawing", drawn)
    check("closing the window keeps nothing else")

    # SIGTERM in the middle of a stroke: the button is still down.
    app, win = start(checks, x, [prog, "--save=" + folder], name="sigterm")
    win.move(150, 300)
    x.press()
    for px in range(160, 500, 20):
        win.move(px, 300 + (px // 20) % 3 * 10)
    x.conn.sync()
    x.wait_for(lambda: win.pixel(480, 300 + 24 % 3 * 10) == NAVY)
    time.sleep(0.2)
    drawn = area(win)
    app.proc.send_signal(signal.SIGTERM)
    status = app.wait(5)
    x.release()
    checks.check(status == 0, "SIGTERM during a stroke ends the program with status 0",
                 [f"status {status}"] + app.stderr().splitlines())
    keeps("SIGTERM during a stroke keeps the drawing", drawn)
    check("SIGTERM keeps nothing else")

    # The other signals that end a program by default end it the same way; a second one while
    # it keeps the picture does not cut that short, and SIGPIPE is ignored.
    cases = [("SIGHUP", [signal.SIGHUP]), ("SIGQUIT", [signal.SIGQUIT]),
             ("SIGUSR1", [signal.SIGUSR1]), ("SIGUSR2", [signal.SIGUSR2]),
             ("SIGTERM and at once SIGHUP", [signal.SIGTERM, signal.SIGHUP]),
             ("SIGHUP and at once SIGTERM", [signal.SIGHUP, signal.SIGTERM]),
             ("SIGPIPE, then Escape", [signal.SIGPIPE, "Escape"])]
    for i, (what, sent) in enumerate(cases):
        app, win = start(checks, x, [prog, "--save=" + folder], name=f"signal-{i}")
        drawn = scribble(100 + 40 * i)
        for s in sent:
            if s == "Escape":
                drawn = scribble(120 + 40 * i)  # shown once the signal has been taken
                checks.check(app.running(), "SIGPIPE leaves the program running and drawing")
                win.key("Escape")
            else:
                app.proc.send_signal(s)
        status = app.wait(5)
        checks.check(status == 0, f"{what} ends the program with status 0",
                     [f"status {status}"] + app.stderr().splitlines())
        keeps(f"{what} keeps the drawing", drawn)
        check(f"{what} keeps nothing else")
        if status is None:
            app.kill()
    # A second signal while the picture is being written, on a disk slow enough to catch it
    # there: the temporary file is in the folder when it comes.
    slow = slow_disk.environment(work, milliseconds=1500)
    if slow is None:
        checks.note("a signal during the keeping not tried: no C compiler for the slow disk")
    for first, second in ([(signal.SIGTERM, signal.SIGHUP), (signal.SIGHUP, signal.SIGTERM)]
                          if slow else []):
        what = f"{first.name}, then {second.name} while the picture is written"
        app, win = start(checks, x, [prog, "--save=" + folder], env=x.env(**slow),
                         name="signal-while-keeping")
        drawn = scribble(420)
        app.proc.send_signal(first)
        writing = x.wait_for(lambda: any(f.endswith(".tmp") for f in os.listdir(folder)),
                             timeout=5)
        app.proc.send_signal(second)
        status = app.wait(10)
        checks.check(writing and status == 0, f"{what}: the program ends with status 0",
                     [f"temporary file seen: {bool(writing)}, status {status}"]
                     + app.stderr().splitlines())
        keeps(f"{what}: the drawing is kept", drawn)
        check(f"{what}: nothing else is kept")
        if status is None:
            app.kill()

    errors = [line for a in x.apps for line in a.stderr().splitlines()]
    checks.check(not errors, "nothing on stderr while keeping pictures", errors)
    if slow:
        stuck_disk(checks, x, prog, work)


def stuck_disk(checks, x, prog, work):
    """A disk that does not finish a write for 20 s: the end gives up after 5 s with one line
    naming the picture, and leaves its temporary file, which the next start removes."""
    folder = os.path.join(work, "stuck")
    slow = slow_disk.environment(work, milliseconds=20000)
    app, win = start(checks, x, [prog, "--save=" + folder], env=x.env(**slow), name="stuck")
    win.drag([(150, 150), (500, 300)])
    x.wait_for(lambda: win.pixel(500, 300) == NAVY)
    win.key("Escape")
    t0 = time.monotonic()
    status = app.wait(15)
    took = time.monotonic() - t0
    lines = app.stderr().splitlines()
    checks.check(status == 0 and 4 < took < 8 and len(lines) == 1
                 and "did not finish within 5000 ms; not kept: the picture of " in lines[0],
                 f"a stuck disk: the end gives up after {took:.1f} s with one line: "
                 f"{lines[0] if lines else ''}", [f"status {status}"] + lines)
    if status is None:
        app.kill()
    left = [f for f in os.listdir(folder) if f.endswith(".tmp")]
    app, win = start(checks, x, [prog, "--save=" + folder], name="after-stuck")
    gone = x.wait_for(lambda: not any(f.endswith(".tmp") for f in os.listdir(folder)))
    checks.check(left and gone, "the next start removes the temporary file left behind",
                 [f"left: {left}, now: {os.listdir(folder)}"])
    win.key("Escape")
    app.wait(5)


def default_folder(checks, x, prog, work):
    """Without a folder, the pictures go to the user's pictures folder, under Paint Kettle."""
    cases = [("a pictures folder set for xdg-user-dir", "Bilder", "Bilder"),
             ("no pictures folder set", None, "Pictures")]
    if not shutil.which("xdg-user-dir"):
        checks.note("xdg-user-dir is not installed: only the fallback to ~/Pictures is checked")
        cases = cases[1:]
    for what, configured, expected in cases:
        home = os.path.join(work, "home-" + expected)
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        if configured:
            with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
                f.write(f'XDG_PICTURES_DIR="$HOME/{configured}"\n')
        env = x.env(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        app, win = start(checks, x, [prog, "--save"], env=env, name="default-" + expected)
        win.drag([(150, 150), (500, 300)])
        x.wait_for(lambda: win.pixel(500, 300) == NAVY)
        win.key("Escape")
        app.wait(5)
        target = os.path.join(home, expected, "Paint Kettle")
        found = pictures_in(target)
        checks.check(len(found) == 1, f"--save with {what} keeps the picture in "
                     f"~/{expected}/Paint Kettle",
                     [f"found {found}; in the home folder: "
                      f"{[os.path.relpath(os.path.join(r, n), home) for r, _, ns in os.walk(home) for n in ns]}"])


def failing_folders(checks, x, prog, work):
    """A folder that cannot be made, a read-only file system and a full one: one line on
    stderr, no file, and the program goes on and ends normally."""
    cases = []
    holder = os.path.join(work, "holder")
    os.makedirs(holder)
    plain = os.path.join(holder, "plain-file")
    with open(plain, "w") as f:
        f.write("not a folder\n")
    cases.append(("a folder under a plain file", os.path.join(plain, "pictures"), holder))
    if os.environ.get(INSIDE):
        ro = os.path.join(work, "ro")
        full = os.path.join(work, "full")
        os.makedirs(ro)
        os.makedirs(full)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", ro], check=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", full], check=True)
        # Fill it up to the last block.
        fd = os.open(os.path.join(full, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(fd, b"\0" * 512):
                pass
        except OSError:
            pass
        os.close(fd)
        cases.append(("a read-only file system", ro, ro))
        cases.append(("a full file system", full, full))
    else:
        checks.note("read-only and full file systems skipped: they need root and `unshare -m` "
                    "for private tmpfs mounts")
    for what, folder, watch in cases:
        before = sorted(os.listdir(watch))
        app, win = start(checks, x, [prog, "--save=" + folder], name="fail")
        win.drag([(150, 150), (500, 300)])
        x.wait_for(lambda: win.pixel(500, 300) == NAVY)
        win.chord("Control_L", "s")
        x.wait_for(lambda: app.stderr().splitlines())  # the line for it (that it is the only one
        lines_after_keep = app.stderr().splitlines()   # is checked once the program has ended)
        win.drag([(150, 400), (500, 400)])  # still drawing
        drawing = x.wait_for(lambda: win.pixel(500, 400) == NAVY)
        win.click(44, 205)
        win.key("Escape")  # a second try, at the end
        status = app.wait(5)
        lines = app.stderr().splitlines()
        after = sorted(os.listdir(watch))
        good = (len(lines_after_keep) == 1 and len(lines) == 2 and drawing and status == 0
                and after == before
                and all(line.startswith("paint-kettle: cannot keep the picture in ")
                        for line in lines))
        checks.check(good, f"{what}: one line for each picture not kept, no file, drawing "
                     f"goes on, status 0: {lines[0] if lines else ''}",
                     [f"status {status}, drawing went on: {bool(drawing)}",
                      f"files before {before}, after {after}"] + lines)


def display_lost(checks, prog, work):
    """The X server goes away in the middle of a drawing: the program ends with status 1, as
    without --save, but keeps the drawing first."""
    folder = os.path.join(work, "lost")
    with XServer(*SCREEN, workdir=work) as x:
        app, win = start(checks, x, [prog, "--save=" + folder], name="lost")
        win.drag([(150, 150), (300, 250), (600, 200)])
        x.wait_for(lambda: win.pixel(600, 200) == NAVY)
        time.sleep(0.2)
        drawn = area(win)
        x.proc.send_signal(signal.SIGKILL)
        status = app.wait(5)
        found = pictures_in(folder)
        good = (status == 1 and len(found) == 1
                and same(png_pixels(os.path.join(folder, found[0])), drawn))
        checks.check(good, "the display lost during a drawing: status 1, and the drawing is kept",
                     [f"status {status}, files {found}"] + app.stderr().splitlines())
        if status is None:
            app.kill()


def body(checks, prog, work, shots):
    try:
        with XServer(*SCREEN, workdir=work) as x:
            for part in (undo_redo, kept, default_folder, failing_folders):
                try:
                    if part is undo_redo:
                        part(checks, x, prog, shots)
                    elif part is kept:
                        part(checks, x, prog, work, shots)
                    else:
                        part(checks, x, prog, work)
                except Fatal:
                    pass
                for a in x.apps:
                    a.kill()
                x.apps.clear()
        display_lost(checks, prog, work)
    finally:
        if os.environ.get(INSIDE):
            for m in ("ro", "full"):
                subprocess.run(["umount", os.path.join(work, m)], capture_output=True)


def main():
    if (not os.environ.get(INSIDE) and os.geteuid() == 0 and shutil.which("unshare")
            and subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0):
        # Once more in a mount namespace of its own, where its mounts are private.
        env = dict(os.environ, **{INSIDE: "1"})
        return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                               os.path.abspath(__file__)] + sys.argv[1:], env=env).returncode
    return script.main("keep_real_window", body)


if __name__ == "__main__":
    sys.exit(main())
