// The frame shown enlarged (each pixel a block) or reduced (each shown pixel the average of what
// it covers), in both pixel orders, whole or in parts.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "tests/picture.h"

namespace {

TestPicture Random(int w, int h, unsigned seed) {
  TestPicture p(w, h, 0);
  std::mt19937 rng(seed);
  // Our pixels leave the top byte free; put something there too, it must not show.
  for (auto& c : p.px) c = rng();
  return p;
}

std::uint32_t Swapped(std::uint32_t c) {
  return (c & 0xFF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
}

constexpr std::uint32_t kUntouched = 0x12345678;

TEST(Scaler, EachPixelABlockAtEveryFactorInBothOrders) {
  TestPicture src = Random(37, 23, 1);
  for (int n = 1; n <= 8; ++n) {
    const raster::Scaler scaler(src.w, src.h, src.w * n, src.h * n);
    ASSERT_EQ(scaler.Factor(), n);
    for (raster::Order order : {raster::Order::Bgr, raster::Order::Rgb}) {
      TestPicture dst(src.w * n, src.h * n, kUntouched);
      scaler.Run(src.S(), {0, 0, dst.w, dst.h}, dst.S(), order);
      for (int y = 0; y < dst.h; ++y) {
        for (int x = 0; x < dst.w; ++x) {
          const std::uint32_t c = src.At(x / n, y / n) & 0xFFFFFF;
          ASSERT_EQ(dst.At(x, y), 0xFF000000u | (order == raster::Order::Bgr ? c : Swapped(c)))
              << "factor " << n << " at " << x << "," << y;
        }
      }
    }
  }
}

// Any part, at any offset, comes out as the same pixels as the whole, and nothing outside it
// is written; a part reaching past the shown picture or the destination is cut there.
TEST(Scaler, APartIsThePartOfTheWhole) {
  TestPicture src = Random(41, 29, 2);
  for (const auto& [dw, dh] : {std::pair{41 * 2, 29 * 2},
                               {41 * 3, 29 * 3},
                               {41 * 5, 29 * 5},
                               {33, 23},
                               {20, 15},
                               {40, 28}}) {
    const raster::Scaler scaler(src.w, src.h, dw, dh);
    TestPicture whole(dw, dh, 0);
    scaler.Run(src.S(), {0, 0, dw, dh}, whole.S(), raster::Order::Rgb);
    std::mt19937 rng(dw);
    for (int i = 0; i < 200; ++i) {
      std::uniform_int_distribution<int> x(-5, dw + 5), y(-5, dh + 5);
      int l = x(rng), r = x(rng), t = y(rng), b = y(rng);
      if (l > r) std::swap(l, r);
      if (t > b) std::swap(t, b);
      // A destination just the part's size, its top-left pixel showing (l, t).
      TestPicture part(std::max(r - l, 1) + 2, std::max(b - t, 1) + 2, kUntouched);
      raster::Surface inner{part.px.data() + part.w + 1, r - l, b - t, part.w};
      scaler.Run(src.S(), {l, t, r, b}, inner, raster::Order::Rgb);
      for (int py = 0; py < part.h; ++py) {
        for (int px = 0; px < part.w; ++px) {
          const int sx = l + px - 1, sy = t + py - 1;
          const bool inside = px >= 1 && py >= 1 && px <= r - l && py <= b - t && sx >= 0 &&
                              sy >= 0 && sx < dw && sy < dh;
          ASSERT_EQ(part.At(px, py), inside ? whole.At(sx, sy) : kUntouched)
              << dw << "x" << dh << " part " << l << "," << t << "-" << r << "," << b << " at "
              << sx << "," << sy;
        }
      }
    }
  }
}

// Reduced: each shown pixel is the area-weighted average of the picture pixels it covers.
TEST(Scaler, ReducedPixelsAreTheAverageOfWhatTheyCover) {
  TestPicture src = Random(50, 40, 3);
  for (const auto& [dw, dh] : {std::pair{40, 32}, {37, 29}, {25, 20}, {49, 39}, {17, 11}, {1, 1}}) {
    const raster::Scaler scaler(src.w, src.h, dw, dh);
    ASSERT_EQ(scaler.Factor(), 0);
    TestPicture dst(dw, dh, 0);
    scaler.Run(src.S(), {0, 0, dw, dh}, dst.S(), raster::Order::Bgr);
    const double fx = double(src.w) / dw, fy = double(src.h) / dh;
    for (int y = 0; y < dh; ++y) {
      for (int x = 0; x < dw; ++x) {
        double sum[3] = {0, 0, 0};
        for (int j = 0; j < src.h; ++j) {
          const double wy =
              std::max(0.0, std::min(j + 1.0, (y + 1) * fy) - std::max(j + 0.0, y * fy));
          for (int i = 0; i < src.w && wy > 0; ++i) {
            const double wx =
                std::max(0.0, std::min(i + 1.0, (x + 1) * fx) - std::max(i + 0.0, x * fx));
            for (int c = 0; c < 3; ++c) sum[c] += wx * wy * (src.At(i, j) >> (8 * c) & 0xFF);
          }
        }
        for (int c = 0; c < 3; ++c) {
          const double want = sum[c] / (fx * fy);
          const int got = int(dst.At(x, y) >> (8 * c) & 0xFF);
          // Weights in 256ths of a pixel: within two levels of the exact average.
          ASSERT_NEAR(got, want, 2.0) << dw << "x" << dh << " at " << x << "," << y;
        }
        ASSERT_EQ(dst.At(x, y) >> 24, 0xFFu);
      }
    }
  }
}

TEST(Scaler, ReducedOneColourStaysExactAndThinLinesStayVisible) {
  // 800 x 600 to 640 x 480 and smaller: white stays white, the window's grey stays itself, and
  // every one-pixel black line on white still shows: reduced by s, it covers at least s / 2 of
  // the pixel it falls on most (half of it in each of two), where a nearest pixel would lose it.
  for (const auto& [dw, dh] : {std::pair{640, 480}, {600, 450}, {400, 300}, {320, 240}}) {
    SCOPED_TRACE(std::to_string(dw) + "x" + std::to_string(dh));
    TestPicture src(800, 600, 0xFFFFFF);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 800; ++x) src.At(x, y) = 0xD0D2D5;
    }
    for (int x = 500; x < 800; x += 7) {
      for (int y = 310; y < 600; ++y) src.At(x, y) = 0;  // upright lines
    }
    for (int y = 310; y < 600; y += 9) {
      for (int x = 10; x < 400; ++x) src.At(x, y) = 0;  // level lines
    }
    const raster::Scaler scaler(800, 600, dw, dh);
    const int lightest = int(255 * (1 - dw / 800.0 / 2)) + 1;
    TestPicture dst(dw, dh, 0);
    scaler.Run(src.S(), {0, 0, dw, dh}, dst.S(), raster::Order::Bgr);
    const int grey = (300 * dh) / 600 - 1, white = (305 * dh) / 600 + 1;
    for (int x = 0; x < dw; ++x) EXPECT_EQ(dst.At(x, grey), 0xFFD0D2D5u) << x;
    for (int x = 0; x < dw; ++x) EXPECT_EQ(dst.At(x, white), 0xFFFFFFFFu) << x;
    // The darkest pixel across each upright line, one row down in the middle.
    const int row = 450 * dh / 600;
    for (int x = 500; x < 800; x += 7) {
      int darkest = 255;
      for (int d = x * dw / 800 - 1; d <= x * dw / 800 + 1; ++d) {
        darkest = std::min(darkest, int(dst.At(d, row) & 0xFF));
      }
      EXPECT_LE(darkest, lightest) << "line at " << x;
    }
    const int col = 200 * dw / 800;
    for (int y = 310; y < 600; y += 9) {
      int darkest = 255;
      for (int d = y * dh / 600 - 1; d <= std::min(dh - 1, y * dh / 600 + 1); ++d) {
        darkest = std::min(darkest, int(dst.At(col, d) & 0xFF));
      }
      EXPECT_LE(darkest, lightest) << "line at " << y;
    }
  }
}

TEST(Scaler, NothingToDoIsSafe) {
  TestPicture src = Random(8, 8, 4);
  TestPicture dst(16, 16, kUntouched);
  for (const raster::Scaler& s : {raster::Scaler(), raster::Scaler(0, 8, 16, 16),
                                  raster::Scaler(8, 8, 0, -1), raster::Scaler(8, 8, 16, 16)}) {
    s.Run(src.S(), {}, dst.S(), raster::Order::Bgr);
    s.Run(src.S(), {20, 20, 30, 30}, dst.S(), raster::Order::Bgr);
    s.Run(src.S(), {-30, -30, -20, -20}, dst.S(), raster::Order::Rgb);
  }
  for (std::uint32_t c : dst.px) EXPECT_EQ(c, kUntouched);
  // A source smaller than the one the scaler was made for is left alone.
  TestPicture small = Random(4, 4, 5);
  raster::Scaler(8, 8, 16, 16).Run(small.S(), {0, 0, 16, 16}, dst.S(), raster::Order::Bgr);
  for (std::uint32_t c : dst.px) EXPECT_EQ(c, kUntouched);
}

}  // namespace
