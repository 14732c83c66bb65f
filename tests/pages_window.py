#!/usr/bin/python3
"""A teacher's own pages and yesterday's picture in a real X window: the built program on a
private X server, started with --pages on a folder holding a line drawing made here (and a
broken file), and with --save and --resume, the screen read back.

    /usr/bin/python3 tests/pages_window.py PATH-TO-paint-kettle

Needs Xvfb and Debian's python3-xlib and python3-pil. The screenshot pages_coloured.png is the
README's picture of a page loaded from a folder.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import image, script  # noqa: E402
from driver.frame import AREA, NAVY, WHITE  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

SCREEN = (1024, 768)
KETTLE, PENCIL = (44, 205), (44, 65)
THUMBS = (168, 539, 567, 592)  # the five page thumbnails with their frames
CLEAR = (125, 566)


TILE_DOWN = 0x669EC2  # the background of a tool button's selected look


def thumb(i):
    return (205 + 80 * i, 566)


def at(px, py):
    """The frame position of a pixel of the drawing area."""
    return (AREA[0] + px, AREA[1] + py)


def teachers_page(path):
    """A house under the sun as a teacher might draw it: dark grey lines 6 pixels wide,
    anti-aliased, on light grey paper, drawn at twice the page's size (1400 x 1000) and kept as
    an 8-bit grey PNG."""
    s = 4  # drawn at four times that, then reduced: soft edges
    big = Image.new("L", (700 * s, 500 * s), 232)
    d = ImageDraw.Draw(big)
    ink, w = 55, 6 * s

    def box(x0, y0, x1, y1):
        d.rectangle([x0 * s, y0 * s, x1 * s, y1 * s], outline=ink, width=w)

    box(200, 220, 460, 430)  # the house
    d.line([(180 * s, 220 * s), (330 * s, 110 * s), (480 * s, 220 * s), (180 * s, 220 * s)],
           fill=ink, width=w, joint="curve")
    box(300, 330, 360, 430)  # the door
    box(230, 260, 280, 310)  # the window
    d.ellipse([535 * s, 55 * s, 625 * s, 145 * s], outline=ink, width=w)  # the sun
    d.line([(20 * s, 430 * s), (680 * s, 430 * s)], fill=ink, width=w)  # the ground
    big.resize((1400, 1000), Image.LANCZOS).save(path)


def start(checks, x, argv, name):
    app = x.start(argv, name=name)
    win = app.window("Paint Kettle", timeout=10)
    if win is None:
        checks.fatal(f"{name}: no window within 10 s", app.stderr().splitlines())
    x.wait_for(lambda: win.pixel(*at(0, 0)) == WHITE)
    return app, win


def end(checks, app, win, what):
    win.key("Escape")
    status = app.wait(5)
    checks.check(status == 0, f"{what}: Escape ends the program with status 0",
                 [f"status {status}"] + app.stderr().splitlines())


def pages(checks, x, prog, work, shots):
    folder = os.path.join(work, "class pages")
    os.makedirs(folder)
    teachers_page(os.path.join(folder, "1 house.png"))
    with open(os.path.join(folder, "1 house.png"), "rb") as f:
        whole = f.read()
    with open(os.path.join(folder, "2 broken.png"), "wb") as f:
        f.write(whole[: len(whole) // 3])
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a page\n")

    app, win = start(checks, x, [prog], "built-in")
    built_in = win.grab(THUMBS)
    end(checks, app, win, "without --pages")

    app, win = start(checks, x, [prog, "--pages=" + folder], "pages")
    lines = app.stderr().splitlines()
    checks.check(len(lines) == 1 and "2 broken.png" in lines[0] and "cut short" in lines[0],
                 "the broken file gives one line naming it", lines)
    shown = win.grab(THUMBS)
    shown.save(os.path.join(shots, "pages_thumbnails.png"))
    first = (0, 0, 76, 53)
    rest = (80, 0, THUMBS[2] - THUMBS[0], THUMBS[3] - THUMBS[1])
    checks.check(image.unchanged(built_in, shown, rest) == [] and
                 image.unchanged(built_in, shown, first) != [],
                 "the first thumbnail is the teacher's page; the broken file's place and the "
                 "three after it keep their built-in pages")
    win.click(*thumb(0))
    checks.check(x.wait_for(lambda: win.pixel(*at(200, 300)) != WHITE),
                 "the thumbnail puts the page down")
    page = win.grab(AREA)
    page.save(os.path.join(shots, "pages_page.png"))
    colours = {c for _, c in page.getcolors(700 * 500)}
    checks.check(colours == {(0, 0, 0), (255, 255, 255)},
                 "the page is pure black and white", [f"colours: {sorted(colours)[:8]}"])
    # The kettle in each closed area: the house, the roof, the sun, then the sky.
    win.click(*KETTLE)
    fills = [((44, 360), (400, 380), "the house"), ((30, 336), (330, 180), "the roof"),
             ((44, 352), (580, 100), "the sun"), ((60, 448), (60, 60), "the sky")]
    for swatch, point, what in fills:
        colour = win.pixel(*swatch)  # the palette's colour there
        win.click(*swatch)
        x.wait_for(lambda: win.pixel(40, 560) == colour)
        before = win.grab(AREA)
        win.click(*at(*point))
        x.wait_for(lambda: win.pixel(*at(*point)) == colour)
        after = win.grab(AREA)
        why = image.fill_result(before, after, (0, 0, 699, 499), *point, colour)
        checks.check(not why, f"the kettle fills {what} exactly", why)
    win.grab().save(os.path.join(shots, "pages_coloured.png"))
    for point, what in [((255, 285), "the window"), ((330, 380), "the door")]:
        checks.check(win.pixel(*at(*point)) == WHITE, f"{what} is a closed area of its own")
    end(checks, app, win, "with --pages")
    checks.check(app.stderr().splitlines() == lines, "nothing else on stderr")


def resume(checks, x, prog, work, shots):
    folder = os.path.join(work, "kept")
    app, win = start(checks, x, [prog, "--save=" + folder], "keep")
    win.click(*thumb(2))
    x.wait_for(lambda: win.pixel(*at(350, 250)) != WHITE)
    win.click(*KETTLE)
    win.click(*at(20, 20))
    x.wait_for(lambda: win.pixel(*at(20, 20)) == NAVY)
    win.click(*PENCIL)
    win.drag([at(100, 400), at(300, 450), at(600, 380)])
    x.wait_for(lambda: win.pixel(*at(600, 380)) == NAVY)
    drawn = win.grab(AREA)
    end(checks, app, win, "keeping")
    kept = sorted(os.listdir(folder))
    checks.check(len(kept) == 1, "the end keeps the picture", kept)
    if not kept:
        return

    app, win = start(checks, x, [prog, "--save=" + folder, "--resume"], "resume")
    same = lambda: win.grab(AREA).tobytes() == drawn.tobytes()  # noqa: E731
    checks.check(x.wait_for(same), "--resume puts back the picture kept, pixel for pixel")
    win.grab(AREA).save(os.path.join(shots, "resume_area.png"))
    win.drag([at(100, 100), at(600, 120)])
    x.wait_for(lambda: win.pixel(*at(600, 120)) == NAVY)
    win.chord("Control_L", "z")
    checks.check(x.wait_for(same), "undo goes back to the resumed picture")
    win.chord("Control_L", "z")
    win.chord("Control_L", "z")
    win.click(*KETTLE)  # a barrier: the keys are handled once the kettle shows chosen
    x.wait_for(lambda: win.pixel(12, KETTLE[1]) == TILE_DOWN)
    checks.check(same(), "and no further: undo starts from it")
    win.key("Escape")
    status = app.wait(5)
    checks.check(status == 0, "resumed: Escape ends it with status 0", [f"status {status}"])
    checks.check(sorted(os.listdir(folder)) == kept,
                 "the resumed picture, unchanged, is not kept again", sorted(os.listdir(folder)))

    # A newer file cut short is passed over with one line; the one before it is put back.
    name = kept[0]
    newer = "2099-01-01_00-00-00" + name[len("0000-00-00_00-00-00"):]
    with open(os.path.join(folder, name), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, newer), "wb") as f:
        f.write(data[: len(data) * 2 // 3])
    app, win = start(checks, x, [prog, "--save=" + folder, "--resume"], "resume-cut")
    checks.check(x.wait_for(same), "past a newest file cut short, the one before is put back")
    lines = app.stderr().splitlines()
    checks.check(len(lines) == 1 and newer in lines[0] and "cut short" in lines[0],
                 "the file cut short gives one line naming it", lines)
    end(checks, app, win, "resumed past a broken file")

    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    app, win = start(checks, x, [prog, "--save=" + empty, "--resume"], "resume-empty")
    blank = image.every(win.grab(AREA), (0, 0, 699, 499), WHITE)
    lines = app.stderr().splitlines()
    checks.check(not blank and len(lines) == 1 and "no kept picture" in lines[0],
                 "an empty folder: a white area and one line", lines + blank)
    end(checks, app, win, "resumed from an empty folder")


def body(checks, prog, work, shots):
    with script.x_server(checks, *SCREEN) as x:
        pages(checks, x, prog, work, shots)
        for a in x.apps:
            a.kill()
        resume(checks, x, prog, work, shots)


if __name__ == "__main__":
    sys.exit(script.main("pages_window", body))
