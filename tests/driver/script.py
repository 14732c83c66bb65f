"""The frame of a test script: its programs from the command line, a work folder, a folder for
the screenshots, the X server and the closing line."""

import os
import shutil
import sys
import tempfile

from .checks import Checks, Fatal
from .xserver import XServer


def main(name, body, programs=("PATH-TO-paint-kettle",), optional=()):
    """The main of a script run as `script PROGRAM... [OPTIONAL...]`, one executable for each
    name in `programs` and up to one for each in `optional`. Calls body(checks, *programs,
    *optional, work, shots), the programs as absolute paths and the optional ones not given as
    None; `work` is a new folder removed at the end; the screenshots go to `shots`, which
    stays: NAME/ in the current directory, emptied first, when that is a build tree (ctest runs
    the tests there), otherwise a new temporary folder. A Fatal ends the body early. Returns
    the exit status: 2 for a wrong command line, else 0 when no check failed."""
    args = sys.argv[1:]
    if (not len(programs) <= len(args) <= len(programs) + len(optional)
            or not all(os.access(p, os.X_OK) for p in args)):
        words = list(programs) + [f"[{o}]" for o in optional]
        print(f"usage: {sys.argv[0]} {' '.join(words)}", file=sys.stderr)
        return 2
    paths = [os.path.abspath(p) for p in args]
    paths += [None] * (len(programs) + len(optional) - len(paths))
    checks = Checks()
    work = tempfile.mkdtemp(prefix=f"pk-{name}.")
    if os.path.exists("CMakeCache.txt") or os.path.exists("CTestTestfile.cmake"):
        shots = os.path.abspath(name)
        shutil.rmtree(shots, ignore_errors=True)
        os.makedirs(shots)
    else:
        shots = tempfile.mkdtemp(prefix=f"pk-{name}-shots.")
    try:
        body(checks, *paths, work, shots)
    except Fatal:
        pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    checks.say(f"screenshots: {shots}")
    return checks.finish()


def x_server(checks, width, height, **options):
    """A started XServer (use it in a with-block); a missing Xvfb or one that does not start is
    a fatal check."""
    if not shutil.which("Xvfb"):
        checks.fatal("Xvfb is missing (Debian package: xvfb)")
    x = XServer(width, height, **options)
    try:
        x.start_server()
    except RuntimeError as e:
        checks.fatal(str(e))
    checks.say(f"X server: Xvfb on {x.name}, {width}x{height}")
    return x
