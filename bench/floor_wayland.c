/* floor_wayland: the least a Wayland client can do for what the program does, to measure it
 * against. A bare xdg-shell window of 800 x 600 in one wl_shm buffer: it shows a first frame like
 * the program's (grey, a black border, a white 700 x 500 area, a navy swatch); while the left
 * button is held each move paints a black 50 x 50 square around the pointer; a click in the area
 * without a move fills the area with the next of four colours; Escape quits. The changed
 * rectangles go to the compositor as damage, and commits wait for its frame callbacks. A
 * stand-alone measuring program in C over libwayland-client: it includes none of the program's
 * headers. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* Event handlers draw straight into one shared-memory pixel array, note the changed rectangles in
   a list, and then ask for a commit. That commit goes through at once, or is held back until the
   compositor answers the previous frame, so quick pointer moves gather into one update. All
   handlers share the static struct, whose zeroed start means nothing bound, damaged or configured.
   The main function binds the globals, builds the buffer and surface, and then dispatches events
   until a handler sets the quit flag or the connection fails. Nothing reaches the screen before
   the first configure event. */
enum { W = 800, H = 600, AX = 90, AY = 32, AW = 700, AH = 500, MAX_DAMAGE = 64 };
static const uint32_t fills[] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFFFF};

struct rect {
  int x, y, w, h;
};

static struct {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm;
  struct wl_seat* seat;
  struct wl_surface* surface;
  struct wl_buffer* buffer;
  /* The frame callback still awaited, or NULL when a commit may go out at once. */
  struct wl_callback* frame;
  uint32_t* pixels;
  struct rect damage[MAX_DAMAGE];
  /* damaged counts the rectangles in use in damage; fill counts the fills made so far and picks
     the next colour. */
  int damaged, configured, quit, held, moved, fill;
  /* The last pointer position in surface coordinates, kept because button events carry none. */
  double px, py;
} s;

/* Writes without clipping, so the rectangle must lie within the 800 x 600 buffer. It records no
   damage either: the caller must do that for the change to be shown. */
static void fill_rect(struct rect r, uint32_t c) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) s.pixels[y * W + x] = c;
  }
}

/* When all 64 places are taken, the next rectangle collapses the list into one covering the whole
   window. That covers the old entries and the new one too, so no change is lost, at the cost of a
   larger update. */
static void damage(struct rect r) {
  if (s.damaged == MAX_DAMAGE) {
    s.damage[0] = (struct rect){0, 0, W, H};
    s.damaged = 1;
    return;
  }
  s.damage[s.damaged++] = r;
}

static void frame_done(void* data, struct wl_callback* cb, uint32_t time);
static const struct wl_callback_listener frame_listener = {frame_done};

/* Sends the gathered damage unless a frame is still pending, nothing has changed or the window is
   not yet configured. When it holds back, the damage stays in the list for a later call, so
   callers can call it after every change. */
static void commit(void) {
  if (s.frame || !s.damaged || !s.configured) return;
  wl_surface_attach(s.surface, s.buffer, 0, 0);
  for (int i = 0; i < s.damaged; ++i) {
    wl_surface_damage_buffer(s.surface, s.damage[i].x, s.damage[i].y, s.damage[i].w, s.damage[i].h);
  }
  s.damaged = 0;
  /* The callback request belongs to the surface state that the next commit applies, so it has to
     come before that commit. */
  s.frame = wl_surface_frame(s.surface);
  wl_callback_add_listener(s.frame, &frame_listener, NULL);
  wl_surface_commit(s.surface);
}

/* Sends whatever gathered while the frame was pending. With no damage waiting, commit does nothing
   and the callbacks stop until the next change starts them again. */
static void frame_done(void* data, struct wl_callback* cb, uint32_t time) {
  (void)data, (void)time;
  wl_callback_destroy(cb);
  /* Must be cleared before commit, which would otherwise take the frame as still pending and
     return. */
  s.frame = NULL;
  commit();
}

