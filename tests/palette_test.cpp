// The colour palette: its telling colours exactly, its ends (never pure black or white), its
// structure (dimmed hue on the left, pure hue in column 34, washed hue on the right), its
// smoothness, and how little it is bent from its plain rule to meet the telling colours.
#include "assets/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <vector>

namespace {

constexpr int kW = pk::kPaletteWidth;
constexpr int kH = pk::kPaletteHeight;

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pure white beforehand: a pixel the palette forgets shows up as white.
    pixels_.assign(kW * kH, 0x00FFFFFFu);
    pk::MakePalette(pixels_.data());
    plain_.assign(kW * kH, 0x00FFFFFFu);
    pk::MakePlainPalette(plain_.data());
  }
  std::uint32_t At(int x, int y) const { return pixels_[y * kW + x]; }
  // Channel c (0 red, 1 green, 2 blue) of the pixel at (x, y).
  int Channel(int x, int y, int c) const { return (At(x, y) >> (8 * c)) & 0xFF; }
  // The same channel of the plain rule.
  int Plain(int x, int y, int c) const { return (plain_[y * kW + x] >> (8 * c)) & 0xFF; }

  std::vector<std::uint32_t> pixels_;
  std::vector<std::uint32_t> plain_;
};

TEST_F(PaletteTest, MatchesTheTellingColours) {
  constexpr int kCols[10] = {0, 10, 17, 25, 34, 35, 45, 52, 60, 69};
  struct Row {
    int y;
    std::uint32_t rgb[10];  // 0xRRGGBB, red first
  };
  constexpr Row kRows[] = {
      {0,
       {0x010000, 0x5D0000, 0x900000, 0xC40000, 0xFC0000, 0xFF0707, 0xFF6060, 0xFF9191, 0xFFC6C6,
        0xFFFEFE}},
      {17,
       {0x010100, 0x5D3600, 0x905300, 0xC47300, 0xFC9300, 0xFF9707, 0xFFB660, 0xFFCC91, 0xFFE4C6,
        0xFFFFFE}},
      {33,
       {0x010100, 0x5D5D00, 0x909000, 0xC4C400, 0xFCFC00, 0xFFFF07, 0xFFFF60, 0xFFFF91, 0xFFFFC6,
        0xFFFFFE}},
      {50,
       {0x010100, 0x355D00, 0x509000, 0x6EC400, 0x8DFC00, 0x91FF07, 0xB3FF60, 0xC9FF91, 0xE3FFC6,
        0xFFFFFE}},
      {66,
       {0x000100, 0x005D00, 0x009000, 0x00C400, 0x00FC00, 0x07FF07, 0x60FF60, 0x91FF91, 0xC6FFC6,
        0xFEFFFE}},
      {83,
       {0x000101, 0x005D33, 0x00904E, 0x00C46B, 0x00FC89, 0x07FF8C, 0x60FFAF, 0x91FFC7, 0xC6FFE1,
        0xFEFFFF}},
      {100,
       {0x000101, 0x005D5D, 0x009090, 0x00C4C4, 0x00FCFC, 0x07FFFF, 0x60FFFF, 0x91FFFF, 0xC6FFFF,
        0xFEFFFF}},
      {116,
       {0x000101, 0x00355D, 0x005090, 0x006EC4, 0x008DFC, 0x0791FF, 0x60B3FF, 0x91C9FF, 0xC6E3FF,
        0xFEFFFF}},
      {133,
       {0x000001, 0x00005D, 0x000090, 0x0000C4, 0x0000FC, 0x0707FF, 0x6060FF, 0x9191FF, 0xC6C6FF,
        0xFEFEFF}},
      {150,
       {0x010001, 0x35005D, 0x500090, 0x6E00C4, 0x8D00FC, 0x9107FF, 0xB360FF, 0xC991FF, 0xE3C6FF,
        0xFFFEFF}},
      {166,
       {0x010001, 0x5D005D, 0x900090, 0xC400C4, 0xFC00FC, 0xFF07FF, 0xFF60FF, 0xFF91FF, 0xFFC6FF,
        0xFFFEFF}},
      {183,
       {0x010001, 0x5D0036, 0x900053, 0xC40073, 0xFC0093, 0xFF0797, 0xFF60B6, 0xFF91CC, 0xFFC6E4,
        0xFFFEFF}},
      {199,
       {0x010000, 0x5D0005, 0x900008, 0xC4000A, 0xFC000C, 0xFF0712, 0xFF6065, 0xFF9195, 0xFFC6C8,
        0xFFFEFE}},
  };
  for (const Row& row : kRows) {
    for (int i = 0; i < 10; ++i) {
      const int x = kCols[i];
      const std::uint32_t got = std::uint32_t(Channel(x, row.y, 0)) << 16 |
                                std::uint32_t(Channel(x, row.y, 1)) << 8 |
                                std::uint32_t(Channel(x, row.y, 2));
      EXPECT_EQ(got, row.rgb[i]) << std::hex << std::uppercase << "row " << std::dec << row.y
                                 << " column " << x << ": got #" << std::hex << got << ", want #"
                                 << row.rgb[i];
    }
  }
}

