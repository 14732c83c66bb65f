// The pixel work: wide lines against an exact reference, the flood fill against a labelling,
// one-bit pictures widened, clipping of every operation and far-away coordinates.
#include "platform/raster/raster.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/graphics.h"
#include "tests/picture.h"
#include "tests/regions.h"

namespace {

// Exact, in integers: is the centre of pixel (px, py) closer than width / 2 to the segment?
// Works in half pixels, where the segment of an even width runs through pixel corners.
bool Covered(int px, int py, int x0, int y0, int x1, int y1, int width) {
  const long long e = width % 2 == 0 ? 1 : 0;
  const long long ax = 2LL * x0 - e, ay = 2LL * y0 - e, bx = 2LL * x1 - e, by = 2LL * y1 - e;
  const long long qx = 2LL * px, qy = 2LL * py, w2 = (long long)width * width;
  const long long dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  const long long t = (qx - ax) * dx + (qy - ay) * dy;
  if (len2 == 0 || t <= 0) return (qx - ax) * (qx - ax) + (qy - ay) * (qy - ay) < w2;
  if (t >= len2) return (qx - bx) * (qx - bx) + (qy - by) * (qy - by) < w2;
  const long long cross = (qx - ax) * dy - (qy - ay) * dx;
  return cross * cross < w2 * len2;
}

TEST(WideLine, MatchesTheExactShapeForRandomSegmentsAndWidths) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-40, 140), len(-30, 30);
  const int widths[] = {1, 2, 3, 5, 10, 50};
  int mismatches = 0, covered = 0;
  for (int w : widths) {
    for (int i = 0; i < 300; ++i) {
      const int x0 = pos(rng), y0 = pos(rng), x1 = x0 + len(rng), y1 = y0 + len(rng);
      TestPicture img(100, 100, 0);
      const TRect changed = raster::WideLine(img.S(), {0, 0, 100, 100}, x0, y0, x1, y1, w, 1);
      TRect expect{};
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
          const bool want = Covered(x, y, x0, y0, x1, y1, w);
          covered += want;
          mismatches += want != (img.At(x, y) == 1);
          if (want) expect = Union(expect, {x, y, x + 1, y + 1});
        }
      }
      EXPECT_EQ(changed, expect) << "width " << w << " from " << x0 << "," << y0;
    }
  }
  EXPECT_GT(covered, 100000);
  EXPECT_EQ(mismatches, 0);
}

TEST(WideLine, IsAsManyPixelsAcrossAsItsWidth) {
  for (int w : {1, 2, 5, 10, 50}) {
    TestPicture img(200, 200, 0);
    raster::WideLine(img.S(), {0, 0, 200, 200}, 40, 100, 160, 100, w, 1);  // horizontal
    raster::WideLine(img.S(), {0, 0, 200, 200}, 100, 40, 100, 160, w, 1);  // vertical
    int rows = 0, cols = 0;
    for (int i = 0; i < 200; ++i) {
      rows += img.At(60, i) == 1;
      cols += img.At(i, 60) == 1;
    }
    EXPECT_EQ(rows, w);
    EXPECT_EQ(cols, w);
    // A dot is a round blob of the same diameter.
    TestPicture dot(100, 100, 0);
    raster::WideLine(dot.S(), {0, 0, 100, 100}, 50, 50, 50, 50, w, 1);
    int across = 0, down = 0;
    for (int i = 0; i < 100; ++i) {
      across += dot.At(i, w % 2 ? 50 : 49) == 1;
      down += dot.At(w % 2 ? 50 : 49, i) == 1;
    }
    EXPECT_EQ(across, w);
    EXPECT_EQ(down, w);
  }
}

TEST(WideLine, FarAwayEndsAreClippedExactly) {
  struct Case {
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {INT_MIN, 250, INT_MAX, 250},          // across the whole surface
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},  // the diagonal y = x
      {INT_MAX, INT_MIN, INT_MAX, INT_MAX},  // far to the right: nothing
      {-1000000000, 10, 1000000000, 10},
  };
  for (const Case& c : cases) {
    TestPicture img(700, 500, 0);
    raster::WideLine(img.S(), {0, 0, 700, 500}, c.x0, c.y0, c.x1, c.y1, 5, 1);
    int set = 0;
    for (auto p : img.px) set += p == 1;
    if (c.y0 == c.y1) {
      EXPECT_EQ(set, 700 * 5);
      EXPECT_EQ(img.At(0, c.y0 - 2), 1u);
      EXPECT_EQ(img.At(699, c.y0 + 2), 1u);
    } else if (c.x0 == c.x1) {
      EXPECT_EQ(set, 0);
    } else {
      for (int k = 0; k < 500; ++k) EXPECT_EQ(img.At(k, k), 1u) << k;
    }
  }
}

