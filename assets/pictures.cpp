#include "assets/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "assets/embedded.h"
#include "assets/palette.h"
#include "platform/png.h"

namespace pk {

namespace {

// A tile of the given size and background with its raised 2-pixel frame.
void MakeTile(TBitmap& b, int width, int height, TColor background) {
  b.SetSize(width, height);
  std::uint32_t* p = b.Pixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool ring = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      // Light along the first row and column to their ends, and along the second row and
      // column but for their last pixel; dark for the rest of the ring.
      const bool light =
          y == 0 || x == 0 || (y == 1 && x <= width - 2) || (x == 1 && y <= height - 2);
      p[y * width + x] = !ring ? background : light ? clWhite : clBlack;
    }
  }
}

}  // namespace

void MakeThumbnail(TBitmap& thumb, const TBitmap& page) {
  const int w = page.Width() / 10, h = page.Height() / 10;
  thumb.SetSize(w, h);
  // A page held one bit a pixel is read as it is held.
  const raster::Bits* bits = page.Bits();
  const std::vector<int> ones = bits ? raster::OnesPerTenByTen(*bits) : std::vector<int>();
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      int r = 0, g = 0, b = 0;
      if (bits) {
        const int one = ones[std::size_t(ty) * w + tx], zero = 100 - one;
        r = one * GetRValue(bits->one) + zero * GetRValue(bits->zero);
        g = one * GetGValue(bits->one) + zero * GetGValue(bits->zero);
        b = one * GetBValue(bits->one) + zero * GetBValue(bits->zero);
      } else {
        for (int y = ty * 10; y < ty * 10 + 10; ++y) {
          const std::uint32_t* row = page.Pixels() + std::size_t(y) * page.Width() + tx * 10;
          for (int x = 0; x < 10; ++x) {
            r += GetRValue(row[x]);
            g += GetGValue(row[x]);
            b += GetBValue(row[x]);
          }
        }
      }
      // The block's mean Rec. 601 luma, rounded.
      const int grey = (299 * r + 587 * g + 114 * b + 50000) / 100000;
      thumb.Pixels()[ty * w + tx] = RGB(grey, grey, grey);
    }
  }
}

namespace {

// The embedded PNG of that name decoded, or false when it is missing or broken.
bool Load(std::string_view name, TBitmap& b) {
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (name == kEmbeddedFiles[i].name) {
      return DecodePng(kEmbeddedFiles[i].data, kEmbeddedFiles[i].size, b);
    }
  }
  return false;
}

// An opaque picture from its PNG; a plain one of the right size if the PNG is missing.
void LoadOpaque(std::string_view name, TBitmap& b, int width, int height, TColor fallback) {
  if (!Load(name, b) || b.Width() != width || b.Height() != height) {
    b.SetSize(0, 0);
    b.SetSize(width, height, fallback);
    return;
  }
  if (const raster::Bits* bits = b.Bits()) {
    const raster::Bits held = *bits;
    b.SetBits(width, height,
              std::vector<unsigned char>(held.bits, held.bits + held.stride * held.height),
              held.zero & 0xFFFFFF, held.one & 0xFFFFFF);
    return;
  }
  std::uint32_t* p = b.Pixels();
  for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) p[i] &= 0xFFFFFF;
}

// Lays an icon with soft edges over a tile.
void Blend(TBitmap& tile, const TBitmap& icon) {
  const int w = std::min(tile.Width(), icon.Width()), h = std::min(tile.Height(), icon.Height());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t s = icon.Pixels()[y * icon.Width() + x];
      const std::uint32_t a = s >> 24;
      if (a == 0) continue;
      std::uint32_t& d = tile.Pixels()[y * tile.Width() + x];
      std::uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
      }
      d = out;
    }
  }
}

void MakeToolTile(TBitmap& b, TColor background, const TBitmap& icon) {
  MakeTile(b, 70, 70, background);
  Blend(b, icon);
}

