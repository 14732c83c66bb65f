// A teacher's own colouring pages: pictures from outside fitted and made black and white, bad
// files refused before they are decoded, and the PNG files of a folder put in the pages' places.
#include "assets/page_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "paint/keeper.h"
#include "platform/files.h"
#include "platform/png.h"
#include "platform/raster/raster.h"
#include "tests/fixture.h"
#include "tests/png_maker.h"
#include "tests/temp_file.h"

namespace {

namespace fs = std::filesystem;
using pngmaker::Bytes;

// A folder of its own for one test, which files are written into.
struct ScratchFolder : TempFolder {
  ScratchFolder() : TempFolder("pk-pages-") {}
  std::string Write(const std::string& name, const Bytes& data) const {
    std::ofstream(path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return (path / name).string();
  }
};

// What was written to a scratch stream.
std::string Text(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += char(c);
  return s;
}

int Lines(const std::string& s) {
  return int(std::count(s.begin(), s.end(), '\n'));
}

std::vector<std::uint32_t> Pixels(const TBitmap& b) {
  std::vector<std::uint32_t> p(b.Pixels(), b.Pixels() + std::size_t(b.Width()) * b.Height());
  for (std::uint32_t& c : p) c &= 0xFFFFFF;
  return p;
}

TColor At(const TBitmap& b, int x, int y) {
  return b.Pixels()[std::size_t(y) * b.Width() + x] & 0xFFFFFF;
}

TEST(PageFitting, CentredKeepingProportionsEnlargedOnlyByWholeFactors) {
  const struct {
    int w, h;
    TRect place;
  } cases[] = {
      {700, 500, {0, 0, 700, 500}},      // as it is
      {350, 250, {0, 0, 700, 500}},      // twice
      {100, 100, {100, 0, 600, 500}},    // five times, the height the limit
      {233, 166, {0, 1, 699, 499}},      // three times
      {400, 300, {150, 100, 550, 400}},  // fits, but not twice: as it is
      {1400, 1000, {0, 0, 700, 500}},    // reduced
      {1400, 500, {0, 125, 700, 375}},   // wider than the page
      {500, 1000, {225, 0, 475, 500}},   // taller
      {701, 2, {0, 249, 700, 251}},
      {8192, 1, {0, 249, 700, 250}},  // never less than a pixel across
      {1, 8192, {349, 0, 350, 500}},
      {0, 10, {}},
  };
  for (const auto& c : cases) {
    const TRect r = raster::FitInto(c.w, c.h, 700, 500);
    EXPECT_EQ(r.Left, c.place.Left) << c.w << " x " << c.h;
    EXPECT_EQ(r.Top, c.place.Top) << c.w << " x " << c.h;
    EXPECT_EQ(r.Right, c.place.Right) << c.w << " x " << c.h;
    EXPECT_EQ(r.Bottom, c.place.Bottom) << c.w << " x " << c.h;
  }
}

TEST(PageFitting, TransparencyIsWhiteAndTheMiddleGreyDecides) {
  // Over white: each pixel (0xAABBGGRR) and what it becomes.
  const std::uint32_t over[][2] = {
      {0xFF102030, 0x102030}, {0x00000000, 0xFFFFFF}, {0x00123456, 0xFFFFFF},
      {0x80000000, 0x7F7F7F}, {0x80FFFFFF, 0xFFFFFF}, {0x01000000, 0xFEFEFE},
  };
  for (const auto& [in, out] : over) {
    std::uint32_t p = in;
    raster::OverWhite({&p, 1, 1, 1});
    EXPECT_EQ(p, out) << std::hex << in;
  }
  // Black and white: a set bit (white) unless darker than the middle grey.
  const struct {
    std::uint32_t colour;
    bool white;
  } grey[] = {
      {0x7F7F7F, false}, {0x808080, true}, {0x0000FF, false}, {0x00FF00, true},
      {0xFF0000, false}, {0xFFFFFF, true}, {0x000000, false}, {0xFF808080, true},
  };
  for (const auto& g : grey) {
    std::uint32_t p = g.colour;
    EXPECT_EQ(raster::Threshold({&p, 1, 1, 1})[0] == 0x80, g.white) << std::hex << g.colour;
  }
  // Rows of bits, the leftmost pixel in the high bit, a part byte at each row's end.
  std::vector<std::uint32_t> row(2 * 10, 0xFFFFFF);
  row[0] = row[9] = row[10 + 8] = 0;
  const std::vector<unsigned char> bits = raster::Threshold({row.data(), 10, 2, 10});
  EXPECT_EQ(bits, (std::vector<unsigned char>{0x7F, 0x80, 0xFF, 0x40}));
}

// A picture of w x h in the given colour, with a black w/7 x h/5 block at (x, y).
std::vector<std::uint32_t> Block(int w, int h, int x, int y, std::uint32_t paper = 0xFFFFFFFF) {
  std::vector<std::uint32_t> p(std::size_t(w) * h, paper);
  for (int j = y; j < y + h / 5; ++j) {
    for (int i = x; i < x + w / 7; ++i) p[std::size_t(j) * w + i] = 0xFF000000;
  }
  return p;
}

TEST(PageFitting, APageIsWholeBlackAndWhiteOneBitAPixel) {
  // 70 x 50 enlarged ten times, 2800 x 2000 reduced four times: the block lands on the same
  // pixels, with no grey at its edges.
  for (const int scale : {-4, 10}) {
    const int w = scale > 0 ? 700 / scale : 700 * -scale, h = w * 5 / 7;
    const Bytes png = pngmaker::Rgba(w, h, Block(w, h, w * 3 / 7, h * 2 / 5));
    TBitmap page;
    std::string error;
    ASSERT_TRUE(pk::LoadPage(png.data(), png.size(), page, error)) << error;
    ASSERT_NE(page.Bits(), nullptr);
    EXPECT_EQ(page.Width(), 700);
    EXPECT_EQ(page.Height(), 500);
    for (int y = 0; y < 500; ++y) {
      for (int x = 0; x < 700; ++x) {
        const bool inside = x >= 300 && x < 400 && y >= 200 && y < 300;
        ASSERT_EQ(At(page, x, y), inside ? clBlack : clWhite) << scale << ": " << x << ", " << y;
      }
    }
  }
}

// The signed distance from (x, y) to a circle's outline (negative inside) and to a box's.
double Circle(double x, double y, double cx, double cy, double r) {
  return std::hypot(x - cx, y - cy) - r;
}
double Box(double x, double y, double l, double t, double r, double b) {
  const double dx = std::max(l - x, x - r), dy = std::max(t - y, y - b);
  return dx > 0 || dy > 0 ? std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) : std::max(dx, dy);
}

TEST(PageFitting, AScannedPageGivesClosedAreasTheKettleFillsExactly) {
  // A scan at twice the page's size: grey paper, anti-aliased dark-grey outlines 9 pixels wide
  // (a circle; a box with a circle inside it), noise on every pixel, and the blocks and the
  // ringing at edges that JPEG compression leaves.
  const int w = 1400, h = 1000;
  const double half = 4.5;
  auto circle = [](double x, double y) { return Circle(x, y, 360, 500, 260); };
  auto box = [](double x, double y) { return Box(x, y, 760, 160, 1280, 840); };
  auto inner = [](double x, double y) { return Circle(x, y, 1020, 500, 150); };
  auto outline = [&](double x, double y) {
    return std::min({std::abs(circle(x, y)), std::abs(box(x, y)), std::abs(inner(x, y))});
  };
  std::mt19937 random(22);
  std::uniform_real_distribution<double> noise(-30, 30), block(-12, 12);
  std::vector<double> blocks(std::size_t(w / 8 + 1) * (h / 8 + 1));
  for (double& b : blocks) b = block(random);
  Bytes rows;
  rows.reserve(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = outline(x + 0.5, y + 0.5);
      const double ink = std::clamp(half + 0.5 - d, 0.0, 1.0);
      double v = 215 * (1 - ink) + 45 * ink;
      v += 25 * std::cos(d * 1.9) * std::exp(-std::max(0.0, d - half) / 3);  // ringing
      v += blocks[std::size_t(y / 8) * (w / 8 + 1) + x / 8] + noise(random);
      rows.push_back(static_cast<unsigned char>(std::clamp(v, 0.0, 255.0)));
    }
  }
  const Bytes png = pngmaker::Png({w, h, 8, 0}, rows);
  TBitmap page;
  std::string error;
  ASSERT_TRUE(pk::LoadPage(png.data(), png.size(), page, error)) << error;

