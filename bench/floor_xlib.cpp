// floor_xlib: the same window as floor_sdl straight over Xlib and MIT-SHM, with nothing between
// the program and the X server: the floor beneath any toolkit. The same first frame, squares,
// fills and Escape; each batch of changed rectangles is put through shared memory and waited
// for with XSync, as SDL's X11 framebuffer does. A stand-alone measuring program: it includes
// none of the program's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Draws into a client-side image that the X server shares, and shows it by putting rectangles of
// it into the window. The frame is painted before the window is mapped, and the first Expose then
// puts the whole of it. After that each turn of the outer loop handles the queued events, which
// paint into the image and note the changed boxes, and then puts those boxes and waits for the
// server. Because the image holds the full current state, an Expose can be answered from it
// without redrawing.
constexpr int kW = 800, kH = 600;
struct Box {
  int x, y, w, h;
};
constexpr Box kArea{90, 32, 700, 500};
constexpr std::uint32_t kFills[] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFFFF};

XImage* image;

// Writes straight into the image with no bounds check, so the box must lie within kW by kH.
// Pointer squares therefore go through Clip first.
void Fill(Box b, std::uint32_t rgb) {
  for (int y = b.y; y < b.y + b.h; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(image->data + std::size_t(y) * image->bytes_per_line);
    std::fill(row + b.x, row + b.x + b.w, rgb);
  }
}

// Cuts b down to its part inside kArea and tells whether anything is left. With the pointer at
// (100, 40) the square {75, 15, 50, 50} becomes {90, 32, 35, 33}. A box wholly outside gets a zero
// or negative size and must not be filled.
bool Clip(Box& b) {
  const int x0 = std::max(b.x, kArea.x), y0 = std::max(b.y, kArea.y);
  const int x1 = std::min(b.x + b.w, kArea.x + kArea.w),
            y1 = std::min(b.y + b.h, kArea.y + kArea.h);
  b = {x0, y0, x1 - x0, y1 - y0};
  return b.w > 0 && b.h > 0;
}

bool Inside(int x, int y) {
  return x >= kArea.x && y >= kArea.y && x < kArea.x + kArea.w && y < kArea.y + kArea.h;
}

}  // namespace

int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "floor_xlib: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  if (!XShmQueryExtension(d) || DefaultDepth(d, screen) != 24) {
    std::fprintf(stderr, "floor_xlib: needs MIT-SHM and a 24-bit screen\n");
    return 1;
  }
  XShmSegmentInfo shm;
  image = XShmCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, nullptr, &shm, kW, kH);
  // Fill writes one 32-bit word for each pixel, so a 24-bit depth stored in any other pixel size
  // won't do.
  if (!image || image->bits_per_pixel != 32) return 1;
  shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * kH, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  if (!XShmAttach(d, &shm)) return 1;
  // Makes the server handle the attach before the segment is marked for removal. Once marked, the
  // segment goes when its last user detaches, even if the program is killed.
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);

  const int x = (DisplayWidth(d, screen) - kW) / 2, y = (DisplayHeight(d, screen) - kH) / 2;
  XSetWindowAttributes a{};
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | StructureNotifyMask;
  // With no background the server doesn't paint the window itself before the first put.
  a.background_pixmap = None;
  const Window w = XCreateWindow(d, RootWindow(d, screen), x, y, kW, kH, 0, 24, InputOutput,
                                 DefaultVisual(d, screen), CWEventMask | CWBackPixmap, &a);
  XStoreName(d, w, "Bare Xlib window");
  Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &wm_delete, 1);
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = x, hints.y = y;
  hints.min_width = hints.max_width = kW;
  hints.min_height = hints.max_height = kH;
  XSetWMNormalHints(d, w, &hints);
  const GC gc = XCreateGC(d, w, 0, nullptr);

  Fill({0, 0, kW, kH}, 0x000000);
  // The inset of 2 on each side leaves a black border two pixels wide.
  Fill({2, 2, kW - 4, kH - 4}, 0xD5D2D0);
  Fill(kArea, 0xFFFFFF);
  Fill({13, 543, 62, 46}, 0x000080);
  XMapRaised(d, w);

  std::vector<Box> changed;
  const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
  bool held = false, moved = false, quit = false, all = false;
  int fill = 0;
  XEvent e;
  while (!quit) {
    XNextEvent(d, &e);
    // Takes in everything already queued before anything is put, so a burst of motion costs one
    // XSync rather than one for each square.
    for (;;) {
      switch (e.type) {
        case Expose:
          all = true;
          break;
        case KeyPress:
          quit = e.xkey.keycode == escape;
          break;
        case ClientMessage:
          quit = Atom(e.xclient.data.l[0]) == wm_delete;
          break;
        case ButtonPress:
          if (e.xbutton.button == Button1) held = true, moved = false;
          break;
        case MotionNotify:
          if (held) {
            Box b{e.xmotion.x - 25, e.xmotion.y - 25, 50, 50};
            // Set even when the square is clipped away, so a drag outside the area also keeps the
            // release from counting as a click.
            moved = true;
            if (Clip(b)) {
              Fill(b, 0x000000);
              changed.push_back(b);
            }
          }
          break;
        case ButtonRelease:
          if (e.xbutton.button != Button1) break;
          if (held && !moved && Inside(e.xbutton.x, e.xbutton.y)) {
            Fill(kArea, kFills[fill++ % 4]);
            changed.push_back(kArea);
          }
          held = false;
          break;
        default:
          break;
      }
      // Leaving at once on quit keeps a later key or message in the queue from setting quit back
      // to false.
      if (quit || !XPending(d)) break;
      XNextEvent(d, &e);
    }
    if (all) {
      // One put of the whole window replaces the batch, since the image already holds those boxes.
      changed = {{0, 0, kW, kH}};
      all = false;
    }
    if (!changed.empty()) {
      for (const Box& b : changed)
        XShmPutImage(d, w, gc, image, b.x, b.y, b.x, b.y, b.w, b.h, False);
      // The puts ask for no completion event, so this wait is what ensures the server has read the
      // shared pixels before Fill changes them again.
      XSync(d, False);
      changed.clear();
    }
  }
  XShmDetach(d, &shm);
  XCloseDisplay(d);
  shmdt(shm.shmaddr);
  return 0;
}
