#include "platform/sdl/presenter.h"

#include <SDL.h>

#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/texture_presenter.h"
#ifdef PK_HAVE_WAYLAND
#include "platform/sdl/wayland_presenter.h"
#endif
#ifdef PK_HAVE_XSHM
#include "platform/sdl/xshm_presenter.h"
#endif
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web_presenter.h"
#endif

namespace sdl {

namespace {

std::vector<Way> WaysOf(std::string_view driver) {
  // The page's canvas in the browser; on Wayland the program's own shared-memory buffers; on X
  // the window's own framebuffer where SDL has one (depths 15, 16 and 24), otherwise an image of
  // our own in shared memory (depth 30). Elsewhere (Windows, and macOS or KMSDRM, which have no
  // other way) the window surface, and an SDL renderer as the last resort everywhere.
  if (driver == "emscripten") return {Way::Web};
  if (driver == "wayland") return {Way::Wayland, Way::Renderer};
  if (driver == "x11") return {Way::Surface, Way::XShm, Way::Renderer};
  return {Way::Surface, Way::Renderer};
}

}  // namespace

std::vector<Way> PresenterOrder(std::string_view driver, std::string_view asked) {
  std::vector<Way> ways = WaysOf(driver);
  const struct {
    const char* name;
    Way way;
  } names[] = {{"surface", Way::Surface},
               {"wayland", Way::Wayland},
               {"xshm", Way::XShm},
               {"renderer", Way::Renderer}};
  for (const auto& n : names) {
    if (asked != n.name) continue;
    for (const Way w : ways) {
      if (w == n.way) return {w};
    }
  }
  return ways;
}

#ifdef PK_HAVE_WAYLAND
std::uint32_t WaylandWindowFlags();  // wayland_presenter.cpp
#endif

std::uint32_t WindowFlags(std::string_view driver) {
#ifdef PK_HAVE_WAYLAND
  if (driver == "wayland") return WaylandWindowFlags();
#else
  (void)driver;
#endif
  return 0;
}

std::unique_ptr<Presenter> MakePresenter(Way way, SDL_Window* window, int width, int height,
                                         std::string& why) {
  switch (way) {
    case Way::Surface:
      return SurfacePresenter::Make(window, why);
    case Way::Wayland:
#ifdef PK_HAVE_WAYLAND
      return WaylandPresenter::Make(window, why);
#else
      why = "built without Wayland";
      return nullptr;
#endif
    case Way::XShm:
#ifdef PK_HAVE_XSHM
      return MakeXShmPresenter(window, why);
#else
      why = "built without MIT-SHM";
      return nullptr;
#endif
    case Way::Renderer:
      return TexturePresenter::Make(window, width, height, why);
    case Way::Web:
#ifdef __EMSCRIPTEN__
      return WebPresenter::Make();
#else
      why = "no browser";
      return nullptr;
#endif
  }
  why = "unknown";
  return nullptr;
}

std::uint32_t FormatXRGB8888() {
  return SDL_PIXELFORMAT_XRGB8888;
}

namespace {

// Our own order of the 32-bit window formats of nearly every screen; false for any other format.
bool OrderOf(std::uint32_t format, raster::Order& order) {
  switch (format) {
    case SDL_PIXELFORMAT_XRGB8888:
    case SDL_PIXELFORMAT_ARGB8888:
      order = raster::Order::Rgb;
      return true;
    case SDL_PIXELFORMAT_XBGR8888:
    case SDL_PIXELFORMAT_ABGR8888:
      order = raster::Order::Bgr;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CopyFrame(const TBitmap& frame, const TRect& r, std::uint32_t format, void* pixels,
               int pitch) {
  const std::uint32_t* src = frame.Pixels() + std::size_t(r.Top) * frame.Width() + r.Left;
  auto* dst = static_cast<Uint8*>(pixels) + std::size_t(r.Top) * pitch +
              std::size_t(r.Left) * SDL_BYTESPERPIXEL(format);
  // The 32-bit formats of nearly every screen are copied by our own loop, several times faster
  // than SDL's general conversion; the others are converted by SDL.
  raster::Order order;
  if (OrderOf(format, order) && pitch % 4 == 0) {
    raster::Show(frame.Surface(), r,
                 {reinterpret_cast<std::uint32_t*>(dst), r.Width(), r.Height(), pitch / 4}, order);
    return true;
  }
  return SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_XBGR8888, src, frame.Width() * 4,
                           format, dst, pitch) == 0;
}

bool CopyView(const TBitmap& frame, const TView& view, const raster::Scaler& scaler,
              const TRect& r0, std::uint32_t format, void* pixels, int pitch) {
  const TRect r = Intersect(r0, view.Area);
  if (r.IsEmpty()) return false;
  auto* base = static_cast<Uint8*>(pixels);
  if (scaler.Factor() == 1) {
    // The frame as it is, at the area's place in the window.
    base += std::ptrdiff_t(view.Area.Top) * pitch +
            std::ptrdiff_t(view.Area.Left) * SDL_BYTESPERPIXEL(format);
    return CopyFrame(frame, r.Offset(-view.Area.Left, -view.Area.Top), format, base, pitch);
  }
  const TRect shown = r.Offset(-view.Area.Left, -view.Area.Top);
  raster::Order order;
  if (!OrderOf(format, order)) {
    // Any other format: scaled in our own order first, then converted by SDL.
    std::vector<std::uint32_t> part(std::size_t(r.Width()) * r.Height());
    scaler.Run(frame.Surface(), shown, {part.data(), r.Width(), r.Height(), r.Width()},
               raster::Order::Bgr);
    Uint8* dst =
        base + std::ptrdiff_t(r.Top) * pitch + std::ptrdiff_t(r.Left) * SDL_BYTESPERPIXEL(format);
    return SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_XBGR8888, part.data(),
                             r.Width() * 4, format, dst, pitch) == 0;
  }
  if (pitch % 4 != 0) return false;
  auto* row = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(r.Top) * pitch) + r.Left;
  scaler.Run(frame.Surface(), shown, {row, r.Width(), r.Height(), pitch / 4}, order);
  return true;
}

void ScaleBandControl(const BandControl& c, const TRect& part, const raster::Surface& dst,
                      raster::Order order) {
  const TBitmap& look = *c.look;
  if (look.Width() <= 0 || look.Height() <= 0) return;
  const raster::Scaler scaler(look.Width(), look.Height(), c.at.Width(), c.at.Height());
  scaler.Run(look.Surface(), part.Offset(-c.at.Left, -c.at.Top), dst, order);
}

bool CopyBand(const Picture& p, const TRect& r, std::uint32_t format, void* pixels, int pitch) {
  if (!p.band) return true;
  auto* base = static_cast<Uint8*>(pixels);
  raster::Order order;
  const bool ours = OrderOf(format, order) && pitch % 4 == 0;
  bool ok = true;
  for (const BandControl& c : *p.band) {
    const TRect part = Intersect(r, c.at);
    if (part.IsEmpty() || !c.look) continue;
    Uint8* dst = base + std::ptrdiff_t(part.Top) * pitch +
                 std::ptrdiff_t(part.Left) * SDL_BYTESPERPIXEL(format);
    if (ours) {
      ScaleBandControl(
          c, part, {reinterpret_cast<std::uint32_t*>(dst), part.Width(), part.Height(), pitch / 4},
          order);
      continue;
    }
    std::vector<std::uint32_t> scaled(std::size_t(part.Width()) * part.Height());
    ScaleBandControl(c, part, {scaled.data(), part.Width(), part.Height(), part.Width()},
                     raster::Order::Bgr);
    ok = SDL_ConvertPixels(part.Width(), part.Height(), SDL_PIXELFORMAT_XBGR8888, scaled.data(),
                           part.Width() * 4, format, dst, pitch) == 0 &&
         ok;
  }
  return ok;
}

}  // namespace sdl
