#include "assets/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

// The palette is worked out in light, not in levels: every channel is an amount of light from 0 to
// 1, mixed linearly, and only at the end turned into an 8-bit level by the tone curve
//   level = 255 * light^0.81.
// Rows turn through the hues, columns through the lightness:
//   column 34        the pure hue, its strong channels at 255 * (34/34.5)^0.81 = 252;
//   columns 0..33    the hue dimmed: light = hue * x / 34.5, column 0 all but black;
//   columns 35..69   the hue at full strength washed towards white:
//                    light = hue + (1 - hue) * (x - 34.6) / 34.6, so column 69 stops at 254.
// Dimming in light makes the dark side fall off like (x/34)^0.8 in levels.

namespace pk {
namespace {

constexpr double kTone = 0.81;
constexpr double kShadeSpan = 34.5;
constexpr double kTintStart = 34.6;
constexpr double kTintSpan = 34.6;
// Column 0 keeps a glimmer of light, so that even the darkest colour is not pure black.
constexpr double kEdgeGlow = 0.0012;

// The hue down the rows, as a position on the colour wheel: 0 red, 1 yellow, 2 green, 3 cyan,
// 4 blue, 5 magenta, 6 red again. The pure colours sit on rows 33, 66, 100, 133 and 166; in between
// the position runs linearly through these points, which set how far each band has turned by its
// middle (a band is about 33 rows, so the wheel turns about 0.03 per row).
struct HueKnot {
  int row;
  double hue;
};
constexpr HueKnot kHueKnots[] = {
    {0, 0.0},     {17, 0.5147},  {33, 1.0},     {50, 1.5098}, {66, 2.0},
    {83, 2.4707}, {100, 3.0},    {116, 3.5098}, {133, 4.0},   {150, 4.4902},
    {166, 5.0},   {183, 5.4853}, {199, 5.9746},
};
static_assert(std::size(kHueKnots) >= 2 && kHueKnots[0].row == 0 &&
              kHueKnots[std::size(kHueKnots) - 1].row == kPaletteHeight - 1);

double HueOfRow(int y) {
  std::size_t i = 1;
  while (i + 1 < std::size(kHueKnots) && kHueKnots[i].row < y) ++i;
  const HueKnot& a = kHueKnots[i - 1];
  const HueKnot& b = kHueKnots[i];
  return a.hue + (b.hue - a.hue) * (y - a.row) / (b.row - a.row);
}

// The light of the pure hue in red, green and blue: one channel full, one empty, one in between.
std::array<double, 3> HueLight(double hue) {
  const int band = std::clamp(static_cast<int>(hue), 0, 5);
  const double f = hue - band;
  switch (band) {
    case 0:
      return {1.0, f, 0.0};
    case 1:
      return {1.0 - f, 1.0, 0.0};
    case 2:
      return {0.0, 1.0, f};
    case 3:
      return {0.0, 1.0 - f, 1.0};
    case 4:
      return {f, 0.0, 1.0};
    default:
      return {1.0, 0.0, 1.0 - f};
  }
}

// Nearest whole level of a level from 0 to 255.
std::uint32_t Round(double level) {
  return static_cast<std::uint32_t>(level + 0.5);
}

// The 8-bit level of an amount of light.
std::uint32_t Level(double light) {
  return Round(255.0 * std::pow(light, kTone));
}

}  // namespace

void MakePalette(std::uint32_t* pixels) {
  // Per column, the parts of the rule that do not depend on the hue. The tone curve is a power, so
  // a dimmed channel's level is its pure level times the column's factor: dim_level[x] is the level
  // of full light dimmed for column x. On the right, a channel that is off in the hue shows just
  // the column's whiteness (wash_level), a full one stays at 255; only the in-between channel of
  // each row needs its own power.
  std::array<double, kPaletteWidth> dim_level{};
  std::array<double, kPaletteWidth> wash{};
  std::array<std::uint32_t, kPaletteWidth> wash_level{};
  for (int x = 0; x < kPaletteWidth; ++x) {
    if (x < 35) {
      dim_level[x] = 255.0 * std::pow(x == 0 ? kEdgeGlow : x / kShadeSpan, kTone);
    } else {
      wash[x] = (x - kTintStart) / kTintSpan;
      wash_level[x] = Level(wash[x]);
    }
  }
  for (int y = 0; y < kPaletteHeight; ++y) {
    const std::array<double, 3> hue = HueLight(HueOfRow(y));
    std::array<double, 3> toned;
    for (int c = 0; c < 3; ++c) toned[c] = std::pow(hue[c], kTone);
    std::uint32_t* row = pixels + y * kPaletteWidth;
    for (int x = 0; x < kPaletteWidth; ++x) {
      std::uint32_t colour = 0;
      for (int c = 0; c < 3; ++c) {
        std::uint32_t level;
        if (x < 35) {
          level = Round(toned[c] * dim_level[x]);
        } else if (hue[c] == 0.0) {
          level = wash_level[x];
        } else if (hue[c] == 1.0) {
          level = 255;
        } else {
          level = Level(hue[c] + (1.0 - hue[c]) * wash[x]);
        }
        colour |= level << (8 * c);
      }
      row[x] = colour;
    }
  }
}

}  // namespace pk