TEST_F(PaletteTest, NoPixelIsPureBlackOrPureWhite) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      EXPECT_NE(At(x, y), 0x000000u) << "black at " << x << "," << y;
      EXPECT_NE(At(x, y), 0xFFFFFFu) << "white at " << x << "," << y;
      EXPECT_EQ(At(x, y) >> 24, 0u) << "top byte set at " << x << "," << y;
    }
  }
}

// Column 34 is the pure hue at 252; to its left the same colour dimmed by about (x/34)^0.8, to its
// right the channels that are strong at 252 stand at 255 while the others rise towards white.
TEST_F(PaletteTest, DimsToTheLeftAndWashesToTheRightOfThePureHue) {
  for (int y = 0; y < kH; ++y) {
    int strongest = 0;
    for (int c = 0; c < 3; ++c) strongest = std::max(strongest, Channel(34, y, c));
    ASSERT_EQ(strongest, 252) << "row " << y;
    for (int c = 0; c < 3; ++c) {
      const int pure = Channel(34, y, c);
      for (int x = 0; x < 34; ++x) {
        const double dimmed = pure * std::pow(x / 34.0, 0.8);
        EXPECT_LE(std::abs(Channel(x, y, c) - dimmed), 3.0)
            << "row " << y << " column " << x << " channel " << c;
      }
      for (int x = 35; x < kW; ++x) {
        if (pure == 252) {
          EXPECT_EQ(Channel(x, y, c), 255) << "row " << y << " column " << x;
        } else {
          EXPECT_GE(Channel(x, y, c), pure) << "row " << y << " column " << x;
        }
      }
    }
  }
}

// The steepest honest steps are the first ones off zero on the tone curve (level = 255 *
// light^0.81): one column of the 34.5-column dimming, 255 * (1/34.5)^0.81 = 14.5 levels, or one row
// of a hue band of about 33 rows, 255 * (1/33)^0.81 = 15 levels. With a level of rounding no step
// between neighbours exceeds 16; a larger one is a seam or a band. Along a row every channel only
// brightens.
TEST_F(PaletteTest, NeighboursDifferByLittleAndRowsOnlyBrighten) {
  constexpr int kMaxStep = 16;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int v = Channel(x, y, c);
        if (x + 1 < kW) {
          const int right = Channel(x + 1, y, c);
          EXPECT_GE(right, v) << "darker to the right of " << x << "," << y << " channel " << c;
          EXPECT_LE(right - v, kMaxStep) << "step right of " << x << "," << y << " channel " << c;
        }
        if (y + 1 < kH) {
          EXPECT_LE(std::abs(Channel(x, y + 1, c) - v), kMaxStep)
              << "step below " << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

// Bent through the telling colours, the palette stays the rule: every channel within a level of
// it, every step between neighbours within two levels of the rule's step in the same place, and no
// step along the rows or down the columns steeper than the rule's steepest there.
TEST_F(PaletteTest, StaysWithinALevelOfThePlainRule) {
  int steepest[2] = {0, 0}, plain_steepest[2] = {0, 0};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int v = Channel(x, y, c), p = Plain(x, y, c);
        EXPECT_LE(std::abs(v - p), 1) << "at " << x << "," << y << " channel " << c;
        const std::pair<int, int> next[2] = {{x + 1, y}, {x, y + 1}};
        for (int d = 0; d < 2; ++d) {
          const auto [nx, ny] = next[d];
          if (nx >= kW || ny >= kH) continue;
          const int step = Channel(nx, ny, c) - v, plain_step = Plain(nx, ny, c) - p;
          EXPECT_LE(std::abs(step - plain_step), 2)
              << "from " << x << "," << y << " to " << nx << "," << ny << " channel " << c;
          steepest[d] = std::max(steepest[d], std::abs(step));
          plain_steepest[d] = std::max(plain_steepest[d], std::abs(plain_step));
        }
      }
    }
  }
  EXPECT_LE(steepest[0], plain_steepest[0]);
  EXPECT_LE(steepest[1], plain_steepest[1]);
}

}  // namespace
