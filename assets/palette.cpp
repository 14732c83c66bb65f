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
//
// That rule comes within a level of the palette's telling colours (the samples below, on thirteen
// rows and ten columns) but not onto them. So the rule is bent through them: at each sample the
// difference between the sample and the rule's unrounded level is known, and between samples that
// difference is blended linearly, along the rows between sample rows and along the columns between
// sample columns, on each side of the pure hue on its own. Every sample comes out exactly, and as
// the differences stay within about a level and change by a fraction of a level from one pixel to
// the next, the palette keeps the rule's smoothness.

namespace pk {
namespace {

constexpr double kTone = 0.81;
constexpr double kShadeSpan = 34.5;
constexpr double kTintStart = 34.6;
constexpr double kTintSpan = 34.6;
// Column 0 keeps a glimmer of light, so that even the darkest colour is not pure black.
constexpr double kEdgeGlow = 0.0012;
// The first column of the washed side.
constexpr int kTintFirst = 35;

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

// The telling colours, 0xRRGGBB (red first), on the sample rows and columns.
constexpr int kSampleRows[] = {0, 17, 33, 50, 66, 83, 100, 116, 133, 150, 166, 183, 199};
constexpr int kSampleColumns[] = {0, 10, 17, 25, 34, 35, 45, 52, 60, 69};
constexpr std::size_t kRows = std::size(kSampleRows);
constexpr std::size_t kColumns = std::size(kSampleColumns);
// The dimmed side's samples are the first five columns, the washed side's the last five.
constexpr std::size_t kTintSample = 5;
constexpr std::uint32_t kTelling[kRows][kColumns] = {
    {0x010000, 0x5D0000, 0x900000, 0xC40000, 0xFC0000, 0xFF0707, 0xFF6060, 0xFF9191, 0xFFC6C6,
     0xFFFEFE},
    {0x010100, 0x5D3600, 0x905300, 0xC47300, 0xFC9300, 0xFF9707, 0xFFB660, 0xFFCC91, 0xFFE4C6,
     0xFFFFFE},
    {0x010100, 0x5D5D00, 0x909000, 0xC4C400, 0xFCFC00, 0xFFFF07, 0xFFFF60, 0xFFFF91, 0xFFFFC6,
     0xFFFFFE},
    {0x010100, 0x355D00, 0x509000, 0x6EC400, 0x8DFC00, 0x91FF07, 0xB3FF60, 0xC9FF91, 0xE3FFC6,
     0xFFFFFE},
    {0x000100, 0x005D00, 0x009000, 0x00C400, 0x00FC00, 0x07FF07, 0x60FF60, 0x91FF91, 0xC6FFC6,
     0xFEFFFE},
    {0x000101, 0x005D33, 0x00904E, 0x00C46B, 0x00FC89, 0x07FF8C, 0x60FFAF, 0x91FFC7, 0xC6FFE1,
     0xFEFFFF},
    {0x000101, 0x005D5D, 0x009090, 0x00C4C4, 0x00FCFC, 0x07FFFF, 0x60FFFF, 0x91FFFF, 0xC6FFFF,
     0xFEFFFF},
    {0x000101, 0x00355D, 0x005090, 0x006EC4, 0x008DFC, 0x0791FF, 0x60B3FF, 0x91C9FF, 0xC6E3FF,
     0xFEFFFF},
    {0x000001, 0x00005D, 0x000090, 0x0000C4, 0x0000FC, 0x0707FF, 0x6060FF, 0x9191FF, 0xC6C6FF,
     0xFEFEFF},
    {0x010001, 0x35005D, 0x500090, 0x6E00C4, 0x8D00FC, 0x9107FF, 0xB360FF, 0xC991FF, 0xE3C6FF,
     0xFFFEFF},
    {0x010001, 0x5D005D, 0x900090, 0xC400C4, 0xFC00FC, 0xFF07FF, 0xFF60FF, 0xFF91FF, 0xFFC6FF,
     0xFFFEFF},
    {0x010001, 0x5D0036, 0x900053, 0xC40073, 0xFC0093, 0xFF0797, 0xFF60B6, 0xFF91CC, 0xFFC6E4,
     0xFFFEFF},
    {0x010000, 0x5D0005, 0x900008, 0xC4000A, 0xFC000C, 0xFF0712, 0xFF6065, 0xFF9195, 0xFFC6C8,
     0xFFFEFE},
};
static_assert(kSampleRows[0] == 0 && kSampleRows[kRows - 1] == kPaletteHeight - 1);
static_assert(kSampleColumns[0] == 0 && kSampleColumns[kTintSample - 1] == kTintFirst - 1 &&
              kSampleColumns[kTintSample] == kTintFirst &&
              kSampleColumns[kColumns - 1] == kPaletteWidth - 1);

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

// The rule's unrounded levels. Per column, the parts that do not depend on the hue: the tone curve
// is a power, so a dimmed channel's level is its pure level times the column's factor (dim_level,
// the level of full light dimmed for the column). On the right, a channel that is off in the hue
// shows just the column's whiteness (wash_level), a full one stays at 255; only the in-between
// channel of each row needs its own power.
class Rule {
 public:
  Rule() {
    for (int x = 0; x < kPaletteWidth; ++x) {
      if (x < kTintFirst) {
        dim_level_[x] = 255.0 * std::pow(x == 0 ? kEdgeGlow : x / kShadeSpan, kTone);
      } else {
        wash_[x] = (x - kTintStart) / kTintSpan;
        wash_level_[x] = 255.0 * std::pow(wash_[x], kTone);
      }
    }
  }

