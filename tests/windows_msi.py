#!/usr/bin/python3
"""The Windows Installer package under Wine, as group policy uses it: installed silently (/qn)
into a new Wine prefix of its own, first at a lower version (an MSI made here from the same
files) and then upgraded; the installed program started from Program Files and its stroke and
fill compared pixel for pixel with the Linux build's; then removed silently, leaving no file,
shortcut or registry key of the program's.

    PK_MSI=PATH-TO-paint-kettle-VERSION-x64.msi /usr/bin/python3 tests/windows_msi.py \\
        PATH-TO-PACKED-paint-kettle.exe PATH-TO-LINUX-paint-kettle

The packed program's folder is what the lower-version MSI is made from (cmake/windows-msi.cmake,
with Debian's wixl). Needs Wine, Xvfb, python3-xlib and python3-pil, like windows_window.py.
"""

import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import windows_window as ww  # noqa: E402
from driver import run, script  # noqa: E402

TOP = os.path.join(HERE, "..")
LOWER = "0.9.0"
UNINSTALL = r"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class Prefix:
    """A new Wine prefix: its files seen from here, and its registry as Wine saved it."""

    def __init__(self, path):
        self.path = path
        shutil.rmtree(path, ignore_errors=True)
        os.environ["PK_WINEPREFIX"] = path
        os.environ["PK_WINEPATH"] = ""  # only the DLLs beside a program
        self.program_files = os.path.join(path, "drive_c", "Program Files", "Paint Kettle")
        # The Start menu of all users, where Windows puts a per-machine install's shortcut;
        # Wine puts it into the installing user's own.
        programs = ("Microsoft", "Windows", "Start Menu", "Programs", "Paint Kettle.lnk")
        self.shortcuts = [os.path.join(path, "drive_c", "ProgramData", *programs),
                          os.path.join(path, "drive_c", "users", os.environ.get("USER", "root"),
                                       "AppData", "Roaming", *programs)]

    def shortcut(self):
        """The Start-menu shortcut's path, or None."""
        return next((p for p in self.shortcuts if os.path.isfile(p)), None)

    def wine(self, *argv, timeout=300):
        return run([ww.WINE, *argv], timeout=timeout)

    def settle(self):
        """Waits for the prefix's Wine server to end, which saves the registry to its files."""
        subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=self.path),
                       timeout=120, check=False)

    def registry(self):
        """The keys of the registry's files as {name: text of its values}, after settle()."""
        keys = {}
        for f in ("system.reg", "user.reg", "userdef.reg"):
            try:
                with open(os.path.join(self.path, f), encoding="utf-8", errors="replace") as r:
                    text = r.read()
            except OSError:
                continue
            for m in re.finditer(r"^\[([^\]]*)\][^\n]*\n(.*?)(?=^\[|\Z)", text, re.M | re.S):
                keys[m[1]] = m[2]
        return keys

    def entries(self):
        """Add/Remove Programs' entries for Paint Kettle: {key: {value name: value}}."""
        found = {}
        for key, values in self.registry().items():
            if key.startswith(UNINSTALL) and '"DisplayName"="Paint Kettle"' in values:
                found[key] = dict(re.findall(r'^"([^"]+)"=(?:str\(2\):)?"?(.*?)"?$', values, re.M))
        return found

    def product_icon(self):
        """The icon Add/Remove Programs shows for the installed product (Windows Installer's
        ProductIcon), as a path here, or None."""
        for key, values in self.registry().items():
            if "Installer\\\\Products\\\\" in key and '"ProductName"="Paint Kettle"' in values:
                m = re.search(r'^"ProductIcon"="C:(.*)"$', values, re.M)
                if m:
                    return os.path.join(self.path, "drive_c", *m[1].replace("\\\\", "\\")
                                        .strip("\\").split("\\"))
        return None

    def ours(self):
        """Every key or value of the registry that names the program."""
        return [f"[{k}] {line}" for k, v in self.registry().items()
                for line in ([k] + v.splitlines())
                if re.search(r"paint[ -_]kettle", line, re.I)]


def msiexec(prefix, *argv):
    """msiexec ARGUMENT... /qn in the prefix: its exit status, once the registry is saved."""
    r = prefix.wine("msiexec", *argv, "/qn")
    prefix.settle()
    return r.returncode


