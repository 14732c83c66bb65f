// What the back end asks of Xlib itself, beside SDL: to hear of a lost connection and of X errors
// in its own way; to take from the X events what SDL's handling of them would make cost without
// end under a flood, and leave out what it never uses; and to measure the screen when it changes.
#include "platform/sdl/application.h"

#if defined(PK_HAVE_XLIB)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <unistd.h>

// Xlibint.h's own min and max would stand for the standard library's.
#undef min
#undef max

#include <deque>
#include <utility>

namespace {

// The X connection broke. Xlib's own handler prints several lines and calls exit(), whose
// clean-up would talk to the dead connection again (and so abort or spin); this one says it in
// one line and leaves at once.
void (*beforeLeaving)() = nullptr;

int DisplayLost(Display*) {
  static const char message[] = "paint-kettle: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
  // Whatever must not be lost with the display (a drawing to keep) is looked after first.
  if (beforeLeaving) beforeLeaving();
  _exit(1);
}

XErrorHandler xlibHandler = nullptr;
bool windowGone = false;

// X errors go to Xlib's own handler (a message and exit), until the window is gone.
int OnError(Display* d, XErrorEvent* e) {
  if (windowGone || !xlibHandler) return 0;
  return xlibHandler(d, e);
}

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent xlibKeyPress = nullptr, xlibKeyRelease = nullptr, xlibEnter = nullptr,
            xlibLeave = nullptr;
unsigned altMask = Mod1Mask;
int randrEvents = -1;  // the first event number of RandR, or -1 without it

// Whether each key is held, and when it was last released, as the server's events say in the
// order it sent them; and for each key press read but not yet handled, in that order, its time
// and whether it repeats the key held down.
struct Key {
  bool held = false;
  bool released = false;
  Time releasedAt = 0;
  std::deque<std::pair<Time, bool>> presses;
};
Key keys[256];

// A press repeats the key when no release came since the one before (the server repeats a
// held key so where it can tell), or when it follows its release at once (a held key repeated
// as a release and a press at the same time): what SDL would find by looking ahead for it.
Bool KeyPressRead(Display* d, XEvent* out, xEvent* wire) {
  if (!xlibKeyPress(d, out, wire)) return False;
  Key& k = keys[out->xkey.keycode & 0xFF];
  const Time t = out->xkey.time;
  const bool repeat = k.held || (k.released && t - k.releasedAt < 2);
  k.held = true;
  k.presses.emplace_back(t, repeat);
  return True;
}

// Releases are noted and not queued: SDL looks through the whole queue of X events at every key
// release, for a press that would make it a repeat.
Bool KeyReleaseRead(Display* d, XEvent* out, xEvent* wire) {
  if (!xlibKeyRelease(d, out, wire)) return False;
  Key& k = keys[out->xkey.keycode & 0xFF];
  k.held = false;
  k.released = true;
  k.releasedAt = out->xkey.time;
  return False;
}

// The pointer entering or leaving the window with a button held (a stroke that goes past the
// window's edge, which the window has captured): not queued. SDL answers each with several round
// trips to the server (its grabs given up, the keys asked for again) and loses the move that
// comes back in; the window stays the pointer's for SDL all the same while it is captured.
Bool CrossingRead(Display* d, XEvent* out, xEvent* wire) {
  const WireToEvent xlib = (wire->u.u.type & 0x7F) == EnterNotify ? xlibEnter : xlibLeave;
  if (!xlib(d, out, wire)) return False;
  constexpr unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
  return (out->xcrossing.state & buttons) == 0;
}

// The keys held, sent after every entry and focus: not queued. SDL would ask the server for them
// again (four round trips) only to count the keys for itself, which the program does not use.
Bool KeymapRead(Display*, XEvent*, xEvent*) {
  return False;
}

// The modifier bits that hold an Alt key (Mod1 on nearly every keyboard).
unsigned AltMask(Display* d) {
  XModifierKeymap* map = XGetModifierMapping(d);
  if (!map) return Mod1Mask;
  unsigned mask = 0;
  for (int m = Mod1MapIndex; m <= Mod5MapIndex; ++m) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      const KeyCode code = map->modifiermap[m * map->max_keypermod + i];
      if (!code) continue;
      const KeySym sym = XkbKeycodeToKeysym(d, code, 0, 0);
      if (sym == XK_Alt_L || sym == XK_Alt_R) mask |= 1u << m;
    }
  }
  XFreeModifiermap(map);
  return mask ? mask : Mod1Mask;
}

Display* DisplayOf(SDL_Window* window, ::Window* xwindow = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (xwindow) *xwindow = info.info.x11.window;
  return info.info.x11.display;
}

}  // namespace

