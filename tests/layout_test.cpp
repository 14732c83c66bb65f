// The window as it is shown: every control where it belongs, the screen in its colours, the
// frame around the window and the Escape key.
#include <functional>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "tests/fixture.h"

namespace {

struct Expected {
  const char* name;
  const char* parent;
  int left, top, width, height;  // relative to the parent, after the window is shown
  bool visible;
};

// The whole layout, in its order.
const Expected kLayout[] = {
    {"ImagePEN", "FormMain", 9, 30, 70, 70, true},
    {"ImageERA", "FormMain", 9, 100, 70, 70, true},
    {"ImageP1", "FormMain", 446, 39, 70, 70, false},
    {"ImageP2", "FormMain", 518, 39, 70, 70, false},
    {"ImageE1", "FormMain", 446, 111, 70, 70, false},
    {"ImageE2", "FormMain", 518, 111, 70, 70, false},
    {"ImageZAL", "FormMain", 9, 170, 70, 70, true},
    {"ImageZ1", "FormMain", 446, 183, 70, 70, false},
    {"ImageZ2", "FormMain", 518, 183, 70, 70, false},
    {"ImageL1", "FormMain", 9, 242, 70, 30, true},
    {"ImageL2", "FormMain", 9, 272, 70, 30, true},
    {"ImageL3", "FormMain", 9, 302, 70, 30, true},
    {"ImageL11", "FormMain", 446, 264, 70, 30, false},
    {"ImageL21", "FormMain", 446, 296, 70, 30, false},
    {"ImageL31", "FormMain", 446, 328, 70, 30, false},
    {"ImageL12", "FormMain", 518, 264, 70, 30, false},
    {"ImageL22", "FormMain", 518, 296, 70, 30, false},
    {"ImageL32", "FormMain", 518, 328, 70, 30, false},
    {"ImagePAL", "FormMain", 9, 334, 70, 200, true},
    {"DRAKON", "FormMain", 600, 40, 177, 33, false},
    {"MASH", "FormMain", 600, 80, 177, 33, false},
    {"BUG", "FormMain", 600, 120, 177, 33, false},
    {"BIRD", "FormMain", 600, 160, 177, 33, false},
    {"SNAIL", "FormMain", 600, 200, 177, 33, false},
    {"Image6", "FormMain", 6, 5, 786, 22, true},
    {"Image7", "FormMain", 568, 539, 224, 54, true},
    {"PanelAA", "FormMain", 88, 30, 704, 504, true},
    {"AA", "PanelAA", 2, 2, 700, 500, true},
    {"PanelPC", "FormMain", 9, 539, 70, 54, true},
    {"Panel1", "FormMain", 88, 539, 74, 54, true},
    {"ImageCLR", "Panel1", 2, 2, 70, 50, true},
    {"Panel3", "FormMain", 168, 539, 74, 54, true},
    {"Image1", "Panel3", 2, 2, 70, 50, true},
    {"Panel4", "FormMain", 248, 539, 74, 54, true},
    {"Image2", "Panel4", 2, 2, 70, 50, true},
    {"Panel5", "FormMain", 328, 539, 74, 54, true},
    {"Image3", "Panel5", 2, 2, 70, 50, true},
    {"Panel6", "FormMain", 408, 539, 74, 54, true},
    {"Image4", "Panel6", 2, 2, 70, 50, true},
    {"Panel7", "FormMain", 488, 539, 74, 54, true},
    {"Image5", "Panel7", 2, 2, 70, 50, true},
};

std::vector<TControl*> InOrder(TWinControl* parent) {
  std::vector<TControl*> all;
  for (TControl* c : parent->Controls()) {
    all.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      for (TControl* child : InOrder(w)) all.push_back(child);
    }
  }
  return all;
}

using Layout = FormTest;