TEST(WideLine, StaysInsideTheClip) {
  TestPicture img(100, 100, 0);
  const TRect clip{10, 20, 60, 70};
  const TRect changed = raster::WideLine(img.S(), clip, -50, -50, 150, 150, 50, 1);
  EXPECT_EQ(changed, clip);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (!clip.Contains(x, y)) {
        ASSERT_EQ(img.At(x, y), 0u) << x << "," << y;
      }
    }
  }
}

TRect Fill(TestPicture& img, const TRect& clip, int x, int y, std::uint32_t target,
           std::uint32_t c) {
  return raster::FloodFill(img.S(), clip, x, y, target, c);
}

TEST(FloodFill, PaintsExactlyTheEdgeConnectedRegionOfRandomPictures) {
  std::mt19937 rng(11);
  constexpr int kW = 97, kH = 61;
  for (int density : {30, 45, 55, 70}) {
    for (int round = 0; round < 40; ++round) {
      TestPicture img(kW, kH);
      for (auto& p : img.px) p = int(rng() % 100) < density ? 0x000000 : 0xFFFFFF;
      // Half the rounds fill the whole picture, the others a clip of any size and place, so that
      // runs end at every distance from the clip's edges.
      TRect clip{0, 0, kW, kH};
      if (round % 2) {
        const int l = int(rng() % kW), t = int(rng() % kH);
        clip = {l, t, l + 1 + int(rng() % (kW - l)), t + 1 + int(rng() % (kH - t))};
      }
      const int x = clip.Left + int(rng() % clip.Width()),
                y = clip.Top + int(rng() % clip.Height());
      const TestPicture before = img;
      const std::uint32_t target = img.At(x, y);
      const regions::Labels labels(img.px.data(), kW, kH, target, clip);
      const int region = labels.At(x, y);
      const TRect changed = Fill(img, clip, x, y, target, 0x123456);
      TRect expect{};
      for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
          const std::size_t i = std::size_t(py) * kW + px;
          const bool in = labels[i] == region;
          ASSERT_EQ(img.px[i], in ? 0x123456u : before.px[i]) << px << "," << py;
          if (in) expect = Union(expect, {px, py, px + 1, py + 1});
        }
      }
      EXPECT_EQ(changed, expect);
    }
  }
}

TEST(FloodFill, Cases) {
  // A diagonal-only contact does not let the fill through.
  {
    TestPicture img(4, 4, 0xFFFFFF);
    img.At(1, 0) = img.At(0, 1) = 0;  // walls the top-left pixel in, touching (1, 1) by a corner
    Fill(img, {0, 0, 4, 4}, 3, 3, 0xFFFFFF, 0xFF);
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(img.At(1, 1), 0xFFu);
  }
  // Only the exact colour: a neighbour one level off stays.
  {
    TestPicture img(10, 1, 0x808080);
    img.At(5, 0) = 0x808081;
    Fill(img, {0, 0, 10, 1}, 0, 0, 0x808080, 0xFF);
    EXPECT_EQ(img.At(4, 0), 0xFFu);
    EXPECT_EQ(img.At(5, 0), 0x808081u);
    EXPECT_EQ(img.At(6, 0), 0x808080u);
  }
  // The same colour again, a start outside, a start of another colour: nothing changes.
  {
    TestPicture img(10, 10, 0xFFFFFF);
    const TestPicture before = img;
    const TRect none{};
    EXPECT_EQ(Fill(img, {0, 0, 10, 10}, 5, 5, 0xFFFFFF, 0xFFFFFF), none);
    EXPECT_EQ(Fill(img, {0, 0, 10, 10}, -1, 5, 0xFFFFFF, 0xFF), none);
    EXPECT_EQ(Fill(img, {0, 0, 10, 10}, 5, INT_MAX, 0xFFFFFF, 0xFF), none);
    EXPECT_EQ(Fill(img, {0, 0, 10, 10}, 5, 5, 0x000000, 0xFF), none);
    EXPECT_EQ(img.px, before.px);
  }
  // The clip bounds the fill.
  {
    TestPicture img(10, 10, 0xFFFFFF);
    EXPECT_EQ(Fill(img, {2, 2, 5, 5}, 3, 3, 0xFFFFFF, 0xFF), (TRect{2, 2, 5, 5}));
    EXPECT_EQ(img.At(1, 3), 0xFFFFFFu);
    EXPECT_EQ(img.At(4, 4), 0xFFu);
  }
  // A one-pixel-wide spiral: long, thin and winding both ways.
  {
    TestPicture img(64, 64, 0);
    int x0 = 0, y0 = 0, x1 = 63, y1 = 63;
    while (x0 < x1 && y0 < y1) {
      for (int x = x0; x <= x1; ++x) img.At(x, y0) = 0xFFFFFF;
      for (int y = y0; y <= y1; ++y) img.At(x1, y) = 0xFFFFFF;
      for (int x = x0; x <= x1; ++x) img.At(x, y1) = 0xFFFFFF;
      for (int y = y0 + 2; y <= y1; ++y) img.At(x0, y) = 0xFFFFFF;
      x0 += 2, y0 += 2, x1 -= 2, y1 -= 2;
      if (x0 < x1) img.At(x0 - 1, y0) = 0xFFFFFF;
    }
    const regions::Labels labels(img.px.data(), 64, 64, 0xFFFFFF);
    Fill(img, {0, 0, 64, 64}, 0, 0, 0xFFFFFF, 0xFF);
    for (std::size_t i = 0; i < img.px.size(); ++i) {
      ASSERT_EQ(img.px[i] == 0xFF, labels[i] == labels.At(0, 0)) << i;
    }
  }
}

