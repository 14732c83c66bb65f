/*
 * Draws the frame straight into SDL's window surface and has SDL send either the copied rectangles
 * or the whole window. The surface is fetched again at each call instead of being stored, because
 * SDL replaces it when the window changes size.
 */
#include "platform/sdl/surface_presenter.h"

namespace sdl {

std::unique_ptr<Presenter> SurfacePresenter::Make(SDL_Window* window, std::string& why) {
  if (!SDL_GetWindowSurface(window)) {
    why = std::string("no window surface (") + SDL_GetError() + ")";
    return nullptr;
  }
  return std::unique_ptr<Presenter>(new SurfacePresenter(window));
}

void SurfacePresenter::OutputSize(int& width, int& height) {
  width = height = 0;
  if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
    width = s->w;
    height = s->h;
  }
}

bool SurfacePresenter::Present(const Picture& p, const std::vector<TRect>& parts, bool all) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!s) return false;
  // Clipped to the surface, so a part reaching past its edge writes no pixels outside it; false
  // keeps an empty part out of the update.
  const auto copy = [&](TRect r) {
    r = Intersect(r, {0, 0, s->w, s->h});
    if (r.IsEmpty()) return false;
    return CopyView(p.frame, p.view, p.scaler, r, s->format->format, s->pixels, s->pitch);
  };
  if (all) {
    // Background first, since the band controls are drawn over it.
    FillAround(s, p.view.Area, p.background);
    CopyBand(p, {0, 0, s->w, s->h}, s->format->format, s->pixels, s->pitch);
    copy(p.view.Area);
    return SDL_UpdateWindowSurface(window_) == 0;
  }
  rects_.clear();
  for (const TRect& w : parts) {
    if (copy(w)) rects_.push_back({w.Left, w.Top, w.Width(), w.Height()});
  }
  return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size())) == 0;
}

void SurfacePresenter::FillAround(SDL_Surface* s, const TRect& a, TColor c) {
  if (a.Left <= 0 && a.Top <= 0 && a.Right >= s->w && a.Bottom >= s->h) return;
  const Uint32 pixel =
      SDL_MapRGB(s->format, Uint8(GetRValue(c)), Uint8(GetGValue(c)), Uint8(GetBValue(c)));
  // On an 800 × 600 surface with the area (100, 50)-(700, 550): 800 × 50 above and below, 100 ×
  // 500 left and right.
  const SDL_Rect bands[] = {{0, 0, s->w, a.Top},
                            {0, a.Bottom, s->w, s->h - a.Bottom},
                            {0, a.Top, a.Left, a.Height()},
                            {a.Right, a.Top, s->w - a.Right, a.Height()}};
  for (const SDL_Rect& b : bands) {
    // A side that the area reaches or passes gives a size of zero or less.
    if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, pixel);
  }
}

}  // namespace sdl