TEST_F(Layout, EveryControlInItsPlaceAndOrder) {
  EXPECT_EQ(form->Width(), 800);
  EXPECT_EQ(form->Height(), 600);
  const std::vector<TControl*> controls = InOrder(form.get());
  ASSERT_EQ(controls.size(), std::size(kLayout));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Expected& e = kLayout[i];
    const TControl* c = controls[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(c->Name, e.name);
    EXPECT_EQ(c->Parent()->Name, e.parent);
    EXPECT_EQ((TRect{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}),
              Bounds(e.left, e.top, e.width, e.height));
    EXPECT_EQ(c->Visible(), e.visible);
  }
}

TEST(LayoutBeforeShow, StoresTheSmallSizes) {
  TFormMain f;
  EXPECT_EQ(f.Width(), 799);
  EXPECT_EQ(f.Height(), 599);
  f.OnCreate(&f);
  EXPECT_EQ(f.Width(), 800);
  EXPECT_EQ(f.PanelAA->Width(), 178);
  EXPECT_EQ(f.PanelAA->Height(), 161);
  EXPECT_EQ(f.AA->Width(), 119);
  EXPECT_EQ(f.AA->Height(), 103);
  EXPECT_EQ(f.State.CurrentTool, "pen");
  EXPECT_EQ(f.State.LineWidth, 5);
}

// The number of pixels of r (window coordinates, right and bottom exclusive) that fail `ok`.
int Failing(FormTest& t, TRect r, const std::function<bool(int, int, TColor)>& ok) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) n += !ok(x, y, t.Frame(x, y));
  }
  return n;
}

TEST_F(Layout, TheScreenInItsColours) {
  form->Update();
  const TColor bg = 13685461;
  auto colour = [](TColor c) { return [c](int, int, TColor p) { return p == c; }; };
  // The frame: two black pixels deep along all four edges.
  EXPECT_EQ(Failing(*this, {0, 0, 800, 2}, colour(clBlack)), 0);
  EXPECT_EQ(Failing(*this, {0, 598, 800, 600}, colour(clBlack)), 0);
  EXPECT_EQ(Failing(*this, {0, 0, 2, 600}, colour(clBlack)), 0);
  EXPECT_EQ(Failing(*this, {798, 0, 800, 600}, colour(clBlack)), 0);
  // ... and no deeper.
  EXPECT_EQ(Failing(*this, {2, 2, 6, 598}, colour(bg)), 0);
  EXPECT_EQ(Failing(*this, {792, 2, 798, 598}, colour(bg)), 0);
  EXPECT_EQ(Failing(*this, {2, 2, 798, 5}, colour(bg)), 0);
  EXPECT_EQ(Failing(*this, {2, 593, 798, 598}, colour(bg)), 0);
  // Background between the controls.
  const TRect gaps[] = {
      {2, 27, 798, 30},     {2, 30, 9, 593},      {79, 30, 88, 593},    {9, 240, 79, 242},
      {9, 332, 79, 334},    {9, 534, 79, 539},    {88, 534, 792, 539},  {162, 539, 168, 593},
      {242, 539, 248, 593}, {322, 539, 328, 593}, {402, 539, 408, 593}, {482, 539, 488, 593},
      {562, 539, 568, 593},
  };
  for (const TRect& g : gaps) EXPECT_EQ(Failing(*this, g, colour(bg)), 0) << g.Left << "," << g.Top;
  // The drawing area is white, inside a frame whose outer ring is dark at the top and left.
  EXPECT_EQ(Failing(*this, {90, 32, 790, 532}, colour(clWhite)), 0);
  EXPECT_EQ(Frame(88, 100), clBtnShadow);
  EXPECT_EQ(Frame(100, 30), clBtnShadow);
  EXPECT_EQ(Frame(791, 100), clBtnHighlight);
  EXPECT_EQ(Frame(100, 533), clBtnHighlight);
  // The navy swatch inside its two bevels of two pixels each.
  EXPECT_EQ(Failing(*this, {13, 543, 75, 589}, colour(clNavy)), 0);
  EXPECT_EQ(Failing(*this, {9, 539, 79, 593}, colour(clNavy)), 70 * 54 - 62 * 46);
  // The thumbnails in their black frames, two pixels wide.
  for (int left : {88, 168, 248, 328, 408, 488}) {
    const int frame = Failing(*this, {left, 539, left + 74, 593}, [&](int x, int y, TColor p) {
      const bool inner = TRect{left + 2, 541, left + 72, 591}.Contains(x, y);
      return inner || p == clBlack;
    });
    EXPECT_EQ(frame, 0) << left;
  }
  EXPECT_EQ(Failing(*this, {90, 541, 160, 591}, colour(clWhite)), 0);
}