TEST(FloodFill, FillsAWholeCleanArea) {
  TestPicture img(700, 500);
  EXPECT_EQ(Fill(img, {0, 0, 700, 500}, 350, 250, 0xFFFFFF, 0x80), (TRect{0, 0, 700, 500}));
  for (auto p : img.px) ASSERT_EQ(p, 0x80u);
}

TEST(FillRectAndCopy, AreClippedForAnyCoordinates) {
  TestPicture img(20, 10, 0);
  EXPECT_EQ(raster::FillRect(img.S(), {0, 0, 20, 10}, {-5, -5, 3, 2}, 1), (TRect{0, 0, 3, 2}));
  EXPECT_EQ(raster::FillRect(img.S(), {0, 0, 20, 10}, {INT_MIN, 8, INT_MAX, INT_MAX}, 2),
            (TRect{0, 8, 20, 10}));
  EXPECT_EQ(raster::FillRect(img.S(), {0, 0, 20, 10}, {5, 5, 5, 9}, 3), TRect{});
  EXPECT_EQ(img.At(2, 1), 1u);
  EXPECT_EQ(img.At(3, 1), 0u);
  EXPECT_EQ(img.At(19, 9), 2u);

  TestPicture src(4, 4, 7);
  src.At(3, 3) = 9;
  EXPECT_EQ(raster::Copy(img.S(), {0, 0, 20, 10}, 17, 7, src.S()), (TRect{17, 7, 20, 10}));
  EXPECT_EQ(img.At(17, 7), 7u);
  EXPECT_EQ(raster::Copy(img.S(), {0, 0, 20, 10}, -3, -3, src.S()), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(img.At(0, 0), 9u);
  EXPECT_EQ(raster::Copy(img.S(), {0, 0, 20, 10}, INT_MAX, INT_MIN, src.S()), TRect{});
  EXPECT_EQ(raster::Copy(img.S(), {0, 0, 20, 10}, INT_MIN, 0, src.S()), TRect{});
}

// The frame shown in a window's order: red and blue swapped or not, the top byte set, clipped to
// both pictures.
TEST(Show, CopiesInEitherOrderClipped) {
  TestPicture src(6, 4, 0);
  for (int i = 0; i < 24; ++i) src.px[std::size_t(i)] = 0x00112233u + std::uint32_t(i);
  for (const raster::Order order : {raster::Order::Bgr, raster::Order::Rgb}) {
    TestPicture dst(4, 3, 0x12345678);
    raster::Show(src.S(), {3, 2, 9, 9}, dst.S(), order);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) {
        std::uint32_t want = 0x12345678;
        if (x < 3 && y < 2) {
          const std::uint32_t p = src.At(3 + x, 2 + y);
          want = 0xFF000000u |
                 (order == raster::Order::Bgr ? p
                                              : (p & 0xFF00) | (p & 0xFF) << 16 | (p >> 16 & 0xFF));
        }
        EXPECT_EQ(dst.At(x, y), want) << x << "," << y;
      }
    }
  }
}

