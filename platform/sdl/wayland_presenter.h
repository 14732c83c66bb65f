// Shows a window's frame on a Wayland compositor through the program's own shared-memory buffers
// (wl_shm) attached to SDL's surface for the window: no OpenGL. Two buffers take turns; each
// present draws into the free one only what it lacks, sends the changed rectangles as damage,
// and commits when the compositor asks for the next frame (its frame callback), so that a quick
// stroke costs one copy per frame shown and an idle window nothing.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/damage.h"
#include "platform/sdl/presenter.h"

struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_shm;
struct wl_surface;

namespace sdl {

class WaylandPresenter final : public Presenter {
 public:
  // Null, with the reason in `why`, where the window is not on Wayland or the compositor has no
  // shared memory for it.
  static std::unique_ptr<Presenter> Make(SDL_Window* window, std::string& why);
  ~WaylandPresenter() override;
  WaylandPresenter(const WaylandPresenter&) = delete;
  WaylandPresenter& operator=(const WaylandPresenter&) = delete;

  void OutputSize(int& width, int& height) override;
  void Resize(int, int) override {}
  bool Present(const Picture& picture, const std::vector<TRect>& parts, bool all) override;
  bool Waiting() const override { return damage_.Pending() || held_; }
  bool Hold() override;
  int WaitForDisplay(int timeout) override;
  bool WaitsOnDisplay() const override { return true; }
  std::string Name() const override { return "wayland shm"; }
  bool ShowsBand() const override { return true; }

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;  // the compositor holds it
  };

  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface, wl_shm* shm)
      : window_(window), display_(display), surface_(surface), shm_(shm) {}
  // Buffers of the window's size; false when the shared memory cannot be had.
  bool MakeBuffers(int width, int height);
  void FreeBuffers();
  // The compositor has shown a frame, or let go of a buffer: what waits is shown on the next
  // round of the loop, which this wakes.
  void Wake();

  static void Released(void* self, wl_buffer* buffer);
  static void FrameDone(void* self, wl_callback* callback, std::uint32_t time);

  SDL_Window* window_;
  wl_display* display_;
  wl_surface* surface_;
  wl_shm* shm_;
  Buffer buffers_[2];
  void* memory_ = nullptr;
  std::size_t size_ = 0;
  int width_ = 0, height_ = 0;
  wl_callback* frame_ = nullptr;  // a frame asked for and not yet shown
  BufferDamage<2> damage_;
  Uint32 wakeEvent_ = 0;
  bool woken_ = false;
  bool held_ = false;  // the window holds changes until the next frame
};

}  // namespace sdl