def body(checks, exe, prog, work, shots):
    msi = os.environ.get("PK_MSI", "")
    if not os.path.isfile(msi):
        checks.fatal(f"PK_MSI names no MSI file ({msi!r})")
    version = re.search(r"paint-kettle-([0-9.]+)-x64\.msi$", msi)[1]
    lower = os.path.join(work, f"paint-kettle-{LOWER}-x64.msi")
    r = run(["cmake", f"-DSTAGE={os.path.dirname(exe)}", f"-DVERSION={LOWER}", f"-DMSI={lower}",
             "-P", os.path.join(TOP, "cmake", "windows-msi.cmake")], timeout=120)
    if r.returncode != 0:
        checks.fatal(f"no MSI of version {LOWER} could be made", r.stderr.splitlines())
    prefix = Prefix(os.path.abspath("wine-msi"))
    r = prefix.wine("cmd", "/c", "exit", "0")
    prefix.settle()

    # The lower version, silently.
    status = msiexec(prefix, "/i", ww.windows_path(lower))
    entries = prefix.entries()
    installed = sorted(os.listdir(prefix.program_files)) if os.path.isdir(
        prefix.program_files) else []
    checks.check(status == 0 and installed == sorted(os.listdir(os.path.dirname(exe)))
                 and prefix.shortcut(),
                 f"msiexec /i paint-kettle-{LOWER}-x64.msi /qn: status 0, the packed files in "
                 "Program Files\\Paint Kettle, a Start-menu shortcut",
                 [f"status {status}; installed: {installed}; shortcut: {prefix.shortcut()}"])
    checks.check([e.get("DisplayVersion") for e in entries.values()] == [LOWER],
                 f"one entry in Add/Remove Programs, version {LOWER}", [f"entries: {entries}"])

    # The upgrade to this version: the older one goes, without a question.
    status = msiexec(prefix, "/i", ww.windows_path(msi))
    entries = prefix.entries()
    entry = next(iter(entries.values()), {})
    same = os.path.isfile(os.path.join(prefix.program_files, "paint-kettle.exe")) and open(
        os.path.join(prefix.program_files, "paint-kettle.exe"), "rb").read() == open(
        exe, "rb").read()
    checks.check(status == 0 and len(entries) == 1 and entry.get("DisplayVersion") == version
                 and same,
                 f"msiexec /i paint-kettle-{version}-x64.msi /qn upgrades it: one entry, version "
                 f"{version}, the new program in place",
                 [f"status {status}; entries: {entries}; the program is the packed one: {same}"])
    icon = prefix.product_icon()
    checks.check(entry.get("Publisher") == "The Paint Kettle developers"
                 and "MIT licence" in entry.get("Comments", "")
                 and icon and os.path.isfile(icon) and open(icon, "rb").read() == open(
                     os.path.join(TOP, "assets", "paint-kettle.ico"), "rb").read(),
                 "the entry names the publisher and the licence and has the program's icon",
                 [f"entry: {entry}", f"its icon: {icon}"])
    with open(prefix.shortcut() or os.devnull, "rb") as f:
        link = f.read()
    def names(text):
        return any(text.encode(c) in link for c in ("utf-16-le", "latin-1"))
    checks.check(names("paint-kettle.exe") and names("paint_kettle.ico"),
                 "the Start-menu shortcut starts paint-kettle.exe and shows the icon",
                 [f"shortcut: {len(link)} bytes"])

    # The same version again, and a lower one: neither is installed beside it.
    msiexec(prefix, "/i", ww.windows_path(msi))
    status = msiexec(prefix, "/i", ww.windows_path(lower))
    entries = prefix.entries()
    checks.check(status != 0 and [e.get("DisplayVersion") for e in entries.values()] == [version],
                 f"the same version again, then version {LOWER}: still one entry, {version} "
                 "(the lower one refused)",
                 [f"the lower one's status {status}; entries: {entries}"])

    # The installed program, with only what the MSI put beside it.
    with script.x_server(checks, *ww.SCREEN, workdir=os.path.join(work, "x")) as x:
        ref, found = ww.linux_reference(checks, x, prog, shots)
        installed_exe = os.path.join(prefix.program_files, "paint-kettle.exe")
        s = ww.Session(checks, x, [ww.WINE, installed_exe], "installed", shots)
        if s.win is None or not s.first_frame():
            checks.fatal("the installed program showed no first frame")
        green = s.pick(ww.GREEN)
        if green != ref.green or not s.page():
            checks.fatal("the installed program did not take the green colour and the page")
        fx, fy, _ = found
        s.fill(fx, fy, green)
        ww.compare(checks, "the installed program, after a fill", s.kept["fill"], ref.kept["fill"])
        blue = s.pick(ww.BLUE)
        s.stroke(blue or 0)
        ww.compare(checks, "the installed program, after a stroke", s.kept["stroke"],
                   ref.kept["stroke"])
        checks.check(s.escape() == 0, "the installed program ends with status 0 on Escape")
    prefix.settle()

    # Silent removal: nothing of ours is left.
    status = msiexec(prefix, "/x", ww.windows_path(msi))
    left = [p for p in [prefix.program_files] + prefix.shortcuts if os.path.exists(p)]
    for root, dirs, files in os.walk(os.path.join(prefix.path, "drive_c")):
        left += [os.path.join(root, n) for n in dirs + files if re.search(r"paint[ -_]kettle",
                                                                          n, re.I)]
    keys = prefix.ours()
    checks.check(status == 0 and not left and not keys,
                 "msiexec /x /qn: status 0, and no file, shortcut or registry key of ours left",
                 [f"status {status}"] + [f"left: {p}" for p in sorted(set(left))]
                 + [f"left in the registry: {k}" for k in keys[:20]])


if __name__ == "__main__":
    sys.exit(script.main("windows_msi", body,
                         programs=("PATH-TO-PACKED-paint-kettle.exe",
                                   "PATH-TO-LINUX-paint-kettle")))
