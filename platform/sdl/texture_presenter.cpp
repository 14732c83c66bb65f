#include "platform/sdl/texture_presenter.h"

namespace sdl {

std::unique_ptr<Presenter> TexturePresenter::Make(SDL_Window* window, int width, int height,
                                                  std::string& why) {
  // At most one present for each refresh of the display: a quick stroke costs one draw of the
  // texture a frame rather than one a move (several times less CPU where OpenGL is drawn in
  // software), and the stroke still shows at the next refresh.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) {
    why = std::string("no renderer: ") + SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  // The frame's own byte order, so that the renderers that have it take the pixels as they are.
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XBGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture) {
    why = std::string("no texture from the ") + (info.name ? info.name : "") +
          " renderer: " + SDL_GetError();
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  auto p = std::unique_ptr<TexturePresenter>(
      new TexturePresenter(renderer, texture, width, height, info.name ? info.name : "?"));
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const int hz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
          ? mode.refresh_rate
          : 60;
  p->period_ = Uint64(1000 / hz);
  const Uint32 type = SDL_RegisterEvents(1);
  p->wakeEvent_ = type == Uint32(-1) ? Uint32(SDL_USEREVENT) : type;
  return p;
}

Uint32 SDLCALL TexturePresenter::Due(Uint32, void* event) {
  SDL_Event e{};
  e.type = Uint32(reinterpret_cast<std::uintptr_t>(event));
  SDL_PushEvent(&e);
  return 0;
}

TexturePresenter::~TexturePresenter() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

bool TexturePresenter::Present(const TBitmap& frame, const TView& view,
                               const raster::Scaler& scaler, const std::vector<TRect>& parts,
                               TColor background) {
  const TRect a = view.Area;
  const TRect bounds = Intersect(a, Bounds(a.Left, a.Top, width_, height_));
  for (const TRect& part : parts) {
    const TRect r = Intersect(part, bounds).Offset(-a.Left, -a.Top);  // texture coordinates
    if (r.IsEmpty()) continue;
    const SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
    if (scaler.Factor() == 1) {
      const TRect f = Intersect(r, {0, 0, frame.Width(), frame.Height()});
      if (f.IsEmpty()) continue;
      const SDL_Rect fr{f.Left, f.Top, f.Width(), f.Height()};
      const std::uint32_t* src = frame.Pixels() + std::size_t(f.Top) * frame.Width() + f.Left;
      if (SDL_UpdateTexture(texture_, &fr, src, frame.Width() * 4) != 0) return false;
      continue;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return false;
    scaler.Run(frame.Surface(), r,
               {static_cast<std::uint32_t*>(pixels), r.Width(), r.Height(), pitch / 4},
               raster::Order::Bgr);
    SDL_UnlockTexture(texture_);
  }
  // At most one draw for each refresh of the display, also where SDL's vertical sync does not
  // hold it back (X servers without it): what comes sooner waits for a timer that wakes the
  // loop.
  const Uint64 now = SDL_GetTicks64();
  if (now < next_) {
    if (scheduled_ <= now) {
      scheduled_ = next_;
      SDL_AddTimer(Uint32(next_ - now), &TexturePresenter::Due,
                   reinterpret_cast<void*>(std::uintptr_t(wakeEvent_)));
    }
    waiting_ = true;
    return true;
  }
  next_ = now + period_;
  waiting_ = false;
  int w = 0, h = 0;
  OutputSize(w, h);
  if (a.Left > 0 || a.Top > 0 || a.Right < w || a.Bottom < h) {
    SDL_SetRenderDrawColor(renderer_, Uint8(GetRValue(background)), Uint8(GetGValue(background)),
                           Uint8(GetBValue(background)), 255);
    SDL_RenderClear(renderer_);
  }
  // The renderer's back buffer is not kept between presents: the whole texture is drawn each
  // time, which costs the GPU (or the software renderer) one copy of the window.
  const SDL_Rect to{a.Left, a.Top, width_, height_};
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &to) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

void TexturePresenter::OutputSize(int& width, int& height) {
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) width = height = 0;
}

void TexturePresenter::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture) return;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_DestroyTexture(texture_);
  texture_ = texture;
  width_ = width;
  height_ = height;
}

}  // namespace sdl
