// Shows a window's frame in the window's own framebuffer (SDL_GetWindowSurface): on X11 at
// depths 15, 16 and 24 SDL's plain software framebuffer in MIT-SHM images, on Windows a DIB.
// Only the changed parts are copied and sent.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/presenter.h"

namespace sdl {

class SurfacePresenter final : public Presenter {
 public:
  // Null, with SDL's reason in `why`, where the driver or the screen has no window surface.
  static std::unique_ptr<Presenter> Make(SDL_Window* window, std::string& why);

  void OutputSize(int& width, int& height) override;
  void Resize(int, int) override {}
  bool Present(const Picture& picture, const std::vector<TRect>& parts, bool all) override;
  std::string Name() const override { return "surface"; }
  bool ShowsBand() const override { return true; }

 private:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  // The window around the frame, where it is larger (in full screen), in the background colour.
  static void FillAround(SDL_Surface* s, const TRect& area, TColor background);

  SDL_Window* window_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace sdl