bool sdl::TakeX11Input(SDL_Window* window) {
  Display* d = DisplayOf(window);
  if (!d) return false;
  if (xlibKeyRelease) return true;
  altMask = AltMask(d);
  xlibKeyPress = XESetWireToEvent(d, KeyPress, KeyPressRead);
  xlibKeyRelease = XESetWireToEvent(d, KeyRelease, KeyReleaseRead);
  xlibEnter = XESetWireToEvent(d, EnterNotify, CrossingRead);
  xlibLeave = XESetWireToEvent(d, LeaveNotify, CrossingRead);
  XESetWireToEvent(d, KeymapNotify, KeymapRead);
  // Changes of the screen's size and of what its outputs show.
  int errorBase = 0;
  if (XRRQueryExtension(d, &randrEvents, &errorBase)) {
    // The server keeps a client's first choice for a window until it is cleared, and SDL chose
    // the outputs' changes alone.
    XRRSelectInput(d, DefaultRootWindow(d), 0);
    XRRSelectInput(d, DefaultRootWindow(d),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randrEvents = -1;
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool sdl::X11EventInput(const SDL_SysWMmsg& msg, TShiftState& shift, bool& repeat) {
  if (msg.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = msg.msg.x11.event;
  unsigned state = 0;
  repeat = false;
  switch (e.type) {
    case KeyPress: {
      state = e.xkey.state;
      auto& presses = keys[e.xkey.keycode & 0xFF].presses;
      while (!presses.empty() && presses.front().first < e.xkey.time) presses.pop_front();
      if (!presses.empty() && presses.front().first == e.xkey.time) {
        repeat = presses.front().second;
        presses.pop_front();
      }
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      state = e.xbutton.state;
      break;
    case MotionNotify:
      state = e.xmotion.state;
      break;
    case EnterNotify:
    case LeaveNotify:
      state = e.xcrossing.state;
      break;
    default:
      return false;
  }
  shift = 0;
  if (state & ShiftMask) shift |= ssShift;
  if (state & ControlMask) shift |= ssCtrl;
  if (state & altMask) shift |= ssAlt;
  return true;
}

bool sdl::X11ScreenChanged(const SDL_SysWMmsg& msg) {
  if (msg.subsystem != SDL_SYSWM_X11 || randrEvents < 0) return false;
  const int type = msg.msg.x11.event.type;
  return type == randrEvents + RRScreenChangeNotify || type == randrEvents + RRNotify;
}

bool sdl::X11Display(SDL_Window* window, TDisplay& display) {
  Display* d = DisplayOf(window);
  if (!d) return false;
  const ::Window root = DefaultRootWindow(d);
  // The first display as SDL counts them when it starts: the primary output's, else the first
  // output's that shows part of the screen; its place and size are its CRTC's.
  XRRScreenResources* res = randrEvents >= 0 ? XRRGetScreenResourcesCurrent(d, root) : nullptr;
  bool found = false;
  if (res) {
    const RROutput primary = XRRGetOutputPrimary(d, root);
    for (int pass = 0; pass < 2 && !found; ++pass) {
      for (int i = 0; i < res->noutput && !found; ++i) {
        if ((pass == 0) != (res->outputs[i] == primary)) continue;
        XRROutputInfo* out = XRRGetOutputInfo(d, res, res->outputs[i]);
        if (out && out->crtc && out->connection != RR_Disconnected) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, out->crtc)) {
            if (crtc->width > 0 && crtc->height > 0) {
              display.Bounds = Bounds(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
              found = true;
            }
            XRRFreeCrtcInfo(crtc);
          }
        }
        if (out) XRRFreeOutputInfo(out);
      }
    }
    XRRFreeScreenResources(res);
  }
  if (!found) {
    // Without RandR: the whole screen.
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, root, &a) || a.width <= 0 || a.height <= 0) return false;
    display.Bounds = Bounds(0, 0, a.width, a.height);
  }
  // Where windows may go: the desktop's work area on it, as the window manager sets it.
  display.Usable = display.Bounds;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &left, &data) == Success &&
      data && format == 32 && count >= 4) {
    const long* p = reinterpret_cast<const long*>(data);
    display.Usable = Intersect(display.Bounds, Bounds(int(p[0]), int(p[1]), int(p[2]), int(p[3])));
  }
  if (data) XFree(data);
  return true;
}

void sdl::CoverX11Screen(SDL_Window* window, const TRect& r) {
  ::Window xwindow = 0;
  Display* d = DisplayOf(window, &xwindow);
  if (!d) return;
  XMoveResizeWindow(d, xwindow, r.Left, r.Top, unsigned(r.Width()), unsigned(r.Height()));
  XFlush(d);
}

void sdl::OnLostX11Display(void (*before)()) {
  beforeLeaving = before;
  XSetIOErrorHandler(DisplayLost);
}

void sdl::HandleX11Errors() {
  xlibHandler = XSetErrorHandler(OnError);
}

void sdl::OnX11WindowGone() {
  windowGone = true;
}

#else

void sdl::OnLostX11Display(void (*)()) {}
void sdl::HandleX11Errors() {}
void sdl::OnX11WindowGone() {}
bool sdl::TakeX11Input(SDL_Window*) {
  return false;
}
bool sdl::X11EventInput(const SDL_SysWMmsg&, TShiftState&, bool&) {
  return false;
}
bool sdl::X11ScreenChanged(const SDL_SysWMmsg&) {
  return false;
}
bool sdl::X11Display(SDL_Window*, TDisplay&) {
  return false;
}
void sdl::CoverX11Screen(SDL_Window*, const TRect&) {}

#endif