TEST_F(Layout, PicturesShowWhereTheirControlsAre) {
  form->Update();
  struct Shown {
    TImage* image;
    int x, y;  // window position
  } shown[] = {{form->ImagePEN, 9, 30},  {form->ImageERA, 9, 100}, {form->ImageZAL, 9, 170},
               {form->ImageL1, 9, 242},  {form->ImageL2, 9, 272},  {form->ImageL3, 9, 302},
               {form->ImagePAL, 9, 334}, {form->Image6, 6, 5},     {form->Image7, 568, 539},
               {form->Image1, 170, 541}, {form->Image5, 490, 541}};
  for (const Shown& s : shown) {
    const TBitmap* b = s.image->Picture->Bitmap;
    int wrong = 0;
    for (int y = 0; y < b->Height(); ++y) {
      for (int x = 0; x < b->Width(); ++x)
        wrong += Frame(s.x + x, s.y + y) != b->Pixels()[y * b->Width() + x];
    }
    EXPECT_EQ(wrong, 0) << s.image->Name;
  }
}

TEST_F(Layout, RepaintingAStripAlongTheEdgeRestoresTheFrame) {
  form->InvalidateWindow({0, 300, 800, 302});
  form->InvalidateWindow({797, 0, 800, 600});
  const auto parts = form->Update();
  EXPECT_FALSE(parts.empty());
  EXPECT_EQ(Frame(0, 300), clBlack);
  EXPECT_EQ(Frame(1, 301), clBlack);
  EXPECT_EQ(Frame(2, 300), TColor(13685461));
  EXPECT_EQ(Frame(799, 10), clBlack);
  EXPECT_EQ(Frame(798, 590), clBlack);
  // The border's pen stays on the window's canvas.
  EXPECT_EQ(form->Canvas()->Pen->Width, 2);
  EXPECT_EQ(form->Canvas()->Pen->Color, clBlack);
}

TEST_F(Layout, NothingToComposeWhenNothingChanged) {
  form->Update();
  EXPECT_TRUE(form->Update().empty());
  Hover(400, 300);  // a move over the drawing area only records
  EXPECT_TRUE(form->Update().empty());
}

TEST_F(Layout, EscapeWithAnyModifierCloses) {
  for (TShiftState s : {TShiftState(0), ssShift, ssCtrl, ssAlt, ssShift | ssCtrl | ssAlt}) {
    TFormMain f;
    f.OnCreate(&f);
    f.KeyDown(VK_ESCAPE, s);
    EXPECT_TRUE(f.Closed()) << s;
  }
  for (WORD key : {WORD('A'), WORD(' '), WORD(13), WORD(0), WORD(26), WORD(28)}) {
    TFormMain f;
    f.OnCreate(&f);
    f.KeyDown(key, 0);
    EXPECT_FALSE(f.Closed()) << key;
  }
}

// Each window draws its border on itself and closes itself, whatever other windows were made or
// destroyed; the global main window is cleared when its window goes.
TEST_F(Layout, ASecondWindowLeavesTheFirstWhole) {
  FormMain = form.get();
  {
    TFormMain second;
    second.OnCreate(&second);
    second.KeyDown(VK_ESCAPE, 0);
    EXPECT_TRUE(second.Closed());
    EXPECT_EQ(FormMain, form.get());
  }
  form->Invalidate();
  form->Update();
  EXPECT_EQ(Failing(*this, {0, 0, 800, 2}, [](int, int, TColor p) { return p == clBlack; }), 0);
  EXPECT_FALSE(form->Closed());
  form->KeyDown(VK_ESCAPE, 0);
  EXPECT_TRUE(form->Closed());
  form.reset();
  EXPECT_EQ(FormMain, nullptr);
}

}  // namespace
