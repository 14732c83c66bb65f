#include "platform/sdl/texture_presenter.h"

namespace sdl {

std::unique_ptr<TexturePresenter> TexturePresenter::Create(SDL_Window* window, int width,
                                                           int height, std::string& why) {
  // No vertical sync: a stroke is shown as soon as it is drawn, and nothing waits on a frame
  // callback while the window is covered.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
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
  return std::unique_ptr<TexturePresenter>(
      new TexturePresenter(renderer, texture, width, height, info.name ? info.name : "?"));
}

TexturePresenter::~TexturePresenter() {
  SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
}

bool TexturePresenter::Present(const TBitmap& frame, const std::vector<TRect>& parts) {
  const TRect bounds = Intersect({0, 0, width_, height_}, {0, 0, frame.Width(), frame.Height()});
  for (TRect r : parts) {
    r = Intersect(r, bounds);
    if (r.IsEmpty()) continue;
    const SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
    const std::uint32_t* src = frame.Pixels() + std::size_t(r.Top) * frame.Width() + r.Left;
    if (SDL_UpdateTexture(texture_, &rect, src, frame.Width() * 4) != 0) return false;
  }
  // The renderer's back buffer is not kept between presents: the whole texture is drawn each
  // time, which costs the GPU (or the software renderer) one copy of the window.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

}  // namespace sdl