static void pointer_enter(void* d, struct wl_pointer* p, uint32_t serial, struct wl_surface* sf,
                          wl_fixed_t x, wl_fixed_t y) {
  (void)d, (void)p, (void)serial, (void)sf;
  s.px = wl_fixed_to_double(x), s.py = wl_fixed_to_double(y);
}
static void pointer_leave(void* d, struct wl_pointer* p, uint32_t serial, struct wl_surface* sf) {
  (void)d, (void)p, (void)serial, (void)sf;
}
static void pointer_motion(void* d, struct wl_pointer* p, uint32_t time, wl_fixed_t x,
                           wl_fixed_t y) {
  (void)d, (void)p, (void)time;
  s.px = wl_fixed_to_double(x), s.py = wl_fixed_to_double(y);
  if (!s.held) return;
  /* Set before the clipping, so a drag wholly outside the area still counts as a move and its
     release does not fill. */
  s.moved = 1;
  /* The square is cut to the area: with the pointer at (100, 40) it spans 75..125 by 15..65, which
     becomes x 90..125 and y 32..65, a rectangle of 35 x 33. If nothing is left, the handler
     returns before drawing. */
  int x0 = (int)s.px - 25, y0 = (int)s.py - 25, x1 = x0 + 50, y1 = y0 + 50;
  if (x0 < AX) x0 = AX;
  if (y0 < AY) y0 = AY;
  if (x1 > AX + AW) x1 = AX + AW;
  if (y1 > AY + AH) y1 = AY + AH;
  if (x1 <= x0 || y1 <= y0) return;
  struct rect r = {x0, y0, x1 - x0, y1 - y0};
  fill_rect(r, 0x000000);
  damage(r);
  commit();
}
static void pointer_button(void* d, struct wl_pointer* p, uint32_t serial, uint32_t time,
                           uint32_t button, uint32_t state) {
  (void)d, (void)p, (void)serial, (void)time;
  if (button != 0x110) return; /* BTN_LEFT */
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
    s.held = 1, s.moved = 0;
    return;
  }
  /* The fill happens on release, since only then is it known that no move came in between. The
     position tested is the one from the last enter or motion event. */
  if (s.held && !s.moved && s.px >= AX && s.px < AX + AW && s.py >= AY && s.py < AY + AH) {
    struct rect a = {AX, AY, AW, AH};
    /* The counter runs on and the remainder wraps it, so the fifth fill uses the first colour
       again. */
    fill_rect(a, fills[s.fill++ % 4]);
    damage(a);
    commit();
  }
  s.held = 0;
}
static void pointer_axis(void* d, struct wl_pointer* p, uint32_t t, uint32_t a, wl_fixed_t v) {
  (void)d, (void)p, (void)t, (void)a, (void)v;
}
/* The seat is bound at version 1: the later events never come. */
static const struct wl_pointer_listener pointer_listener = {.enter = pointer_enter,
                                                            .leave = pointer_leave,
                                                            .motion = pointer_motion,
                                                            .button = pointer_button,
                                                            .axis = pointer_axis};

static void keymap(void* d, struct wl_keyboard* k, uint32_t format, int32_t fd, uint32_t size) {
  (void)d, (void)k, (void)format, (void)size;
  /* The descriptor belongs to the client once received, so it is closed even though the keymap
     goes unused. */
  close(fd);
}
static void key_enter(void* d, struct wl_keyboard* k, uint32_t serial, struct wl_surface* sf,
                      struct wl_array* keys) {
  (void)d, (void)k, (void)serial, (void)sf, (void)keys;
}
static void key_leave(void* d, struct wl_keyboard* k, uint32_t serial, struct wl_surface* sf) {
  (void)d, (void)k, (void)serial, (void)sf;
}
static void key(void* d, struct wl_keyboard* k, uint32_t serial, uint32_t time, uint32_t code,
                uint32_t state) {
  (void)d, (void)k, (void)serial, (void)time;
  if (code == 1 && state == WL_KEYBOARD_KEY_STATE_PRESSED) s.quit = 1; /* KEY_ESC */
}
static void modifiers(void* d, struct wl_keyboard* k, uint32_t serial, uint32_t a, uint32_t b,
                      uint32_t c, uint32_t g) {
  (void)d, (void)k, (void)serial, (void)a, (void)b, (void)c, (void)g;
}
static const struct wl_keyboard_listener keyboard_listener = {
    .keymap = keymap, .enter = key_enter, .leave = key_leave, .key = key, .modifiers = modifiers};

/* Capabilities can be announced more than once; the static flags keep a repeat from creating a
   second pointer or keyboard, which would deliver each event twice. */
