"""Input sent to an X server as fast as it takes it: XTest requests written straight to their
own connection, many thousands in one write, instead of one Python call each.

    from input_burst import Burst
    burst = Burst(x.name)                       # its own connection to the server
    burst.press(1); burst.moves(points); burst.release(1); burst.key("Escape")
    burst.send()                                # returns once the server has done them all

Used by the real-window test and the flood measurement (bench/input_flood.py).
"""

import struct

from Xlib import XK, display

_KEY_PRESS, _KEY_RELEASE, _BUTTON_PRESS, _BUTTON_RELEASE, _MOTION = 2, 3, 4, 5, 6
_FAKE_INPUT = 2  # the XTest request's minor code
_GET_INPUT_FOCUS = 43


class Burst:
    def __init__(self, display_name):
        self.conn = display.Display(display_name)
        self.major = self.conn.query_extension("XTEST").major_opcode
        self.root = self.conn.screen().root.id
        self.conn.flush()
        self.sock = self.conn.display.socket
        self.parts = []
        self.count = 0

    def _fake(self, kind, detail=0, x=0, y=0):
        self.parts.append(struct.pack("<BBHBBHIIIIhhIHBB", self.major, _FAKE_INPUT, 9, kind,
                                      detail, 0, 0, self.root, 0, 0, x, y, 0, 0, 0, 0))
        self.count += 1

    def moves(self, points):
        """Pointer moves to these screen points, in order."""
        pack = struct.Struct("<BBHBBHIIIIhhIHBB").pack
        m, root = self.major, self.root
        self.parts.extend(pack(m, _FAKE_INPUT, 9, _MOTION, 0, 0, 0, root, 0, 0, int(x), int(y),
                               0, 0, 0, 0) for x, y in points)
        self.count += len(points)

    def move(self, x, y):
        self._fake(_MOTION, 0, int(x), int(y))

    def press(self, button=1):
        self._fake(_BUTTON_PRESS, button)

    def release(self, button=1):
        self._fake(_BUTTON_RELEASE, button)

    def key(self, name, press=True, release=True):
        code = self.conn.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            raise ValueError(f"no key for {name!r}")
        if press:
            self._fake(_KEY_PRESS, code)
        if release:
            self._fake(_KEY_RELEASE, code)

    def send(self):
        """Writes everything gathered and waits until the server has carried it all out (a
        round trip after it); returns the number of requests sent."""
        data = b"".join(self.parts)
        self.parts = []
        sent, self.count = self.count, 0
        self.sock.sendall(data + struct.pack("<BBH", _GET_INPUT_FOCUS, 0, 1))
        # The reply is 32 bytes starting with 1; errors (0) may come before it.
        while True:
            unit = b""
            while len(unit) < 32:
                chunk = self.sock.recv(32 - len(unit))
                if not chunk:
                    raise RuntimeError("the X server closed the connection")
                unit += chunk
            if unit[0] == 1:
                return sent

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