// The frame shown in a format given by channel masks: each channel widened by repeating its top
// bits (white stays white, 0x80 is just above the middle), narrowed by dropping its low bits,
// the 8-bit masks the same as the Rgb order, and clipped as the plain copy is.
TEST(Show, InAMaskFormatWidensEachChannel) {
  const struct {
    std::uint32_t red, green, blue;
    std::uint32_t in, want;
  } cases[] = {
      {0x3FF00000, 0xFFC00, 0x3FF, 0xFFFFFF, 0x3FFFFFFF},  // depth 30
      {0x3FF00000, 0xFFC00, 0x3FF, 0x000000, 0},
      {0x3FF00000, 0xFFC00, 0x3FF, 0x0000FF, 0x3FF00000},  // red
      {0x3FF00000, 0xFFC00, 0x3FF, 0x800000, 0x202},       // blue 0x80
      {0x3FF, 0xFFC00, 0x3FF00000, 0x010203, 0x40200C},    // red and blue swapped
      {0xFF0000, 0xFF00, 0xFF, 0x112233, 0x332211},        // depth 24
      {0xF800, 0x7E0, 0x1F, 0xFFFFFF, 0xFFFF},             // 5-6-5
      {0xF800, 0x7E0, 0x1F, 0x0C4484, 0x8221},
  };
  for (const auto& c : cases) {
    const raster::MaskFormat format(c.red, c.green, c.blue);
    EXPECT_EQ(format.Pixel(c.in), c.want) << std::hex << c.red << " " << c.in;
  }
  TestPicture src(6, 4, 0);
  for (int i = 0; i < 24; ++i) src.px[std::size_t(i)] = 0x00112233u + std::uint32_t(i) * 0x010307;
  TestPicture plain(4, 3, 0x12345678), masked(4, 3, 0x12345678);
  raster::Show(src.S(), {3, 2, 9, 9}, plain.S(), raster::Order::Rgb);
  raster::Show(src.S(), {3, 2, 9, 9}, masked.S(), raster::MaskFormat(0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool shown = x < 3 && y < 2;
      EXPECT_EQ(masked.At(x, y), shown ? plain.At(x, y) & 0xFFFFFF : 0x12345678u) << x << "," << y;
    }
  }
}

// One-bit pictures widened: every pixel against its bit, at offsets and clips that cut bytes
// anywhere, and far away.
TEST(Widen, EveryPixelIsItsBitsColourClippedForAnyCoordinates) {
  const int w = 21, h = 5;  // three bytes a row, the last one partly used
  std::vector<unsigned char> bits(3 * h);
  std::mt19937 rng(7);
  for (unsigned char& b : bits) b = static_cast<unsigned char>(rng());
  const raster::Bits src{bits.data(), w, h, 3, 0x112233, 0xFFFFFF};
  const struct {
    int x, y;
    TRect clip;
  } cases[] = {{0, 0, {0, 0, 40, 12}}, {3, 2, {0, 0, 40, 12}},  {-5, -1, {0, 0, 40, 12}},
               {1, 1, {4, 2, 17, 5}},  {30, 9, {0, 0, 40, 12}}, {-13, 0, {2, 0, 6, 12}},
               {0, 0, {9, 0, 10, 12}}};
  for (const auto& c : cases) {
    TestPicture img(40, 12, 0xABCDEF);
    const TRect got = raster::Widen(img.S(), c.clip, c.x, c.y, src);
    const TRect want = Intersect(Intersect({c.x, c.y, c.x + w, c.y + h}, c.clip), {0, 0, 40, 12});
    EXPECT_EQ(got, want) << c.x << "," << c.y;
    int wrong = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 40; ++x) {
        std::uint32_t expect = 0xABCDEF;
        if (want.Contains(x, y)) {
          const int bx = x - c.x, by = y - c.y;
          expect = bits[std::size_t(by) * 3 + bx / 8] >> (7 - bx % 8) & 1 ? src.one : src.zero;
        }
        wrong += img.At(x, y) != expect;
      }
    }
    EXPECT_EQ(wrong, 0) << c.x << "," << c.y;
  }
  TestPicture img(40, 12, 0);
  EXPECT_EQ(raster::Widen(img.S(), {0, 0, 40, 12}, INT_MAX, INT_MIN, src), TRect{});
  EXPECT_EQ(raster::Widen(img.S(), {0, 0, 40, 12}, INT_MIN, 0, src), TRect{});
}

