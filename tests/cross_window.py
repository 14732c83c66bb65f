#!/usr/bin/python3
"""A cross build's program (arm64, run under qemu-user) in a real window beside the host's
build: both are started on one private X server and driven through the same clicks (the
palette, the ladybird page, a fill with the kettle, a thick pencil stroke), and what each shows
is compared pixel for pixel.

    /usr/bin/python3 tests/cross_window.py PATH-TO-CROSS-PROGRAM PATH-TO-HOST-paint-kettle

PATH-TO-CROSS-PROGRAM is anything that starts the cross-built program (cmake/arm64.sh makes
build-arm64/paint-kettle-qemu). Needs Xvfb, python3-xlib and python3-pil.
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_window as ww  # noqa: E402
from driver import script  # noqa: E402
from driver.image import hexc  # noqa: E402

BUILDS = ("the arm64 build's", "the amd64 build's")


def body(checks, cross, host, work, shots):
    with script.x_server(checks, *ww.SCREEN, workdir=os.path.join(work, "x")) as x:
        ref, found = ww.linux_reference(checks, x, host, shots)
        s = ww.Session(checks, x, [cross], "cross", shots)
        if s.win is None:
            checks.fatal("the cross-built program showed no window within 30 s")
        if not s.first_frame():
            checks.fatal("the cross-built program's first frame is not the starting layout")
        ww.compare(checks, "the first frame", s.kept["start"], ref.kept["start"], BUILDS)
        checks.note(f"the cross-built program's first frame came {s.started * 1000:.0f} ms "
                    "after its start")
        green = s.pick(ww.GREEN)
        checks.check(green == ref.green, f"the palette's green row makes the swatch "
                     f"{hexc(green or 0)}, as on the host", [f"on the host {hexc(ref.green)}"])
        if not s.page():
            checks.fatal("the ladybird thumbnail did not put the page down")
        ww.compare(checks, "the ladybird page", s.kept["page"], ref.kept["page"], BUILDS)
        fx, fy, _ = found
        why = s.fill(fx, fy, green or 0)
        checks.check(not why, f"the kettle at ({fx},{fy}) fills that part of the page", why)
        ww.compare(checks, "after the fill", s.kept["fill"], ref.kept["fill"], BUILDS)
        blue = s.pick(ww.BLUE)
        checks.check(s.stroke(blue or 0), "a thick pencil stroke from (120,500) to (700,500)")
        ww.compare(checks, "after the stroke", s.kept["stroke"], ref.kept["stroke"], BUILDS)
        status = s.escape()
        checks.check(status == 0, "Escape ends the program with status 0", [f"status {status}"])


if __name__ == "__main__":
    sys.exit(script.main("cross_window", body,
                         programs=("PATH-TO-CROSS-PROGRAM", "PATH-TO-HOST-paint-kettle")))
