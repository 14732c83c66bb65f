"""Counting and printing checks: PASS/FAIL lines, details indented, 'N passed, N failed'."""

import sys


class Fatal(Exception):
    """A step the remaining ones cannot do without failed; raise it through Checks.fatal."""


class Checks:
    def __init__(self, out=sys.stdout):
        self.passed = 0
        self.failed = 0
        self.out = out

    def say(self, line):
        print(line, file=self.out, flush=True)

    def ok(self, what):
        self.passed += 1
        self.say("PASS: " + what)

    def fail(self, what, details=()):
        self.failed += 1
        self.say("FAIL: " + what)
        for line in details:
            self.say("      " + str(line))

    def check(self, good, what, details=()):
        """PASS when `good` is true, otherwise FAIL with the lines in `details`."""
        if good:
            self.ok(what)
        else:
            self.fail(what, details)
        return bool(good)

    def fatal(self, what, details=()):
        self.fail(what, details)
        self.say("(the remaining steps need this one and are not run)")
        raise Fatal(what)

    def note(self, line):
        self.say("note: " + line)

    def finish(self):
        """Prints the closing line and returns the exit status: 0 when nothing failed."""
        self.say(f"{self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 else 1
