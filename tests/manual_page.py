#!/usr/bin/python3
"""The manual page describes every option that --help lists, and the version it names is the
program's.

    /usr/bin/python3 tests/manual_page.py PATH-TO-paint-kettle PATH-TO-paint-kettle.1
"""

import re
import subprocess
import sys


def main():
    prog, page = sys.argv[1:3]
    help_text = subprocess.run([prog, "--help"], capture_output=True, text=True,
                               check=True).stdout
    version = subprocess.run([prog, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[1]
    with open(page, encoding="utf-8") as f:
        roff = f.read()
    # In roff a hyphen in an option is written \-.
    text = roff.replace("\\-", "-")
    failed = 0
    options = re.findall(r"^\s+(?:-\w, )?(--[\w-]+)", help_text, re.M)
    for option in options:
        # An entry: a tagged paragraph whose tag line names the option.
        if re.search(r"^\.TP\n\.(?:B|BR|BI)\s.*?(?<![\w-])" + re.escape(option) + r"(?![\w-])",
                     text, re.M):
            print(f"PASS: {option} is described")
        else:
            print(f"FAIL: {option} is in --help but has no entry in the manual page")
            failed += 1
    th = re.search(r'^\.TH \S+ 1 \S+ "Paint Kettle ([^"]+)"', roff, re.M)
    if th and th[1] == version:
        print(f"PASS: the manual page is of version {version}")
    else:
        print(f"FAIL: the manual page names version {th[1] if th else '?'}, the program "
              f"{version}")
        failed += 1
    if not options:
        print("FAIL: no options found in --help")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
