"""A small driver for tests and measurements of programs in real windows.

Run with Debian's Python (/usr/bin/python3, packages python3-xlib and python3-pil):

    from driver import XServer, Checks, image

    checks = Checks()
    with XServer(1280, 1024, depth=24) as x:          # a private Xvfb (-displayfd)
        app = x.start(["build/paint-kettle"])          # the program, on that display
        win = app.window("Paint Kettle", timeout=10)   # its mapped window, by title
        win.drag([(150, 150), (400, 150)])             # window coordinates, left button held
        win.click(44, 135); win.key("Escape")          # pointer and keys through XTest
        shot = win.grab()                              # the window's pixels (PIL image, RGB)
        checks.check(not image.every(shot, (90, 32, 789, 531), 0xFFFFFF), "area white")
        x.wait_for(lambda: win.pixel(400, 150) == 0x000080, timeout=5)
        app.wait(timeout=5)                            # the exit status
    checks.finish()                                    # prints "N passed, N failed"

Colours are 0xRRGGBB integers; rectangles are (x0, y0, x1, y1) with both corners inside.
`image` holds the checks on pictures (region colours, comparisons, 4-connected labelling, a
kettle's result predicted); they need no X server, so tests that get their screenshots another
way (a compositor, a browser) use them as they are. `script` holds the frame of a test
script: script.main(name, body) for its command line, work folder, screenshots and closing line,
script.x_server(checks, w, h) for an X server whose absence is a fatal check.
"""

from .checks import Checks, Fatal
from .xserver import App, Window, XServer, end, run
from . import image, script

__all__ = ["App", "Checks", "Fatal", "Window", "XServer", "end", "image", "run", "script"]
