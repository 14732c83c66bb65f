// The window as it is shown: every control where it belongs, the screen in its colours, the
// frame around the window and the Escape key.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "tests/fixture.h"

namespace {

using pk::Pic;

constexpr TColor kBackground = 13685461;  // 0xD0D2D5
constexpr std::int64_t kBevel = -1;       // a bevel ring's pixel: checked side by side below

// The frame as the layout describes it, pixel by pixel, made from the pictures and the places
// the layout gives them rather than from the window's controls: the background, the black
// border, each shown picture where it belongs, the drawing area's panel, the swatch and the
// thumbnails' black frames.
class ExpectedFrame {
 public:
  ExpectedFrame() : px_(800 * 600, kBackground) {
    Fill({0, 0, 800, 600}, clBlack);
    Fill({2, 2, 798, 598}, kBackground);
    const struct {
      Pic pic;
      int x, y;
    } shown[] = {{Pic::PenDown, 9, 30},  {Pic::EraserUp, 9, 100},   {Pic::KettleUp, 9, 170},
                 {Pic::ThinUp, 9, 242},  {Pic::MediumDown, 9, 272}, {Pic::ThickUp, 9, 302},
                 {Pic::Palette, 9, 334}, {Pic::Title, 6, 5},        {Pic::Info, 568, 539}};
    for (const auto& s : shown) Put(pk::Picture(s.pic), s.x, s.y);
    Panel({88, 30, 792, 534}, 1, clWhite);  // the drawing area's panel
    Panel({9, 539, 79, 593}, 2, clNavy);    // the swatch
    // The thumbnails in black frames two pixels wide: the blank one, then the pages in order.
    Fill({88, 539, 162, 593}, clBlack);
    Put(pk::Picture(Pic::Blank), 90, 541);
    for (std::size_t i = 0; i < pk::kPageCount; ++i) {
      const int left = 168 + 80 * int(i);
      Fill({left, 539, left + 74, 593}, clBlack);
      Put(pk::Picture(pk::ThumbPic(i)), left + 2, 541);
    }
  }
  std::int64_t At(int x, int y) const { return px_[std::size_t(y) * 800 + x]; }

 private:
  void Fill(TRect r, std::int64_t c) {
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) px_[std::size_t(y) * 800 + x] = c;
    }
  }
  void Put(const TBitmap& b, int left, int top) {
    for (int y = 0; y < b.Height(); ++y) {
      for (int x = 0; x < b.Width(); ++x) {
        px_[std::size_t(top + y) * 800 + left + x] = b.Pixels()[y * b.Width() + x];
      }
    }
  }
  // A panel with a lowered outer and a raised inner bevel, each `width` pixels.
  void Panel(TRect r, int width, TColor inside) {
    Fill(r, kBevel);
    Fill({r.Left + 2 * width, r.Top + 2 * width, r.Right - 2 * width, r.Bottom - 2 * width},
         inside);
  }
  std::vector<std::int64_t> px_;
};

using Layout = FormTest;

// Every pixel of the first frame is the layout's: a control out of place, of the wrong size,
// holding the wrong picture, shown when it should be hidden, or over another shows here.
TEST_F(Layout, EveryPixelOfTheFirstFrame) {
  ASSERT_EQ(form->Frame().Width(), 800);
  ASSERT_EQ(form->Frame().Height(), 600);
  const ExpectedFrame expected;
  int wrong = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const std::int64_t e = expected.At(x, y);
      const TColor c = Frame(x, y);
      const bool ok = e == kBevel ? c == clBtnShadow || c == clBtnHighlight : c == TColor(e);
      if (!ok && ++wrong <= 10) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << c << ", not " << e;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The bevels: an outer ring dark at the top and left and light at the bottom and right, the
  // inner ring the other way round, along the middle of each side.
  const struct {
    TRect r;
    int width;
  } panels[] = {{{88, 30, 792, 534}, 1}, {{9, 539, 79, 593}, 2}};
  for (const auto& [r, width] : panels) {
    const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
    for (int d = 0; d < 2 * width; ++d) {
      const bool outer = d < width;
      const TColor dark = outer ? clBtnShadow : clBtnHighlight;
      const TColor light = outer ? clBtnHighlight : clBtnShadow;
      EXPECT_EQ(Frame(mx, r.Top + d), dark) << r.Left << "," << r.Top << " ring " << d;
      EXPECT_EQ(Frame(r.Left + d, my), dark) << r.Left << "," << r.Top << " ring " << d;
      EXPECT_EQ(Frame(mx, r.Bottom - 1 - d), light) << r.Left << "," << r.Top << " ring " << d;
      EXPECT_EQ(Frame(r.Right - 1 - d, my), light) << r.Left << "," << r.Top << " ring " << d;
    }
  }
}

// The pictures' holders are never shown: what they hold is shown through other controls.
TEST_F(Layout, TheHoldersAreHidden) {
  auto& f = *form;
  for (const TImage* holder :
       {f.ImageP1, f.ImageP2, f.ImageE1, f.ImageE2, f.ImageZ1, f.ImageZ2, f.ImageL11, f.ImageL21,
        f.ImageL31, f.ImageL12, f.ImageL22, f.ImageL32}) {
    EXPECT_FALSE(holder->Visible()) << holder->Name;
  }
  for (const TImage* page : f.Pages) EXPECT_FALSE(page->Visible()) << page->Name;
}

// Before it is shown, the window holds the layout's stored sizes; the drawing area's panel shows
// at its stored 178 x 161 until FormShow sets the full size.
TEST(LayoutBeforeShow, StoresTheSmallSizes) {
  TFormMain f;
  EXPECT_EQ(f.Width(), 799);
  EXPECT_EQ(f.Height(), 599);
  f.OnCreate(&f);
  EXPECT_EQ(f.Width(), 800);
  EXPECT_EQ(f.AA->Width(), 119);  // white on the white panel: its size shows in no pixel
  EXPECT_EQ(f.AA->Height(), 103);
  f.Update();
  auto at = [&f](int x, int y) { return f.Frame().Pixels()[y * f.Frame().Width() + x]; };
  EXPECT_EQ(at(88 + 177, 100), clBtnHighlight);  // the panel's lower right edge
  EXPECT_EQ(at(150, 30 + 160), clBtnHighlight);
  EXPECT_EQ(at(150, 100), clWhite);
  EXPECT_EQ(at(88 + 178, 100), kBackground);  // and beyond it the background
  EXPECT_EQ(at(150, 30 + 161), kBackground);
  EXPECT_EQ(f.State.CurrentTool, "pen");
  EXPECT_EQ(f.State.LineWidth, 5);
}

TEST_F(Layout, RepaintingAStripAlongTheEdgeRestoresTheFrame) {
  form->InvalidateWindow({0, 300, 800, 302});
  form->InvalidateWindow({797, 0, 800, 600});
  const auto parts = form->Update();
  EXPECT_FALSE(parts.empty());
  EXPECT_EQ(Frame(0, 300), clBlack);
  EXPECT_EQ(Frame(1, 301), clBlack);
  EXPECT_EQ(Frame(2, 300), kBackground);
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
  for (int x = 0; x < 800; ++x) {
    EXPECT_EQ(Frame(x, 0), clBlack) << x;
    EXPECT_EQ(Frame(x, 1), clBlack) << x;
  }
  EXPECT_FALSE(form->Closed());
  form->KeyDown(VK_ESCAPE, 0);
  EXPECT_TRUE(form->Closed());
  form.reset();
  EXPECT_EQ(FormMain, nullptr);
}

}  // namespace
