// Every picture of the program: sizes, the tiles and bars by rule, the colouring pages and their
// thumbnails, and the starting looks of the buttons.
#include "assets/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/embedded.h"
#include "platform/png.h"
#include "platform/raster/raster.h"
#include "tests/fixture.h"
#include "tests/regions.h"

namespace {

using pk::Pic;

TColor At(const TBitmap& b, int x, int y) {
  return b.Pixels()[y * b.Width() + x];
}

TEST(Pictures, EveryPictureHasItsSize) {
  struct Size {
    Pic pic;
    int w, h;
  };
  std::vector<Size> sizes = {
      {Pic::PenUp, 70, 70},      {Pic::PenDown, 70, 70},  {Pic::EraserUp, 70, 70},
      {Pic::EraserDown, 70, 70}, {Pic::KettleUp, 70, 70}, {Pic::KettleDown, 70, 70},
      {Pic::ThinUp, 70, 30},     {Pic::ThinDown, 70, 30}, {Pic::MediumUp, 70, 30},
      {Pic::MediumDown, 70, 30}, {Pic::ThickUp, 70, 30},  {Pic::ThickDown, 70, 30},
      {Pic::Palette, 70, 200},   {Pic::Blank, 70, 50},    {Pic::Title, 786, 22},
      {Pic::Info, 224, 54},      {Pic::Icon32, 32, 32},
  };
  for (std::size_t i = 0; i < pk::kPageCount; ++i) {
    sizes.push_back({pk::PagePic(i), 700, 500});
    sizes.push_back({pk::ThumbPic(i), 70, 50});
  }
  ASSERT_EQ(sizes.size(), std::size_t(Pic::Count));
  for (const Size& s : sizes) {
    EXPECT_EQ(pk::Picture(s.pic).Width(), s.w) << int(s.pic);
    EXPECT_EQ(pk::Picture(s.pic).Height(), s.h) << int(s.pic);
  }
}

// The embedded PNG file of that name decoded into b; false when it is missing or broken.
bool Embedded(std::string_view name, TBitmap& b) {
  for (std::size_t i = 0; i < pk::kEmbeddedFileCount; ++i) {
    if (std::string_view(pk::kEmbeddedFiles[i].name) == name) {
      return pk::DecodePng(pk::kEmbeddedFiles[i].data, pk::kEmbeddedFiles[i].size, b);
    }
  }
  return false;
}

TEST(Pictures, EveryDrawingIsBuiltIn) {
  const char* names[] = {"page_drakon", "page_mash",   "page_bug",    "page_bird",
                         "page_snail",  "icon_pencil", "icon_eraser", "icon_kettle",
                         "title",       "info",        "logo_16",     "logo_32"};
  for (const char* name : names) {
    TBitmap b;
    EXPECT_TRUE(Embedded(name, b)) << name;
  }
}

TEST(Pictures, TilesHaveTheirRaisedFrameAndExactBackground) {
  const struct {
    Pic pic;
    TColor background;
  } tiles[] = {{Pic::PenUp, pk::kTileUp},    {Pic::PenDown, pk::kTileDown},
               {Pic::EraserUp, pk::kTileUp}, {Pic::EraserDown, pk::kTileDown},
               {Pic::KettleUp, pk::kTileUp}, {Pic::KettleDown, pk::kTileDown},
               {Pic::ThinUp, pk::kTileUp},   {Pic::ThinDown, pk::kTileDown},
               {Pic::MediumUp, pk::kTileUp}, {Pic::MediumDown, pk::kTileDown},
               {Pic::ThickUp, pk::kTileUp},  {Pic::ThickDown, pk::kTileDown}};
  EXPECT_EQ(pk::kTileUp, RGB(0xE6, 0xE6, 0xE6));
  EXPECT_EQ(pk::kTileDown, RGB(0x66, 0x9E, 0xC2));
  for (const auto& t : tiles) {
    const TBitmap& b = pk::Picture(t.pic);
    const int w = b.Width(), h = b.Height();
    SCOPED_TRACE(int(t.pic));
    for (int i = 0; i < w; ++i) {
      EXPECT_EQ(At(b, i, 0), clWhite);
      EXPECT_EQ(At(b, i, 1), i == w - 1 ? clBlack : clWhite);
      EXPECT_EQ(At(b, i, h - 2), i == 0 ? clWhite : i == 1 ? clWhite : clBlack);
      EXPECT_EQ(At(b, i, h - 1), i == 0 ? clWhite : clBlack);
    }
    for (int j = 0; j < h; ++j) {
      EXPECT_EQ(At(b, 0, j), clWhite);
      EXPECT_EQ(At(b, 1, j), j == h - 1 ? clBlack : clWhite);
      EXPECT_EQ(At(b, w - 2, j), j <= 1 ? clWhite : clBlack);
      EXPECT_EQ(At(b, w - 1, j), j == 0 ? clWhite : clBlack);
    }
    // The icons keep clear of a margin inside the frame.
    for (int i = 2; i < w - 2; ++i) {
      EXPECT_EQ(At(b, i, 2), t.background);
      EXPECT_EQ(At(b, i, h - 3), t.background);
    }
  }
}

TEST(Pictures, WidthBarsAreBlackRowsFromEightToSixtyOne) {
  const struct {
    Pic up, down;
    int first, last;
  } bars[] = {{Pic::ThinUp, Pic::ThinDown, 14, 14},
              {Pic::MediumUp, Pic::MediumDown, 13, 15},
              {Pic::ThickUp, Pic::ThickDown, 12, 17}};
  for (const auto& bar : bars) {
    for (Pic p : {bar.up, bar.down}) {
      const TBitmap& b = pk::Picture(p);
      const TColor bg = p == bar.up ? pk::kTileUp : pk::kTileDown;
      for (int y = 2; y < 28; ++y) {
        for (int x = 2; x < 68; ++x) {
          const bool in = y >= bar.first && y <= bar.last && x >= 8 && x <= 61;
          ASSERT_EQ(At(b, x, y), in ? clBlack : bg) << int(p) << " " << x << "," << y;
        }
      }
    }
  }
}

// Pairs of white areas that meet only at a corner: a 2 x 2 block with white pixels of two areas on
// one diagonal and black ones on the other. Each pair with the first such block's top-left pixel.
std::map<std::pair<int, int>, TPoint> CornerContacts(const TBitmap& b,
                                                     const regions::Labels& white) {
  std::map<std::pair<int, int>, TPoint> pairs;
  const int w = b.Width(), h = b.Height();
  for (int y = 0; y + 1 < h; ++y) {
    for (int x = 0; x + 1 < w; ++x) {
      const int a = white.At(x, y), r = white.At(x + 1, y);
      const int d = white.At(x, y + 1), dr = white.At(x + 1, y + 1);
      std::pair<int, int> pair;
      if (a >= 0 && dr >= 0 && r < 0 && d < 0) {
        pair = std::minmax(a, dr);
      } else if (r >= 0 && d >= 0 && a < 0 && dr < 0) {
        pair = std::minmax(r, d);
      } else {
        continue;
      }
      pairs.try_emplace(pair, TPoint{x, y});
    }
  }
  return pairs;
}

// Pure black outlines on pure white, white corners, the white areas (joined through edge
// neighbours) of each page, none too small, and in every page but the bird a few that touch
// another only at a corner, where the kettle stops; and the thumbnails.
TEST(Pictures, ColouringPages) {
  const struct {
    Pic page, thumb;
    int areas;
    int corner_pairs;  // pairs of areas that meet only at a corner
    int corner_areas;  // areas in those pairs
  } pages[] = {{pk::PagePic(0), pk::ThumbPic(0), 63, 2, 3},  // the flag on the mountain
               {pk::PagePic(1), pk::ThumbPic(1), 63, 1, 2},  // the kite in the tree
               {pk::PagePic(2), pk::ThumbPic(2), 82, 1, 2},  // the middle of the big flower
               {pk::PagePic(3), pk::ThumbPic(3), 42, 0, 0},
               {pk::PagePic(4), pk::ThumbPic(4), 86, 2, 3}};  // the flag on the hill
  for (const auto& p : pages) {
    const TBitmap& b = pk::Picture(p.page);
    SCOPED_TRACE(int(p.page));
    int black = 0, other = 0;
    for (int i = 0; i < 700 * 500; ++i) {
      black += b.Pixels()[i] == clBlack;
      other += b.Pixels()[i] != clBlack && b.Pixels()[i] != clWhite;
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(black, 5000);  // a drawing, not a blank page
    for (auto [x, y] : {std::pair{0, 0}, {699, 0}, {0, 499}, {699, 499}}) {
      EXPECT_EQ(At(b, x, y), clWhite);
    }
    const regions::Labels white(b.Pixels(), 700, 500, clWhite);
    EXPECT_EQ(int(white.Regions().size()), p.areas);
    const auto contacts = CornerContacts(b, white);
    std::set<int> touching;
    for (const auto& [pair, at] : contacts) {
      touching.insert({pair.first, pair.second});
      // The kettle poured into one of the two stops at the corner: it fills exactly its own
      // area and leaves the other white.
      constexpr TColor kPoured = RGB(0xE0, 0x20, 0x20);
      std::vector<std::uint32_t> copy(b.Pixels(), b.Pixels() + 700 * 500);
      const raster::Surface s{copy.data(), 700, 500, 700};
      const regions::Region& one = white.Regions()[pair.first];
      const regions::Region& other = white.Regions()[pair.second];
      raster::FloodFill(s, s.Bounds(), one.seed.X, one.seed.Y, clWhite, kPoured);
      EXPECT_EQ(std::count(copy.begin(), copy.end(), kPoured), one.pixels)
          << "at " << at.X << "," << at.Y;
      EXPECT_EQ(copy[other.seed.Y * 700 + other.seed.X], clWhite) << "at " << at.X << "," << at.Y;
    }
    EXPECT_EQ(int(contacts.size()), p.corner_pairs);
    EXPECT_EQ(int(touching.size()), p.corner_areas);
    int smallest = 700 * 500;
    for (const regions::Region& r : white.Regions()) smallest = std::min(smallest, r.pixels);
    EXPECT_GE(smallest, 30);
    // The thumbnail is the page reduced to a tenth, each 10 x 10 block averaged.
    const TBitmap& t = pk::Picture(p.thumb);
    for (int ty = 0; ty < 50; ++ty) {
      for (int tx = 0; tx < 70; ++tx) {
        int whites = 0;
        for (int y = 0; y < 10; ++y) {
          for (int x = 0; x < 10; ++x) whites += At(b, tx * 10 + x, ty * 10 + y) == clWhite;
        }
        const int grey = (whites * 255 + 50) / 100;
        ASSERT_EQ(At(t, tx, ty), RGB(grey, grey, grey)) << tx << "," << ty;
      }
    }
  }
  const TBitmap& blank = pk::Picture(Pic::Blank);
  EXPECT_TRUE(
      std::all_of(blank.Pixels(), blank.Pixels() + 3500, [](TColor c) { return c == clWhite; }));
}

// The window's icon and the two files installed for the desktop.
TEST(Pictures, ProgramIconHasTransparentCornersAndFewColours) {
  TBitmap small, large;
  ASSERT_TRUE(Embedded("logo_16", small));
  ASSERT_TRUE(Embedded("logo_32", large));
  EXPECT_EQ(small.Width(), 16);
  EXPECT_EQ(small.Height(), 16);
  EXPECT_TRUE(
      std::equal(large.Pixels(), large.Pixels() + 32 * 32, pk::Picture(Pic::Icon32).Pixels()));
  for (const TBitmap* icon : {&small, &large}) {
    const TBitmap& b = *icon;
    std::vector<TColor> colours;
    int opaque = 0;
    for (int i = 0; i < b.Width() * b.Height(); ++i) {
      const TColor c = b.Pixels()[i];
      const TColor a = c >> 24;
      EXPECT_TRUE(a == 0 || a == 255);
      if (a == 0) continue;
      ++opaque;
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(opaque, b.Width() * b.Height() / 4);
    EXPECT_EQ(At(b, 0, 0) >> 24, 0u);
    // Mostly red: a ladybird.
    int red = 0;
    for (int i = 0; i < b.Width() * b.Height(); ++i) {
      const TColor c = b.Pixels()[i];
      red += (c >> 24) && GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
    EXPECT_GT(red, opaque / 4);
  }
}

using StartingLooks = FormTest;

TEST_F(StartingLooks, ButtonsStartAsTheHoldersOfPencilAndWidthFive) {
  const std::pair<TImage*, TImage*> looks[] = {
      {form->ImagePEN, form->ImageP2}, {form->ImageERA, form->ImageE1},
      {form->ImageZAL, form->ImageZ1}, {form->ImageL1, form->ImageL11},
      {form->ImageL2, form->ImageL22}, {form->ImageL3, form->ImageL31}};
  for (auto [button, holder] : looks) {
    const TBitmap* a = button->Picture->Bitmap;
    const TBitmap* b = holder->Picture->Bitmap;
    ASSERT_EQ(a->Width(), b->Width());
    ASSERT_EQ(a->Height(), b->Height());
    EXPECT_TRUE(std::equal(a->Pixels(), a->Pixels() + a->Width() * a->Height(), b->Pixels()))
        << button->Name;
  }
  // Selected and unselected looks differ.
  EXPECT_FALSE(std::equal(form->ImageP1->Picture->Bitmap->Pixels(),
                          form->ImageP1->Picture->Bitmap->Pixels() + 4900,
                          form->ImageP2->Picture->Bitmap->Pixels()));
}

}  // namespace