  // The kettle in each closed area, at a point well inside it.
  const raster::Surface s = page.Surface();
  const TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000, yellow = 0x00FFFF;
  const struct {
    int x, y;
    TColor c;
  } fills[] = {{180, 250, red}, {430, 120, green}, {510, 250, blue}, {20, 20, yellow}};
  for (const auto& f : fills) {
    ASSERT_EQ(At(page, f.x, f.y), clWhite);
    raster::FloodFill(s, s.Bounds(), f.x, f.y, clWhite, f.c);
  }
  // Every pixel is now an outline's or its area's: no white is left, no colour is past an
  // outline, and black lies only along the outlines.
  int black = 0;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 700; ++x) {
      const double sx = 2 * x + 1, sy = 2 * y + 1;
      const TColor c = At(page, x, y);
      const TColor area = circle(sx, sy) < 0  ? red
                          : inner(sx, sy) < 0 ? blue
                          : box(sx, sy) < 0   ? green
                                              : yellow;
      if (c == clBlack) {
        ++black;
        ASSERT_LT(outline(sx, sy), half + 4) << x << ", " << y;
      } else {
        ASSERT_EQ(c, area) << x << ", " << y;
      }
    }
  }
  // The outlines are whole: about 4 pixels wide along all their length.
  const double length = 2 * std::numbers::pi * (260 + 150) / 2 + (520 + 680);
  EXPECT_GT(black, 3.5 * length);
  EXPECT_LT(black, 6 * length);
}

