// Shows a window's frame through an SDL renderer, the last resort for the video drivers and
// screens that have no other way (macOS, KMSDRM, or where the others fail): the frame lives in
// one streaming texture, updated only where it changed, and each present draws that texture,
// paced to the display's refresh.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/presenter.h"

namespace sdl {

class TexturePresenter final : public Presenter {
 public:
  // A renderer and a texture of the frame's size as shown (width × height) on `window`; null, with
  // the reason in `why`, where SDL has no renderer that works there. The window may be made again
  // by SDL (to give it an OpenGL context), so set its icon and show it afterwards.
  static std::unique_ptr<Presenter> Make(SDL_Window* window, int width, int height,
                                         std::string& why);
  ~TexturePresenter() override;
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  // Copies the parts of the window (window coordinates) that show the frame as `view` says into
  // the texture, with `scaler` made for the view's size, and shows the whole texture where the
  // view has the frame, the rest of the window in `background`. False, with SDL's error, when
  // the renderer fails.
  bool Present(const TBitmap& frame, const TView& view, const raster::Scaler& scaler,
               const std::vector<TRect>& parts, TColor background);
  bool Present(const Picture& p, const std::vector<TRect>& parts, bool all) override {
    return all ? Present(p.frame, p.view, p.scaler, {p.view.Area}, p.background)
               : Present(p.frame, p.view, p.scaler, parts, p.background);
  }
  bool Waiting() const override { return waiting_; }
  // The size of the window's pixels that the renderer draws.
  void OutputSize(int& width, int& height) override;
  // A texture of the new size in place of the old one, for a frame shown larger or smaller.
  void Resize(int width, int height) override;
  std::string Name() const override { return std::string("renderer (") + name_ + ")"; }
  // The renderer SDL chose: "opengl", "opengles2", "software", ...
  const char* RendererName() const { return name_; }

 private:
  TexturePresenter(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height,
                   const char* name)
      : renderer_(renderer), texture_(texture), width_(width), height_(height), name_(name) {}

  // Wakes the loop (from SDL's timer thread) for a draw that waited.
  static Uint32 SDLCALL Due(Uint32 interval, void* event);

  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  int width_, height_;
  const char* name_;
  Uint64 period_ = 16;    // ms between draws
  Uint64 next_ = 0;       // the time of the next draw
  Uint64 scheduled_ = 0;  // the time the timer is set for
  Uint32 wakeEvent_ = 0;
  bool waiting_ = false;  // a draw waits
};

}  // namespace sdl
