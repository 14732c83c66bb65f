// The back end's logic that needs no display: which ways to the screen are tried, and the
// bookkeeping of buffers that take turns on the screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/damage.h"
#include "platform/sdl/presenter.h"

namespace {

using sdl::Way;

TEST(PresenterOrder, EachDriverTriesItsOwnWaysThenTheRenderer) {
  const struct {
    const char* driver;
    const char* asked;
    std::vector<Way> want;
  } cases[] = {
      {"x11", "", {Way::Surface, Way::XShm, Way::Renderer}},
      {"wayland", "", {Way::Wayland, Way::Renderer}},
      {"windows", "", {Way::Surface, Way::Renderer}},
      {"cocoa", "", {Way::Surface, Way::Renderer}},
      {"KMSDRM", "", {Way::Surface, Way::Renderer}},
      {"emscripten", "", {Way::Web}},
      // One way asked for by name, where the driver has it.
      {"x11", "xshm", {Way::XShm}},
      {"x11", "renderer", {Way::Renderer}},
      {"wayland", "renderer", {Way::Renderer}},
      {"wayland", "wayland", {Way::Wayland}},
      // Names the driver has no way for, or none at all, change nothing.
      {"wayland", "xshm", {Way::Wayland, Way::Renderer}},
      {"x11", "wayland", {Way::Surface, Way::XShm, Way::Renderer}},
      {"x11", "Surface", {Way::Surface, Way::XShm, Way::Renderer}},
      {"emscripten", "renderer", {Way::Web}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sdl::PresenterOrder(c.driver, c.asked), c.want) << c.driver << " " << c.asked;
  }
}

// Two buffers taking turns under random changes and random moments of showing, many changes at
// a time past the limit of rectangles kept: every buffer shown holds exactly the picture, and the
// damage sent covers every pixel in which it differs from the buffer shown before.
TEST(BufferDamage, ABufferShownIsThePictureAndTheDamageCoversEveryChange) {
  constexpr int W = 40, H = 30;
  std::mt19937 rng(19);
  std::vector<std::uint32_t> picture(W * H, 0);
  std::vector<std::uint32_t> buffers[2] = {std::vector<std::uint32_t>(W * H, 7),
                                           std::vector<std::uint32_t>(W * H, 7)};
  sdl::BufferDamage<2> damage;
  damage.Reset({0, 0, W, H});
  int shown = -1;
  std::uint32_t colour = 1;
  for (int round = 0; round < 2000; ++round) {
    const int changes = int(rng() % 40);  // past Damage::kMaxRects at times
    for (int i = 0; i < changes; ++i) {
      const int x = int(rng() % (W + 10)) - 5, y = int(rng() % (H + 10)) - 5;
      const TRect r = Bounds(x, y, int(rng() % 8) + 1, int(rng() % 8) + 1);
      const TRect in = Intersect(r, {0, 0, W, H});
      for (int py = in.Top; py < in.Bottom; ++py) {
        for (int px = in.Left; px < in.Right; ++px) picture[py * W + px] = colour;
      }
      ++colour;
      if (rng() % 50 == 0) {
        damage.ChangedAll();
      } else {
        damage.Changed(r);
      }
    }
    if (rng() % 3 != 0 || !damage.Pending()) continue;  // the compositor is not ready
    const int b = shown == 0 ? 1 : 0;
    for (const TRect& r : damage.Draw(std::size_t(b))) {
      for (int py = r.Top; py < r.Bottom; ++py) {
        for (int px = r.Left; px < r.Right; ++px) buffers[b][py * W + px] = picture[py * W + px];
      }
    }
    ASSERT_EQ(buffers[b], picture) << "round " << round;
    const std::vector<TRect> sent = damage.Shown();
    EXPECT_FALSE(damage.Pending());
    if (shown >= 0) {
      for (int py = 0; py < H; ++py) {
        for (int px = 0; px < W; ++px) {
          if (buffers[b][py * W + px] == buffers[shown][py * W + px]) continue;
          bool covered = false;
          for (const TRect& r : sent) covered = covered || r.Contains(px, py);
          ASSERT_TRUE(covered) << "round " << round << ": (" << px << "," << py << ")";
        }
      }
    }
    shown = b;
  }
}

TEST(Damage, OverlappingRectanglesMergePastItsLimitItIsOneHoldingAll) {
  sdl::Damage d;
  d.Add(Bounds(0, 0, 10, 10));
  d.Add(Bounds(5, 0, 10, 10));  // the union is no larger than the two
  ASSERT_EQ(d.Rects().size(), 1u);
  EXPECT_EQ(d.Rects()[0], (TRect{0, 0, 15, 10}));
  d.Add(Bounds(14, 9, 10, 10));  // touching at a corner: the union would be far larger
  EXPECT_EQ(d.Rects().size(), 2u);
  d.Clear();
  for (int i = 0; i < int(sdl::Damage::kMaxRects); ++i) d.Add(Bounds(i * 10, i, 2, 2));
  EXPECT_EQ(d.Rects().size(), sdl::Damage::kMaxRects);
  d.Add(Bounds(500, 400, 1, 1));
  ASSERT_EQ(d.Rects().size(), 1u);
  EXPECT_EQ(d.Rects()[0], (TRect{0, 0, 501, 401}));
  d.Add(TRect{});
  EXPECT_EQ(d.Rects().size(), 1u);
}

// Band controls composed into a window's pixels: each look pixel an n x n block at the
// control's place, in the window's order, only inside the part asked for, nothing else touched.
TEST(CopyBand, EachLookPixelABlockAtItsPlaceInTheWindowsOrder) {
  TBitmap look;
  look.SetSize(3, 2);
  const std::uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0x000000, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) look.Pixels()[i] = colours[i];
  constexpr int W = 20, H = 12, kUntouched = 0x77777777;
  const std::vector<sdl::BandControl> band{{&look, Bounds(2, 3, 6, 4)},
                                           {&look, Bounds(12, 5, 9, 6)}};
  const TBitmap frame;
  const TView view;
  const raster::Scaler scaler;
  const sdl::Picture picture{frame, view, scaler, 0, &band};
  const auto swapped = [](std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  for (const TRect part : {TRect{0, 0, W, H}, TRect{3, 4, 14, 7}}) {
    for (const auto& [format, order] : {std::pair{sdl::FormatXRGB8888(), true},
                                        {std::uint32_t(SDL_PIXELFORMAT_XBGR8888), false},
                                        {std::uint32_t(SDL_PIXELFORMAT_BGRA8888), false}}) {
      std::vector<std::uint32_t> window(W * H, kUntouched);
      ASSERT_TRUE(sdl::CopyBand(picture, part, format, window.data(), W * 4));
      if (format == SDL_PIXELFORMAT_BGRA8888) {
        // Converted by SDL: look pixel (0, 0), red, as B, G, R, A from the top byte down.
        EXPECT_EQ(window[4 * W + 3], 0x0000FFFFu) << std::hex << window[4 * W + 3];
        continue;
      }
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          std::uint32_t want = kUntouched;
          for (const sdl::BandControl& c : band) {
            if (!c.at.Contains(x, y) || !part.Contains(x, y)) continue;
            const int n = c.at.Width() / look.Width();
            const std::uint32_t p = colours[((y - c.at.Top) / n) * 3 + (x - c.at.Left) / n];
            want = order ? swapped(p) : p;
          }
          ASSERT_EQ(window[y * W + x] & (want == kUntouched ? ~0u : 0xFFFFFFu), want)
              << x << "," << y << " part " << part.Left << "," << part.Top;
        }
      }
    }
  }
  // No controls, or a part beside them: nothing written.
  std::vector<std::uint32_t> window(W * H, kUntouched);
  const sdl::Picture none{frame, view, scaler, 0};
  EXPECT_TRUE(sdl::CopyBand(none, {0, 0, W, H}, sdl::FormatXRGB8888(), window.data(), W * 4));
  EXPECT_TRUE(sdl::CopyBand(picture, {8, 0, 12, 5}, sdl::FormatXRGB8888(), window.data(), W * 4));
  EXPECT_EQ(window, std::vector<std::uint32_t>(W * H, kUntouched));
}

}  // namespace
