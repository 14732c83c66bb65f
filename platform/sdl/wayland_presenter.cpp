#include "platform/sdl/wayland_presenter.h"

#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/sdl/application.h"

namespace sdl {

namespace {

// The shared memory of the compositor, bound on a queue of our own so that SDL's events are not
// handled out of its turn meanwhile.
struct Globals {
  wl_shm* shm = nullptr;
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
      static_cast<Globals*>(data)->shm =
          static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
};
const wl_registry_listener registryListener = {&Globals::Global, &Globals::GlobalRemove};

wl_shm* BindShm(wl_display* display) {
  wl_event_queue* queue = wl_display_create_queue(display);
  if (!queue) return nullptr;
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  Globals globals;
  wl_registry_add_listener(registry, &registryListener, &globals);
  wl_display_roundtrip_queue(display, queue);
  wl_registry_destroy(registry);
  // Its buffers' releases come on SDL's queue, which SDL reads and handles as it waits.
  if (globals.shm) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(globals.shm), nullptr);
  wl_event_queue_destroy(queue);
  return globals.shm;
}

// SDL 2 makes every Wayland window that is not a Vulkan one an OpenGL one: it loads EGL (and
// with it Mesa, and LLVM for its software renderer, which cannot be unloaded) and gives the
// window an EGL surface. The window is made a Vulkan one instead, with these two functions of the
// program standing in for the Vulkan loader: they report the two surface extensions SDL looks
// for, and nothing else. No Vulkan call is made, and SDL then keeps the plain surface that our
// buffers are attached to.
struct VkExtensionProperties {
  char extensionName[256];
  std::uint32_t specVersion;
};

extern "C" int EnumerateInstanceExtensions(const char*, std::uint32_t* count,
                                           VkExtensionProperties* properties) {
  static const char* const names[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
  if (!properties) {
    *count = 2;
    return 0;
  }
  const std::uint32_t n = std::min<std::uint32_t>(*count, 2);
  for (std::uint32_t i = 0; i < n; ++i) {
    properties[i] = {};
    std::strncpy(properties[i].extensionName, names[i], sizeof properties[i].extensionName - 1);
    properties[i].specVersion = 1;
  }
  *count = n;
  return n < 2 ? 5 : 0;  // VK_INCOMPLETE
}

}  // namespace

// Found by SDL in the program itself (linked with --export-dynamic-symbol).
extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void*,
                                                                              const char* name) {
  if (name && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void*>(&EnumerateInstanceExtensions);
  }
  return nullptr;
}

std::uint32_t WaylandWindowFlags() {
  // The program itself is the "Vulkan loader": dlopen("") is the program.
  static const bool ok = SDL_Vulkan_LoadLibrary("") == 0;
  return ok ? SDL_WINDOW_VULKAN : 0;
}

std::unique_ptr<Presenter> WaylandPresenter::Make(SDL_Window* window, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
    why = "not a Wayland window";
    return nullptr;
  }
  wl_display* display = info.info.wl.display;
  wl_surface* surface = info.info.wl.surface;
  wl_shm* shm = BindShm(display);
  if (!shm) {
    why = "no wl_shm from the compositor";
    return nullptr;
  }
  std::unique_ptr<WaylandPresenter> p(new WaylandPresenter(window, display, surface, shm));
  int w = 0, h = 0;
  p->OutputSize(w, h);
  if (!p->MakeBuffers(w, h)) {
    why = "no shared memory for " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    return nullptr;
  }
  const Uint32 type = SDL_RegisterEvents(1);
  p->wakeEvent_ = type == Uint32(-1) ? Uint32(SDL_USEREVENT) : type;
  // A window that SDL made an OpenGL one after all (see WaylandWindowFlags) needs none of it
  // here: EGL and Mesa are unloaded at once (LLVM stays).
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) SDL_GL_UnloadLibrary();
  return p;
}

WaylandPresenter::~WaylandPresenter() {
  if (frame_) wl_callback_destroy(frame_);
  FreeBuffers();
  wl_shm_destroy(shm_);
  wl_display_flush(display_);
}

int WaylandPresenter::WaitForDisplay(int timeout) {
  // Events read from the connection and not yet handled (a round trip of our own, on a queue of
  // our own, reads SDL's as well): SDL_PumpEvents handles them without a wait.
  if (wl_display_prepare_read(display_) != 0) return 1;
  wl_display_flush(display_);
  // A signal that asks for the quit wakes the wait too: SDL sends the quit as it pumps.
  pollfd p[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {sdl::SignalWakeHandle(), POLLIN, 0}};
  const int n = poll(p, p[1].fd >= 0 ? 2 : 1, timeout);
  if (n > 0 && (p[1].revents & POLLIN)) {
    char bytes[64];
    while (read(p[1].fd, bytes, sizeof bytes) > 0) {
    }
  }
  if (n > 0 && !(p[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))) {
    wl_display_cancel_read(display_);
    return 0;
  }
  if (n <= 0 || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
    wl_display_cancel_read(display_);
    if (n == 0 || (n < 0 && errno == EINTR)) return 0;
    return -1;
  }
  // Read here, as it is known to be there: SDL then handles it without looking again.
  return wl_display_read_events(display_) == 0 ? 1 : -1;
}

void WaylandPresenter::OutputSize(int& width, int& height) {
  SDL_GetWindowSize(window_, &width, &height);
}