static void seat_caps(void* d, struct wl_seat* seat, uint32_t caps) {
  (void)d;
  static int have_pointer, have_keyboard;
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !have_pointer) {
    have_pointer = 1;
    wl_pointer_add_listener(wl_seat_get_pointer(seat), &pointer_listener, NULL);
  }
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !have_keyboard) {
    have_keyboard = 1;
    wl_keyboard_add_listener(wl_seat_get_keyboard(seat), &keyboard_listener, NULL);
  }
}
static void seat_name(void* d, struct wl_seat* seat, const char* name) {
  (void)d, (void)seat, (void)name;
}
static const struct wl_seat_listener seat_listener = {seat_caps, seat_name};

static void ping(void* d, struct xdg_wm_base* wm, uint32_t serial) {
  (void)d;
  /* The serial must be echoed back, or the compositor may treat the window as unresponsive. */
  xdg_wm_base_pong(wm, serial);
}
static const struct xdg_wm_base_listener wm_listener = {ping};

/* Each configure is acknowledged, but only the first damages the whole window. That commit
   attaches the buffer for the first time, which xdg-shell forbids before a configure has been
   acknowledged. */
static void surface_configure(void* d, struct xdg_surface* xs, uint32_t serial) {
  (void)d;
  xdg_surface_ack_configure(xs, serial);
  if (!s.configured) {
    s.configured = 1;
    damage((struct rect){0, 0, W, H});
    commit();
  }
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void* d, struct xdg_toplevel* t, int32_t w, int32_t h,
                               struct wl_array* states) {
  (void)d, (void)t, (void)w, (void)h, (void)states;
}
static void toplevel_close(void* d, struct xdg_toplevel* t) {
  (void)d, (void)t;
  s.quit = 1;
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void global(void* d, struct wl_registry* r, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)d, (void)version;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    /* Version 4 is needed for wl_surface_damage_buffer, which commit uses. */
    s.compositor = wl_registry_bind(r, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    s.shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    s.wm = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(s.wm, &wm_listener, NULL);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && !s.seat) {
    s.seat = wl_registry_bind(r, name, &wl_seat_interface, 1);
    wl_seat_add_listener(s.seat, &seat_listener, NULL);
  }
}
static void global_remove(void* d, struct wl_registry* r, uint32_t name) {
  (void)d, (void)r, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "floor_wayland: no Wayland display\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
  /* Waits until the registry's announcements have been handled, so the globals are bound before
     the check below. */
  wl_display_roundtrip(display);
  if (!s.compositor || !s.shm || !s.wm) {
    fprintf(stderr, "floor_wayland: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  const int size = W * H * 4;
  const int fd = memfd_create("floor", MFD_CLOEXEC);
  /* A new memfd is empty; it must be given its 800 * 600 * 4 = 1920000 bytes before the mapping is
     written to. */
  if (fd < 0 || ftruncate(fd, size) != 0) return 1;
  s.pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (s.pixels == MAP_FAILED) return 1;
  struct wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, size);
  s.buffer = wl_shm_pool_create_buffer(pool, 0, W, H, W * 4, WL_SHM_FORMAT_XRGB8888);
  /* The buffer keeps the pool's memory alive, and the mapping outlasts the descriptor, so both can
     go now. */
  wl_shm_pool_destroy(pool);
  close(fd);
  /* Drawn from the back forwards: the grey is inset by 2 pixels, which leaves the black showing as
     a border. No damage is noted, as the first configure covers the whole window. */
  fill_rect((struct rect){0, 0, W, H}, 0x000000);
  fill_rect((struct rect){2, 2, W - 4, H - 4}, 0xD5D2D0);
  fill_rect((struct rect){AX, AY, AW, AH}, 0xFFFFFF);
  fill_rect((struct rect){13, 543, 62, 46}, 0x000080);

  s.surface = wl_compositor_create_surface(s.compositor);
  struct xdg_surface* xs = xdg_wm_base_get_xdg_surface(s.wm, s.surface);
  xdg_surface_add_listener(xs, &surface_listener, NULL);
  struct xdg_toplevel* top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &toplevel_listener, NULL);
  xdg_toplevel_set_title(top, "Bare Wayland window");
  /* This commit has no buffer on purpose: it prompts the compositor to send the first configure,
     which then brings up the picture. */
  wl_surface_commit(s.surface);
  while (!s.quit && wl_display_dispatch(display) != -1) {
  }
  /* The roles go before what they are built on: toplevel, then xdg_surface, then wl_surface, as
     xdg-shell requires. */
  xdg_toplevel_destroy(top);
  xdg_surface_destroy(xs);
  wl_surface_destroy(s.surface);
  wl_buffer_destroy(s.buffer);
  wl_display_disconnect(display);
  return 0;
}
