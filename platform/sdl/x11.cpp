// What the back end asks of Xlib itself, beside SDL: to hear of a lost connection and of X errors
// in its own way, and to leave out the key releases it never uses.
#include "platform/sdl/application.h"

#if defined(PK_HAVE_XLIB)
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/keysym.h>
#include <unistd.h>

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
WireToEvent xlibKeyRelease = nullptr;
// The keys whose releases are read: the modifiers, and the keys of the keyboard's pointer, which
// SDL would otherwise take as held and every further press of as a repeat.
bool keptKeys[256] = {};

Bool KeyReleaseRead(Display* d, XEvent* out, xEvent* wire) {
  if (!xlibKeyRelease(d, out, wire)) return False;
  return keptKeys[out->xkey.keycode & 0xFF];  // False: not queued
}

}  // namespace

void sdl::DropX11KeyReleases(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (xlibKeyRelease || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  Display* d = info.info.x11.display;
  XModifierKeymap* map = XGetModifierMapping(d);
  if (!map) return;
  for (int i = 0; i < 8 * map->max_keypermod; ++i) {
    keptKeys[map->modifiermap[i]] = map->modifiermap[i] != 0;
  }
  XFreeModifiermap(map);
  for (KeySym k : {XK_Left, XK_Right, XK_Up, XK_Down, XK_space, XK_Return, XK_KP_Enter}) {
    if (const KeyCode code = XKeysymToKeycode(d, k)) keptKeys[code] = true;
  }
  xlibKeyRelease = XESetWireToEvent(d, KeyRelease, KeyReleaseRead);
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
void sdl::DropX11KeyReleases(SDL_Window*) {}

#endif