bool WaylandPresenter::MakeBuffers(int width, int height) {
  FreeBuffers();
  if (width <= 0 || height <= 0) return false;
  // The pool's size and the buffers' offsets are 32-bit signed numbers on the wire.
  if (std::size_t(width) * 4 * std::size_t(height) > std::size_t(INT32_MAX) / 2) return false;
  const int stride = width * 4;
  const std::size_t one = std::size_t(stride) * height;
  const int fd = memfd_create("paint-kettle-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, off_t(2 * one)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, int(2 * one));
  close(fd);
  static const wl_buffer_listener listener = {&WaylandPresenter::Released};
  for (int i = 0; i < 2; ++i) {
    Buffer& b = buffers_[i];
    b.buffer = wl_shm_pool_create_buffer(pool, int(i * one), width, height, stride,
                                         WL_SHM_FORMAT_XRGB8888);
    b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory) + i * one);
    b.busy = false;
    wl_buffer_add_listener(b.buffer, &listener, this);
  }
  wl_shm_pool_destroy(pool);  // the buffers keep the memory
  memory_ = memory;
  size_ = 2 * one;
  width_ = width;
  height_ = height;
  damage_.Reset({0, 0, width, height});
  return true;
}

void WaylandPresenter::FreeBuffers() {
  for (Buffer& b : buffers_) {
    if (b.buffer) wl_buffer_destroy(b.buffer);
    b = {};
  }
  if (memory_) munmap(memory_, size_);
  memory_ = nullptr;
  size_ = 0;
  width_ = height_ = 0;
}

void WaylandPresenter::Released(void* self, wl_buffer* buffer) {
  auto* p = static_cast<WaylandPresenter*>(self);
  for (Buffer& b : p->buffers_) {
    if (b.buffer == buffer) b.busy = false;
  }
  p->Wake();
}

void WaylandPresenter::FrameDone(void* self, wl_callback* callback, std::uint32_t) {
  auto* p = static_cast<WaylandPresenter*>(self);
  wl_callback_destroy(callback);
  if (p->frame_ == callback) p->frame_ = nullptr;
  p->Wake();
}

bool WaylandPresenter::Hold() {
  // Until the compositor asks for the next frame, or lets go of a buffer to draw it into, what
  // changes is composed only once, when it can be shown.
  held_ = frame_ || (buffers_[0].busy && buffers_[1].busy);
  return held_;
}

void WaylandPresenter::Wake() {
  if (woken_ || !(damage_.Pending() || held_)) return;
  woken_ = true;
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

bool WaylandPresenter::Present(const Picture& p, const std::vector<TRect>& parts, bool all) {
  woken_ = false;
  held_ = false;
  int w = 0, h = 0;
  OutputSize(w, h);
  if (w != width_ || h != height_) {
    // A new size (full screen, a change of the desktop's): new buffers, everything drawn anew.
    if (frame_) {
      wl_callback_destroy(frame_);
      frame_ = nullptr;
    }
    if (!MakeBuffers(w, h)) return SDL_SetError("no shared memory for the window"), false;
  } else if (all) {
    damage_.ChangedAll();
  } else {
    for (const TRect& r : parts) damage_.Changed(r);
  }
  // One commit for each frame the compositor shows: what comes meanwhile waits for it.
  if (frame_ || !damage_.Pending()) return true;
  Buffer* b = !buffers_[0].busy ? &buffers_[0] : !buffers_[1].busy ? &buffers_[1] : nullptr;
  if (!b) return true;  // both held: the first released is drawn into
  const std::size_t index = std::size_t(b - buffers_);
  const raster::Surface s{b->pixels, width_, height_, width_};
  const TRect area = p.view.Area;
  // The buffer's pixels are 0x00RRGGBB.
  const TColor around =
      RGB(GetBValue(p.background), GetGValue(p.background), GetRValue(p.background)) | 0xFF000000u;
  for (const TRect& r : damage_.Draw(index)) {
    // The window around the frame (in full screen) in the background colour.
    const TRect bands[] = {{r.Left, r.Top, r.Right, std::min(r.Bottom, area.Top)},
                           {r.Left, std::max(r.Top, area.Bottom), r.Right, r.Bottom},
                           {r.Left, r.Top, std::min(r.Right, area.Left), r.Bottom},
                           {std::max(r.Left, area.Right), r.Top, r.Right, r.Bottom}};
    for (const TRect& band : bands) {
      if (!band.IsEmpty()) raster::FillRect(s, s.Bounds(), band, around);
    }
    CopyBand(p, r, FormatXRGB8888(), b->pixels, width_ * 4);
    CopyView(p.frame, p.view, p.scaler, r, FormatXRGB8888(), b->pixels, width_ * 4);
  }
  const bool byBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
  wl_surface_attach(surface_, b->buffer, 0, 0);
  for (const TRect& r : damage_.Shown()) {
    if (byBuffer) {
      wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
    } else {
      wl_surface_damage(surface_, r.Left, r.Top, r.Width(), r.Height());
    }
  }
  static const wl_callback_listener listener = {&WaylandPresenter::FrameDone};
  frame_ = wl_surface_frame(surface_);
  wl_callback_add_listener(frame_, &listener, this);
  wl_surface_commit(surface_);
  b->busy = true;
  wl_display_flush(display_);
  return true;
}

}  // namespace sdl
