// The back end's logic that needs no display: which ways to the screen are tried, and the
// bookkeeping of buffers that take turns on the screen.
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

}  // namespace