// The set bits of each 10 x 10 block, for widths that end a row anywhere in a byte.
TEST(OnesPerTenByTen, EveryBlockAgainstItsBits) {
  std::mt19937 rng(11);
  for (const int w : {10, 23, 30, 64, 75, 705}) {
    const int h = 21, stride = (w + 7) / 8;
    std::vector<unsigned char> bits(std::size_t(stride) * h);
    for (unsigned char& b : bits) b = static_cast<unsigned char>(rng());
    const std::vector<int> got = raster::OnesPerTenByTen({bits.data(), w, h, stride, 0, 1});
    ASSERT_EQ(got.size(), std::size_t(w / 10) * 2) << w;
    int wrong = 0;
    for (int ty = 0; ty < 2; ++ty) {
      for (int tx = 0; tx < w / 10; ++tx) {
        int want = 0;
        for (int y = ty * 10; y < ty * 10 + 10; ++y) {
          for (int x = tx * 10; x < tx * 10 + 10; ++x) {
            want += bits[std::size_t(y) * stride + x / 8] >> (7 - x % 8) & 1;
          }
        }
        wrong += got[std::size_t(ty) * (w / 10) + tx] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << w;
  }
}

// A bitmap held one bit a pixel is widened before its own canvas is first used, so whatever is
// done on it, through a canvas pointer taken before, acts on the picture and is reported.
TEST(OneBitBitmap, ItsCanvasWidensItBeforeItIsUsed) {
  const int w = 16, h = 4;
  // Left half black, right half white, every row.
  const std::vector<unsigned char> bits(2 * h, 0);
  std::vector<unsigned char> half(bits);
  for (int y = 0; y < h; ++y) half[std::size_t(y) * 2 + 1] = 0xFF;
  const struct {
    const char* what;
    std::function<void(TCanvas&)> act;
    int x, y;  // a pixel it must make green
  } cases[] = {
      {"FillRect",
       [](TCanvas& c) {
         c.FillRect({1, 1, 3, 3});
       },
       2, 2},
      {"LineTo",
       [](TCanvas& c) {
         c.Pen->Color = 0x00FF00;
         c.MoveTo(0, 0);
         c.LineTo(5, 0);
       },
       3, 0},
      {"FloodFill", [](TCanvas& c) { c.FloodFill(12, 1, 0xFFFFFF, fsSurface); }, 15, 3},
      {"SetClip then FillRect",
       [](TCanvas& c) {
         c.SetClip({0, 0, 4, 4});
         c.FillRect({0, 0, 16, 4});
       },
       3, 3},
  };
  for (const auto& c : cases) {
    TBitmap b;
    TCanvas* const canvas = b.Canvas;
    b.SetBits(w, h, half, 0x000000, 0xFFFFFF);
    ASSERT_NE(b.Bits(), nullptr);
    EXPECT_EQ(canvas->Pixels(12, 0), TColor(0xFFFFFF)) << c.what;
    b.SetBits(w, h, half, 0x000000, 0xFFFFFF);
    TRect told;
    b.OnChange = [&told](const TRect& r) { told = r; };
    canvas->Brush->Color = 0x00FF00;
    c.act(*canvas);
    EXPECT_EQ(b.Bits(), nullptr) << c.what;
    EXPECT_EQ(b.Pixels()[c.y * w + c.x], TColor(0x00FF00)) << c.what;
    EXPECT_TRUE(told.Contains(c.x, c.y)) << c.what;
    EXPECT_EQ(b.Pixels()[3 * w + 6], TColor(0x000000)) << c.what;  // untouched
  }
  TBitmap b;
  b.SetBits(w, h, bits, 0x000000, 0xFFFFFF);
  b.Canvas->SetClip({0, 0, 4, 4});
  b.Canvas->FillRect({0, 0, 16, 4});
  EXPECT_EQ(b.Pixels()[2], TColor(0xFFFFFF));
  EXPECT_EQ(b.Pixels()[5], TColor(0x000000));  // outside the clip set after widening
}

}  // namespace