// A valid PNG of 70 x 50 with a black block at (10 * i, 20).
Bytes Numbered(int i) {
  return pngmaker::Rgba(70, 50, Block(70, 50, 10 * i, 20));
}

TEST(PageFiles, EveryKindOfBadFileIsRefusedWithItsReason) {
  ScratchFolder folder;
  const Bytes good = Numbered(1);
  // A 16-bit RGBA image of 6000 x 6000: 288 MB decoded, though the file is small.
  const Bytes huge = pngmaker::Png({6000, 6000, 16, 6}, Bytes(48000, 0x40));
  Bytes badCrc = good;
  badCrc[29] ^= 1;  // the header chunk's checksum
  const Bytes pixels(3 * 4, 0);
  fs::create_directories(folder.path / "folder.png");
  const struct {
    const char* name;
    Bytes data;
    const char* reason;
  } cases[] = {
      {"missing.png", {}, "No such file"},
      {"folder.png", {}, "a folder"},
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a PNG file"},
      {"empty.png", Bytes{}, "an empty file"},
      {"half.png", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
       "cut short"},
      {"wide.png", pngmaker::Png({8193, 1, 8, 2}, Bytes(8193 * 3, 0)), "larger than 8192 x 8192"},
      {"tall.png", pngmaker::Png({1, 8193, 8, 2}, Bytes(8193 * 3, 0)), "larger than 8192 x 8192"},
      {"deep.png", huge, "more than 256 MB"},
      {"adler.png", pngmaker::Png({2, 2, 8, 2}, pixels, {}, true), "broken"},
      {"crc.png", badCrc, "broken"},
  };
  for (const auto& c : cases) {
    if (c.name != std::string("missing.png") && c.name != std::string("folder.png")) {
      folder.Write(c.name, c.data);
    }
    TBitmap page;
    page.SetSize(3, 3, 0x123456);
    std::string error;
    EXPECT_FALSE(pk::LoadPage((folder.path / c.name).string(), page, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(page.Width(), 3) << c.name;
    EXPECT_EQ(At(page, 1, 1), 0x123456u) << c.name;
  }
  // At the limits: 8192 across is read, the pixels in one chunk of 7 MB, and a file with 20 MB
  // of text beside its pixels (passed over, not held).
  TBitmap page;
  std::string error;
  Bytes comment;
  pngmaker::Chunk(comment, "tEXt", Bytes(20 << 20, 'a'));
  EXPECT_TRUE(pk::LoadPage(
      folder.Write("comment.png", pngmaker::Png({70, 50, 8, 2}, Bytes(70 * 50 * 3, 0), comment)),
      page, error))
      << error;
  EXPECT_TRUE(pk::LoadPage(
      folder.Write("big.png", pngmaker::Png({1500, 1500, 8, 2}, Bytes(1500 * 1500 * 3, 0))), page,
      error))
      << error;
  EXPECT_TRUE(pk::LoadPage(
      folder.Write("edge.png", pngmaker::Png({8192, 1, 8, 2}, Bytes(8192 * 3, 0))), page, error))
      << error;
  EXPECT_TRUE(pk::LoadPage(folder.Write("good.png", good), page, error)) << error;
  EXPECT_EQ(At(page, 150, 250), clBlack);
}

TEST(PageFiles, TransparentPixelsAreWhite) {
  // Transparency from the alpha channel and from a palette's tRNS chunk.
  std::vector<std::uint32_t> see(70 * 50, 0x00000000);
  const Bytes alpha = pngmaker::Rgba(70, 50, see);
  Bytes plte, extra;
  plte = {0, 0, 0, 0, 0, 0};  // two black entries, the first transparent
  pngmaker::Chunk(extra, "PLTE", plte);
  pngmaker::Chunk(extra, "tRNS", {0});
  Bytes indices(70 * 50, 0);
  indices[0] = 1;
  const Bytes palette = pngmaker::Png({70, 50, 8, 3}, indices, extra);
  for (const Bytes* png : {&alpha, &palette}) {
    TBitmap page;
    std::string error;
    ASSERT_TRUE(pk::LoadPage(png->data(), png->size(), page, error)) << error;
    EXPECT_EQ(At(page, 350, 250), clWhite);
    EXPECT_EQ(At(page, 0, 0), png == &palette ? clBlack : clWhite);
  }
}

// The pages' places: five built-in looking pages (all grey) and their thumbnails.
struct Places {
  TBitmap pages[5], thumbs[5];
  TBitmap* page[5];
  TBitmap* thumb[5];
  Places() {
    for (int i = 0; i < 5; ++i) {
      pages[i].SetSize(700, 500, 0x808080);
      thumbs[i].SetSize(70, 50, 0x808080);
      page[i] = &pages[i];
      thumb[i] = &thumbs[i];
    }
  }
  // Which numbered file the place holds, -1 for none (still built-in).
  int Holds(int i) const {
    if (At(pages[i], 1, 1) == 0x808080) return -1;
    for (int n = 0; n < 7; ++n) {
      if (At(pages[i], 100 * n + 50, 250) == clBlack) {
        // The thumbnail is the page's.
        EXPECT_EQ(At(thumbs[i], 10 * n + 5, 25), 0u) << i;
        EXPECT_EQ(At(thumbs[i], 1, 1), clWhite) << i;
        return n;
      }
    }
    return -2;
  }
};

TEST(PageFiles, MoreThanFivePngFilesTheFirstFiveInNameOrder) {
  ScratchFolder folder;
  folder.Write("b.png", Numbered(1));
  folder.Write("A.PNG", Numbered(0));  // upper case sorts first, and counts as PNG
  folder.Write("c.png", Bytes{'x'});   // broken: its place keeps the built-in page
  folder.Write("d.Png", Numbered(3));
  folder.Write("e.png", Numbered(4));
  folder.Write("f.png", Numbered(5));  // left out, with g.png
  folder.Write("g.png", Numbered(6));
  folder.Write("a.txt", Numbered(2));        // not a PNG file by its name
  folder.Write(".hidden.png", Numbered(2));  // hidden
  fs::create_directories(folder.path / "sub.png");
  Places places;
  std::FILE* err = TempFile();
  EXPECT_EQ(pk::LoadPages(folder.path.string(), places.page, places.thumb, 5, err), 4u);
  const int holds[5] = {0, 1, -1, 3, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(places.Holds(i), holds[i]) << i;
  const std::string said = Text(err);
  std::fclose(err);
  EXPECT_EQ(Lines(said), 2) << said;
  EXPECT_NE(said.find("c.png' as a page: not a PNG file"), std::string::npos) << said;
  EXPECT_NE(said.find("2 more left out, from 'f.png'"), std::string::npos) << said;
}

TEST(PageFiles, FewerThanFiveOrNoneOrNoFolder) {
  ScratchFolder folder;
  folder.Write("2.png", Numbered(1));
  folder.Write("1.png", Numbered(0));
  {
    Places places;
    std::FILE* err = TempFile();
    EXPECT_EQ(pk::LoadPages(folder.path.string(), places.page, places.thumb, 5, err), 2u);
    const int holds[5] = {0, 1, -1, -1, -1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(places.Holds(i), holds[i]) << i;
    EXPECT_EQ(Text(err), "");
    std::fclose(err);
  }
  {
    // Names in any script, as UTF-8 everywhere (wide names on Windows): a page and a broken file
    // in a folder named in Polish, the line naming the broken one as it is called.
    const std::string named = folder.path.string() +
                              "/\xc5\x81\xc3\xb3"
                              "d\xc5\xba pages";
    fs::create_directories(pk::PathOf(named));
    const Bytes page = Numbered(0);
    std::ofstream(pk::PathOf(named + "/\xd0\x9c\xd0\xb0\xd1\x88\xd0\xb0.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    std::ofstream(pk::PathOf(named + "/\xe7\x94\xbb.png"), std::ios::binary) << "x";
    Places places;
    std::FILE* err = TempFile();
    EXPECT_EQ(pk::LoadPages(named, places.page, places.thumb, 5, err), 1u);
    EXPECT_EQ(places.Holds(0), 0);
    EXPECT_EQ(places.Holds(1), -1);
    EXPECT_EQ(Text(err), "paint-kettle: cannot use '" + named +
                             "/\xe7\x94\xbb.png' as a page: not a PNG file\n");
    std::fclose(err);
  }
  ScratchFolder empty;
  empty.Write("notes.txt", Bytes{'x'});
  const struct {
    fs::path folder;
    const char* said;
  } cases[] = {{empty.path, "no PNG files in the pages' folder"},
               {folder.path / "nowhere", "cannot read the pages' folder"},
               {folder.path / "1.png", "cannot read the pages' folder"}};
  for (const auto& c : cases) {
    Places places;
    std::FILE* err = TempFile();
    EXPECT_EQ(pk::LoadPages(c.folder.string(), places.page, places.thumb, 5, err), 0u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(places.Holds(i), -1);
    const std::string said = Text(err);
    std::fclose(err);
    EXPECT_EQ(Lines(said), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

TEST_F(FormTest, PagesFromAFolderAreShownPutDownAndFilledAsTheBuiltInOnes) {
  ScratchFolder folder;
  // A ring, anti-aliased grey on light grey, at a third of the page's size: enlarged three times.
  const int w = 233, h = 166;
  std::vector<std::uint32_t> ring(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::abs(std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) - 60);
      const int v = int(std::clamp(40 + 180 * (d - 1.5), 40.0, 220.0));
      ring[std::size_t(y) * w + x] = 0xFF000000u | std::uint32_t(v * 0x010101);
    }
  }
  folder.Write("1 ring.png", pngmaker::Rgba(w, h, ring));
  const TColor builtIn = At(*form->Thumbnails[1]->Picture->Bitmap, 35, 25);
  std::FILE* err = TempFile();
  form->UsePagesFrom(folder.path.string(), err);
  EXPECT_EQ(Text(err), "");
  std::fclose(err);
  // The first thumbnail is the ring's, on the screen too; the second is still the built-in one.
  const TBitmap& thumb = *form->Thumbnails[0]->Picture->Bitmap;
  const TRect t = form->Thumbnails[0]->WindowRect();
  EXPECT_EQ(Screen(t.Left + 35, t.Top + 25), clWhite);
  EXPECT_EQ(Screen(t.Left + 35, t.Top + 25 - 18), At(thumb, 35, 25 - 18));
  EXPECT_LT(At(thumb, 35, 25 - 18) & 0xFF, 0xC0u) << "the ring shows darker";
  EXPECT_EQ(At(*form->Thumbnails[1]->Picture->Bitmap, 35, 25), builtIn);
  // Put down, it is the page; the kettle fills the inside of the ring and nothing else.
  std::FILE* keepErr = TempFile();
  form->Keeper = std::make_unique<TKeeper>((folder.path / "kept").string(), keepErr);
  Click(form->Image1);
  EXPECT_TRUE(Pixels(form->AA->Image()) == Pixels(*form->Pages[0]->Picture->Bitmap));
  Click(form->ImageZAL);
  Click(kAreaX + 350, kAreaY + 250);
  const TColor inside = Area(350, 250);
  EXPECT_NE(inside, clWhite);
  EXPECT_EQ(Area(10, 10), clWhite);
  int filled = 0;
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 700; ++x) {
      if (Area(x, y) != inside) continue;
      ++filled;
      ASSERT_LT(std::hypot(x + 0.5 - 349.5, y + 0.5 - 249), 3 * 60.0) << x << ", " << y;
    }
  }
  EXPECT_GT(filled, int(3.14 * 170 * 170));
  // An uncoloured page from the folder is not kept.
  Click(form->ImageCLR);
  Click(form->Image1);
  Click(form->ImageCLR);
  form->Keeper->Wait();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path / "kept"), {}), 1);
  form.reset();
  std::fclose(keepErr);
}

}  // namespace
