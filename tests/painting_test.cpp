// The kettle, the tool and width buttons, the palette and the colouring pages, through the
// window's own event dispatch.
#include <vector>

#include "tests/fixture.h"
#include "tests/regions.h"

namespace {

// Mouse helpers and Screen take window positions, while Area, Pixels and Outline count from the
// area's own corner. WX and WY turn the second kind into the first, so the area's last pixel (699,
// 499) is WX(699), WY(499) in the window.
int WX(int x) {
  return kAreaX + x;
}
int WY(int y) {
  return kAreaY + y;
}

// Two ways of changing the area meet here: AreaCanvas and Outline paint on it directly, with no
// tool involved, while Pour goes through a real click. Tests lay out shapes with the first and
// check the program's behaviour with the second.
class Painting : public FormTest {
 protected:
  TCanvas* AreaCanvas() { return form->AA->Canvas(); }
  // A black frame drawn straight onto the area.
  void Outline(TRect r, int thickness = 3) {
    // The brush stays black after the call, so a test that paints something else sets its colour
    // again. The bars lie inside r, whose right and bottom edges are exclusive: {100, 100, 200,
    // 200} at thickness 3 blackens 100 to 102 and 197 to 199, leaving 103 to 196 open.
    AreaCanvas()->Brush->Color = clBlack;
    AreaCanvas()->FillRect({r.Left, r.Top, r.Right, r.Top + thickness});
    AreaCanvas()->FillRect({r.Left, r.Bottom - thickness, r.Right, r.Bottom});
    AreaCanvas()->FillRect({r.Left, r.Top, r.Left + thickness, r.Bottom});
    AreaCanvas()->FillRect({r.Right - thickness, r.Top, r.Right, r.Bottom});
  }
  // A copy, so a picture taken before an action can be compared with one taken after it.
  std::vector<TColor> Pixels() {
    const TBitmap& b = form->AA->Image();
    return {b.Pixels(), b.Pixels() + b.Width() * b.Height()};
  }
  // This clicks with whatever tool is chosen, so it fills only once the kettle has been selected.
  void Pour(int x, int y) { Click(WX(x), WY(y)); }
  bool ShowsPicture(TImage* button, TImage* holder) {
    const TBitmap* a = button->Picture->Bitmap;
    const TBitmap* b = holder->Picture->Bitmap;
    // The sizes are compared first because std::equal reads as many pixels from the second picture
    // as the first one has. Comparing pixels rather than pointers works whether a button shares
    // its holder's bitmap or has a copy.
    return a->Width() == b->Width() && a->Height() == b->Height() &&
           std::equal(a->Pixels(), a->Pixels() + a->Width() * a->Height(), b->Pixels());
  }
};

// ---- The kettle ----

TEST_F(Painting, TheKettleFillsTheWholeClearedArea) {
  Click(form->ImageZAL);
  Pour(350, 250);
  // 700 x 500 pixels, so not one is missed. The two opposite corners are then read from the
  // window, to show that the fill reached the screen as well.
  EXPECT_EQ(CountArea(clNavy), 350000);
  EXPECT_EQ(Screen(WX(0), WY(0)), clNavy);
  EXPECT_EQ(Screen(WX(699), WY(499)), clNavy);
}

TEST_F(Painting, TheKettleFillsOneAreaOfAPageAndNothingElse) {
  Click(form->Image3);  // the ladybird
  Click(form->ImageZAL);
  const std::vector<TColor> before = Pixels();
  // The white region under a pixel near the middle.
  int sx = 350, sy = 250;
  while (before[sy * 700 + sx] != clWhite) ++sx;
  // The white regions are worked out separately from the kettle, from the picture before the fill,
  // so the expected result does not depend on the code under test.
  const regions::Labels labels(before.data(), 700, 500, clWhite);
  const int region = labels.At(sx, sy);
  form->PanelPC->SetColor(0x3399FF);
  Pour(sx, sy);
  const std::vector<TColor> after = Pixels();
  int wrong = 0;
  // Each pixel is checked both ways: in the chosen region it must have the new colour, elsewhere
  // its old one. Counting the mismatches gives one failure instead of up to 350000.
  for (std::size_t i = 0; i < after.size(); ++i)
    wrong += after[i] != (labels[i] == region ? 0x3399FF : before[i]);
  EXPECT_EQ(wrong, 0);
}

// The steps build on each other: each pour starts from the colours the previous one left, so their
// order matters.
TEST_F(Painting, KettleCases) {
  Click(form->ImageZAL);
  Outline({100, 100, 200, 200});
  const auto start = Pixels();

  // On an outline: nothing.
  Pour(100, 150);
  EXPECT_EQ(Pixels(), start);

  // Inside: only the inside; near-black fills like any colour.
  form->PanelPC->SetColor(0x101010);
  Pour(150, 150);
  EXPECT_EQ(Area(150, 150), 0x101010u);
  EXPECT_EQ(Area(50, 50), clWhite);
  // The inside is now 0x101010 and the outline 0x000000. Pouring again shows that the two stay
  // distinct: the near-black is replaced and the outline at (101, 150) remains.
  form->PanelPC->SetColor(0x00FF00);
  Pour(150, 150);
  EXPECT_EQ(Area(150, 150), 0x00FF00u);
  EXPECT_EQ(Area(101, 150), clBlack);

  // The same colour again changes nothing.
  const auto filled = Pixels();
  Pour(150, 150);
  EXPECT_EQ(Pixels(), filled);

  // Only the exact colour: a square one level off inside stays.
  AreaCanvas()->Brush->Color = 0x00FE00;
  AreaCanvas()->FillRect({140, 140, 160, 160});
  form->PanelPC->SetColor(0xFF0000);
  Pour(120, 120);
  EXPECT_EQ(Area(120, 120), 0xFF0000u);
  EXPECT_EQ(Area(150, 150), 0x00FE00u);
}

TEST_F(Painting, AnEraserGapJoinsTwoAreas) {
  Outline({100, 100, 300, 200});
  AreaCanvas()->Brush->Color = clBlack;
  AreaCanvas()->FillRect({198, 100, 202, 200});  // a wall splitting the box in two
  Click(form->ImageERA);
  // The wall covers x from 198 to 201, so the eraser has to clear all four columns in at least one
  // row. The stroke moves by one pixel because a plain click with the eraser draws nothing.
  Press(WX(200), WY(150));
  Drag(WX(200), WY(151));
  Release(WX(200), WY(151));
  Click(form->ImageZAL);
  Pour(150, 150);
  EXPECT_EQ(Area(150, 150), clNavy);
  EXPECT_EQ(Area(250, 150), clNavy);
  EXPECT_EQ(Area(50, 50), clWhite);
}

TEST_F(Painting, ClicksThatMustNotFill) {
  // The pencil and the eraser ignore clicks; the right button gives none.
  Click(WX(10), WY(10));
  Click(form->ImageERA);
  Click(WX(10), WY(10));
  // With the kettle chosen, a left click here would fill, so the right button is the only reason
  // that the area stays white.
  Click(form->ImageZAL);
  form->MouseDown(TMouseButton::mbRight, ssRight, WX(10), WY(10));
  form->MouseUp(TMouseButton::mbRight, 0, WX(10), WY(10));
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Painting, ADoubleClickFillsOnce) {
  Click(form->ImageZAL);
  int fills = 0;
  // The handler is wrapped to count calls and still passes them on. The pixels alone could not
  // show a second fill, since pouring the same colour again changes nothing.
  form->AA->OnClick = [&](TObject* s) {
    ++fills;
    form->AAClick(s);
  };
  Press(WX(10), WY(10));
  Release(WX(10), WY(10));
  Press(WX(10), WY(10), ssDouble);
  Release(WX(10), WY(10));
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(CountArea(clNavy), 350000);
}

TEST_F(Painting, ADragWithTheKettleFillsAtThePressPoint) {
  // The bar splits the area, with the press on its left and the release on its right. Only the
  // left side may change, which tells the two points apart.
  AreaCanvas()->Brush->Color = clBlack;
  AreaCanvas()->FillRect({348, 0, 352, 500});
  Click(form->ImageZAL);
  Press(WX(100), WY(100));
  Drag(WX(500), WY(300));
  Release(WX(500), WY(300));
  EXPECT_EQ(Area(100, 100), clNavy);
  EXPECT_EQ(Area(500, 300), clWhite);
}

// ---- Tool and width buttons ----

TEST_F(Painting, ToolButtonsFromEveryStartingTool) {
  // One tool button, the tool name it sets, the holders whose pictures the three tool buttons must
  // then show, and whether the width buttons are visible.
  struct Row {
    TImage* button;
    const char* tool;
    TImage *pen, *eraser, *kettle;
    bool widths;
  };
  auto& f = *form;
  const Row rows[] = {
      {f.ImagePEN, "pen", f.ImageP2, f.ImageE1, f.ImageZ1, true},
      {f.ImageERA, "eraser", f.ImageP1, f.ImageE2, f.ImageZ1, false},
      {f.ImageZAL, "kettle", f.ImageP1, f.ImageE1, f.ImageZ2, false},
  };
  // All nine ordered pairs are tried, including choosing a tool that is already chosen.
  for (const Row& from : rows) {
    for (const Row& to : rows) {
      Click(f.ImagePEN);  // the pencil's buttons are the only ones sure to be showing
      Click(from.button);
      Click(to.button);
      SCOPED_TRACE(std::string(from.tool) + " to " + to.tool);
      EXPECT_EQ(f.State.CurrentTool, to.tool);
      EXPECT_TRUE(ShowsPicture(f.ImagePEN, to.pen));
      EXPECT_TRUE(ShowsPicture(f.ImageERA, to.eraser));
      EXPECT_TRUE(ShowsPicture(f.ImageZAL, to.kettle));
      EXPECT_EQ(f.ImageL1->Visible(), to.widths);
      EXPECT_EQ(f.ImageL2->Visible(), to.widths);
      EXPECT_EQ(f.ImageL3->Visible(), to.widths);
      EXPECT_EQ(f.State.LineWidth, 5);
    }
  }
  // The holders keep their own pictures, and the colour stays.
  EXPECT_FALSE(ShowsPicture(f.ImageP1, f.ImageP2));
  EXPECT_EQ(f.PanelPC->Color(), clNavy);
}

TEST_F(Painting, WidthButtons) {
  auto& f = *form;
  struct Row {
    TImage* button;
    int width;
    TImage *thin, *medium, *thick;
  } rows[] = {{f.ImageL1, 2, f.ImageL12, f.ImageL21, f.ImageL31},
              {f.ImageL2, 5, f.ImageL11, f.ImageL22, f.ImageL31},
              {f.ImageL3, 10, f.ImageL11, f.ImageL21, f.ImageL32}};
  for (const Row& r : rows) {
    // The second press checks that a button already chosen stays chosen and does not toggle.
    for (int twice = 0; twice < 2; ++twice) {
      Click(r.button);
      EXPECT_EQ(f.State.LineWidth, r.width);
      EXPECT_TRUE(ShowsPicture(f.ImageL1, r.thin));
      EXPECT_TRUE(ShowsPicture(f.ImageL2, r.medium));
      EXPECT_TRUE(ShowsPicture(f.ImageL3, r.thick));
      EXPECT_EQ(f.State.CurrentTool, "pen");
    }
  }
}

TEST_F(Painting, TheWidthSurvivesOtherTools) {
  Click(form->ImageL3);
  Click(form->ImageERA);
  Click(form->ImagePEN);
  EXPECT_TRUE(ShowsPicture(form->ImageL3, form->ImageL32));
  Press(WX(100), WY(100));
  Drag(WX(300), WY(100));
  Release(WX(300), WY(100));
  // Column 200 is halfway along the stroke, away from its ends, so the navy pixels in it count the
  // line's thickness.
  int rows = 0;
  for (int y = 0; y < 500; ++y) rows += Area(200, y) == clNavy;
  EXPECT_EQ(rows, 10);
}

TEST_F(Painting, HiddenWidthButtonsShowTheBackgroundAndTakeNoClicks) {
  Click(form->ImageZAL);
  // This rectangle, 70 x 90 pixels, is where the width buttons stand when the pencil is chosen.
  for (int y = 242; y < 332; ++y) {
    for (int x = 9; x < 79; ++x) ASSERT_EQ(Screen(x, y), TColor(13685461)) << x << "," << y;
  }
  Click(form->ImageL3);
  EXPECT_EQ(form->State.LineWidth, 5);
  Click(form->ImagePEN);
  EXPECT_TRUE(ShowsPicture(form->ImageL2, form->ImageL22));
  // The medium button's corner is at (9, 272) in the window, so screen point (20, 280) is column
  // 11, row 8 of its 70-pixel-wide picture.
  EXPECT_EQ(Screen(20, 280), form->ImageL22->Picture->Bitmap->Pixels()[8 * 70 + 11]);
}

// ---- Palette ----

TColor PalettePixel(TFormMain& f, int x, int y) {
  return f.ImagePAL->Picture->Bitmap->Pixels()[y * 70 + x];
}

TEST_F(Painting, MovingOverThePaletteWithoutTheButtonOnlyRecords) {
  // The palette's corner is at (9, 334) in the window, and the recorded position is relative to
  // it: (49, 434) gives (40, 100).
  Hover(9 + 40, 334 + 100);
  EXPECT_EQ(form->State.PalX, 40);
  EXPECT_EQ(form->State.PalY, 100);
  EXPECT_EQ(form->PanelPC->Color(), clNavy);
}

TEST_F(Painting, ADragKeepsTheLastColourInsideThePalette) {
  Press(9 + 10, 334 + 10);
  Drag(9 + 60, 334 + 150);
  Drag(9 + 100, 334 + 150);  // off the palette: ignored
  // The palette is 70 x 200, so this point is past its bottom as the one before was past its right
  // side. The last position inside, (60, 150), must remain.
  Drag(9 + 60, 334 + 250);
  EXPECT_EQ(form->PanelPC->Color(), PalettePixel(*form, 60, 150));
  Release(9 + 60, 334 + 250);  // outside: no click
  EXPECT_EQ(form->PanelPC->Color(), PalettePixel(*form, 60, 150));
  EXPECT_EQ(form->State.PalX, 60);
  EXPECT_EQ(form->State.PalY, 150);
}

TEST_F(Painting, ClicksOnThePaletteTakeItsColour) {
  // The first and third points are opposite corners of the palette. None of the points may be pure
  // black in the picture, as that is changed when picked and would not match PalettePixel.
  const int points[][2] = {{0, 0}, {34, 33}, {69, 199}, {10, 100}, {60, 166}};
  for (auto& p : points) {
    Click(9 + p[0], 334 + p[1]);
    EXPECT_EQ(form->PanelPC->Color(), PalettePixel(*form, p[0], p[1]));
    EXPECT_EQ(Screen(40, 565), form->PanelPC->Color());  // the swatch shows it
  }
  EXPECT_EQ(form->State.CurrentTool, "pen");
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Painting, PureBlackFromThePaletteBecomesNearBlack) {
  // The black pixel is planted at column 3, row 5, so the test does not depend on the palette's
  // picture containing one.
  form->ImagePAL->Picture->Bitmap->Pixels()[5 * 70 + 3] = clBlack;
  Click(9 + 3, 334 + 5);
  EXPECT_EQ(form->PanelPC->Color(), TColor(0x101010));
}

// ---- Clearing and colouring pages ----

TEST_F(Painting, EachThumbnailPutsDownItsPage) {
  for (std::size_t i = 0; i < pk::kPageCount; ++i) {
    TImage* const thumb = form->Thumbnails[i];
    const TImage* const holder = form->Pages[i];
    Press(WX(10), WY(10));
    Drag(WX(600), WY(400));  // some drawing to cover
    Release(WX(600), WY(400));
    // The thumbnail's 70 x 50 pixels are copied, to show at the end that clicking it leaves its
    // own picture alone.
    const auto thumbBefore = std::vector<TColor>(thumb->Picture->Bitmap->Pixels(),
                                                 thumb->Picture->Bitmap->Pixels() + 3500);
    for (int twice = 0; twice < 2; ++twice) {
      Click(thumb);
      const TBitmap* page = holder->Picture->Bitmap;
      // The holder keeps its page one bit a pixel when putting it down; once its pixels have
      // been read (below), the second time puts down the widened page.
      if (twice == 0) {
        EXPECT_NE(page->Bits(), nullptr) << holder->Name;
      }
      EXPECT_EQ(Pixels(), std::vector<TColor>(page->Pixels(), page->Pixels() + 350000))
          << holder->Name;
    }
    EXPECT_TRUE(
        std::equal(thumbBefore.begin(), thumbBefore.end(), thumb->Picture->Bitmap->Pixels()));
  }
}

// The pages' holders, thumbnails and handlers by their names are the table's.
TEST_F(Painting, ThePagesByName) {
  auto& f = *form;
  const struct {
    const char* name;
    TImage *holder, *thumb;
    // The handlers are called directly with a null sender, so each has to put down its own page
    // without asking which thumbnail was clicked.
    void (TPainting::*handler)(TObject*);
  } pages[] = {{"DRAKON", f.DRAKON, f.Image1, &TPainting::Image1Click},
               {"MASH", f.MASH, f.Image2, &TPainting::Image2Click},
               {"BUG", f.BUG, f.Image3, &TPainting::Image3Click},
               {"BIRD", f.BIRD, f.Image4, &TPainting::Image4Click},
               {"SNAIL", f.SNAIL, f.Image5, &TPainting::Image5Click}};
  for (std::size_t i = 0; i < std::size(pages); ++i) {
    EXPECT_EQ(pages[i].holder, f.Pages[i]);
    EXPECT_EQ(pages[i].holder->Name, pages[i].name);
    EXPECT_EQ(pages[i].thumb, f.Thumbnails[i]);
    EXPECT_EQ(pages[i].thumb->Parent(), f.ThumbnailPanels[i]);
    // Clearing first means that a handler which did nothing could not pass on the page left by the
    // one before.
    Click(f.ImageCLR);
    (f.*pages[i].handler)(nullptr);
    const TBitmap* page = pages[i].holder->Picture->Bitmap;
    EXPECT_EQ(Pixels(), std::vector<TColor>(page->Pixels(), page->Pixels() + 350000)) << i;
  }
  EXPECT_EQ(f.Panel3, f.ThumbnailPanels[0]);
  EXPECT_EQ(f.Panel7, f.ThumbnailPanels[4]);
}

TEST_F(Painting, ClearingGivesPureWhiteAndLeavesTheState) {
  Click(form->Image2);
  Click(form->ImageZAL);
  // This sets a palette position and a colour other than the starting ones, so that a reset by
  // clearing would be noticed below.
  Click(9 + 30, 334 + 120);
  Pour(5, 5);
  Click(form->ImageL1);  // hidden: ignored
  const TPaintingState before = form->State;
  const TColor colour = form->PanelPC->Color();
  Click(form->ImageCLR);
  // The second click clears an area that is already white, which must be harmless too.
  Click(form->ImageCLR);
  EXPECT_EQ(CountArea(clWhite), 350000);
  // Putting down a page is held to the same rule as clearing: the state compared below must have
  // survived both.
  Click(form->Image4);
  EXPECT_EQ(form->State.CurrentTool, before.CurrentTool);
  EXPECT_EQ(form->State.LineWidth, before.LineWidth);
  EXPECT_EQ(form->State.LastX, before.LastX);
  EXPECT_EQ(form->State.LastY, before.LastY);
  EXPECT_EQ(form->State.PalX, before.PalX);
  EXPECT_EQ(form->PanelPC->Color(), colour);
}

}  // namespace