void MakeWidthTile(TBitmap& b, TColor background, int firstRow, int rows) {
  MakeTile(b, 70, 30, background);
  for (int y = firstRow; y < firstRow + rows; ++y) {
    for (int x = 8; x <= 61; ++x) b.Pixels()[y * 70 + x] = clBlack;
  }
}

}  // namespace

void BuildPictures(PictureSet& set) {
  auto at = [&set](Pic p, std::size_t offset = 0) -> TBitmap& {
    return set[std::size_t(p) + std::size_t(offset)];
  };
  const char* icons[3] = {"icon_pencil", "icon_eraser", "icon_kettle"};
  for (int i = 0; i < 3; ++i) {
    TBitmap icon;
    if (!Load(icons[i], icon)) icon.SetSize(0, 0);
    MakeToolTile(at(Pic::PenUp, 2 * i), kTileUp, icon);
    MakeToolTile(at(Pic::PenDown, 2 * i), kTileDown, icon);
  }
  const int bars[3][2] = {{14, 1}, {13, 3}, {12, 6}};
  for (int i = 0; i < 3; ++i) {
    MakeWidthTile(at(Pic::ThinUp, 2 * i), kTileUp, bars[i][0], bars[i][1]);
    MakeWidthTile(at(Pic::ThinDown, 2 * i), kTileDown, bars[i][0], bars[i][1]);
  }
  at(Pic::Palette).SetSize(kPaletteWidth, kPaletteHeight);
  MakePalette(at(Pic::Palette).Pixels());
  for (std::size_t i = 0; i < kPageCount; ++i) {
    LoadOpaque(kPages[i].file, at(PagePic(i)), 700, 500, clWhite);
    MakeThumbnail(at(ThumbPic(i)), at(PagePic(i)));
  }
  at(Pic::Blank).SetSize(70, 50, clWhite);
  LoadOpaque("title", at(Pic::Title), 786, 22, 0xB9D3BB);
  LoadOpaque("info", at(Pic::Info), 224, 54, 0xDDDFE3);
  if (!Load("logo_32", at(Pic::Icon32))) at(Pic::Icon32).SetSize(32, 32, 0);
}

// The undo button: on a tile, a curved arrow that goes right, turns back below and ends in a
// head pointing left at the top; for redo it is turned round.
void MakeUndoButton(TBitmap& b, bool mirrored, bool greyed) {
  const TColor arrow = greyed ? kArrowGrey : kArrow;
  MakeTile(b, kUndoWidth, kUndoHeight, kTileUp);
  const auto X = [mirrored](int x) { return mirrored ? kUndoWidth - 1 - x : x; };
  TCanvas* c = b.Canvas;
  c->Pen->Color = arrow;
  c->Pen->Width = 6;
  // The shaft: along the top, round a half circle of radius 11 at the right, back along the
  // bottom.
  constexpr int top = 17, bottom = 39, cx = 62, cy = (top + bottom) / 2, r = (bottom - top) / 2;
  c->MoveTo(X(44), top);
  c->LineTo(X(cx), top);
  for (int i = 1; i <= 16; ++i) {
    const double a = 3.14159265358979 * (i / 16.0 - 0.5);
    c->LineTo(X(cx + int(std::lround(r * std::cos(a)))), cy + int(std::lround(r * std::sin(a))));
  }
  c->LineTo(X(48), bottom);
  // The head: a triangle with its tip at the left, 22 pixels high.
  constexpr int tip = 30, base = 47, half = 11;
  c->Brush->Color = arrow;
  for (int y = top - half; y <= top + half; ++y) {
    const int from = tip + (base - tip) * std::abs(y - top) / half;
    c->FillRect(Rect(std::min(X(from), X(base)), y, std::max(X(from), X(base)) + 1, y + 1));
  }
}

const TBitmap& Picture(Pic p) {
  static PictureSet pictures;
  [[maybe_unused]] static const bool built = (BuildPictures(pictures), true);
  return pictures[std::size_t(p)];
}

}  // namespace pk