  struct Row {
    std::array<double, 3> hue;    // light of each channel in the pure hue
    std::array<double, 3> toned;  // the same as a fraction of the full level
  };
  static Row OfRow(int y) {
    Row r;
    r.hue = HueLight(HueOfRow(y));
    for (int c = 0; c < 3; ++c) r.toned[c] = std::pow(r.hue[c], kTone);
    return r;
  }

  double Level(const Row& row, int x, int c) const {
    if (x < kTintFirst) return row.toned[c] * dim_level_[x];
    if (row.hue[c] == 0.0) return wash_level_[x];
    if (row.hue[c] == 1.0) return 255.0;
    return 255.0 * std::pow(row.hue[c] + (1.0 - row.hue[c]) * wash_[x], kTone);
  }

 private:
  std::array<double, kPaletteWidth> dim_level_{};
  std::array<double, kPaletteWidth> wash_{};
  std::array<double, kPaletteWidth> wash_level_{};
};

// The sample segment [i, i + 1] of knots holding v, and how far along it v lies.
template <std::size_t N>
std::pair<std::size_t, double> Segment(const int (&knots)[N], std::size_t first, std::size_t last,
                                       int v) {
  std::size_t i = first;
  while (i + 2 <= last && knots[i + 1] < v) ++i;
  return {i, double(v - knots[i]) / (knots[i + 1] - knots[i])};
}

void Make(std::uint32_t* pixels, bool bent) {
  const Rule rule;
  // How far each telling colour lies from the rule, channel by channel.
  double bend[kRows][kColumns][3];
  for (std::size_t r = 0; r < kRows; ++r) {
    const Rule::Row row = Rule::OfRow(kSampleRows[r]);
    for (std::size_t s = 0; s < kColumns; ++s) {
      const std::uint32_t rgb = kTelling[r][s];
      for (int c = 0; c < 3; ++c) {
        const double want = (rgb >> (16 - 8 * c)) & 0xFF;
        bend[r][s][c] = bent ? want - rule.Level(row, kSampleColumns[s], c) : 0.0;
      }
    }
  }
  // Each column's place between its side's sample columns.
  std::array<std::pair<std::size_t, double>, kPaletteWidth> across;
  for (int x = 0; x < kPaletteWidth; ++x) {
    across[x] = x < kTintFirst ? Segment(kSampleColumns, 0, kTintSample - 1, x)
                               : Segment(kSampleColumns, kTintSample, kColumns - 1, x);
  }
  for (int y = 0; y < kPaletteHeight; ++y) {
    const Rule::Row row = Rule::OfRow(y);
    const auto [r, down] = Segment(kSampleRows, 0, kRows - 1, y);
    // The bend at each sample column, blended between the sample rows above and below.
    double at_row[kColumns][3];
    for (std::size_t s = 0; s < kColumns; ++s) {
      for (int c = 0; c < 3; ++c) {
        at_row[s][c] = bend[r][s][c] + (bend[r + 1][s][c] - bend[r][s][c]) * down;
      }
    }
    std::uint32_t* out = pixels + y * kPaletteWidth;
    for (int x = 0; x < kPaletteWidth; ++x) {
      const auto [s, along] = across[x];
      std::uint32_t colour = 0;
      for (int c = 0; c < 3; ++c) {
        const double b = at_row[s][c] + (at_row[s + 1][c] - at_row[s][c]) * along;
        const double level = std::clamp(rule.Level(row, x, c) + b, 0.0, 255.0);
        colour |= static_cast<std::uint32_t>(level + 0.5) << (8 * c);
      }
      out[x] = colour;
    }
  }
}

}  // namespace

void MakePalette(std::uint32_t* pixels) {
  Make(pixels, true);
}

void MakePlainPalette(std::uint32_t* pixels) {
  Make(pixels, false);
}

}  // namespace pk
