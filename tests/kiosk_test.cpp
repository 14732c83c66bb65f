// For classrooms and kiosks: a quit that a toddler cannot press (--noquit), and pens whose
// every button draws (--any-button).
#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

TEST(NoQuit, OnlyShiftCtrlEscapeCloses) {
  const struct {
    WORD key;
    TShiftState shift;
    bool closes;
  } cases[] = {
      {VK_ESCAPE, 0, false},
      {VK_ESCAPE, ssShift, false},
      {VK_ESCAPE, ssCtrl, false},
      {VK_ESCAPE, ssAlt, false},
      {VK_ESCAPE, ssCtrl | ssAlt, false},
      {VK_ESCAPE, ssShift | ssAlt | ssLeft, false},
      {VK_ESCAPE, ssShift | ssCtrl, true},
      {VK_ESCAPE, ssShift | ssCtrl | ssAlt, true},
      {VK_ESCAPE, ssShift | ssCtrl | ssLeft | ssRight, true},
      {WORD('Q'), ssShift | ssCtrl, false},
      {WORD(13), ssShift | ssCtrl, false},
  };
  for (const auto& c : cases) {
    TFormMain f;
    f.OnCreate(&f);
    f.NoQuit = true;
    f.KeyDown(c.key, c.shift);
    EXPECT_EQ(f.Closed(), c.closes) << "key " << c.key << " shift " << c.shift;
  }
}

class AnyButton : public FormTest {
 public:
  void SetUp() override {
    FormTest::SetUp();
    form->AnyButtonIsLeft = true;
  }
  void Down(TMouseButton b, TShiftState held, int x, int y) { form->MouseDown(b, held, x, y); }
  void Up(TMouseButton b, TShiftState held, int x, int y) { form->MouseUp(b, held, x, y); }
  void Move(TShiftState held, int x, int y) { form->MouseMove(held, x, y); }
  void ClickWith(TMouseButton b, TShiftState flag, TControl* c) {
    const TRect r = c->WindowRect();
    const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    Down(b, flag, x, y);
    Up(b, 0, x, y);
  }
};

TEST_F(AnyButton, RightAndMiddleDrawClickAndPickLikeTheLeft) {
  for (auto [button, flag] :
       {std::pair{TMouseButton::mbRight, ssRight}, std::pair{TMouseButton::mbMiddle, ssMiddle}}) {
    SCOPED_TRACE(flag);
    ClickWith(button, flag, form->ImageCLR);
    // A stroke.
    Down(button, flag, kAreaX + 100, kAreaY + 100);
    Move(flag, kAreaX + 100, kAreaY + 100);
    Move(flag, kAreaX + 200, kAreaY + 100);
    Up(button, 0, kAreaX + 200, kAreaY + 100);
    EXPECT_EQ(Area(150, 100), clNavy);
    // A colour from the palette, a tool and a width, and a page from its thumbnail.
    Down(button, flag, 9 + 60, 334 + 150);
    Up(button, 0, 9 + 60, 334 + 150);
    EXPECT_NE(form->PanelPC->Color(), clNavy);
    ClickWith(button, flag, form->ImageZAL);
    EXPECT_EQ(form->State.CurrentTool, "kettle");
    ClickWith(button, flag, form->ImagePEN);
    ClickWith(button, flag, form->ImageL3);
    EXPECT_EQ(form->State.LineWidth, 10);
    ClickWith(button, flag, form->Image3);
    EXPECT_LT(CountArea(clWhite), 350000 - 10000);
    ClickWith(button, flag, form->ImageL2);
    form->PanelPC->SetColor(clNavy);
  }
}

TEST_F(AnyButton, AKettleClickWithTheRightButtonFills) {
  ClickWith(TMouseButton::mbRight, ssRight, form->ImageZAL);
  Move(0, kAreaX + 300, kAreaY + 300);
  Down(TMouseButton::mbRight, ssRight, kAreaX + 300, kAreaY + 300);
  Up(TMouseButton::mbRight, 0, kAreaX + 300, kAreaY + 300);
  EXPECT_EQ(CountArea(clNavy), 350000);
}

TEST_F(AnyButton, OnePressFromTheFirstButtonDownToTheLastUp) {
  // Left down, the barrel button pressed and released during the stroke, left up: one stroke,
  // and the release over the area is its one click.
  int clicks = 0;
  form->AA->OnClick = [&clicks](TObject*) { ++clicks; };
  Down(TMouseButton::mbLeft, ssLeft, kAreaX + 100, kAreaY + 200);
  Move(ssLeft, kAreaX + 100, kAreaY + 200);
  Down(TMouseButton::mbRight, ssLeft | ssRight, kAreaX + 150, kAreaY + 200);
  Move(ssLeft | ssRight, kAreaX + 200, kAreaY + 200);
  Up(TMouseButton::mbRight, ssLeft, kAreaX + 200, kAreaY + 200);
  EXPECT_EQ(clicks, 0);
  Move(ssLeft, kAreaX + 300, kAreaY + 200);
  EXPECT_EQ(Area(250, 200), clNavy);
  Up(TMouseButton::mbLeft, 0, kAreaX + 300, kAreaY + 200);
  EXPECT_EQ(clicks, 1);
  // The right button first and the left released first: still one press, to the right's up.
  Down(TMouseButton::mbRight, ssRight, kAreaX + 100, kAreaY + 300);
  Down(TMouseButton::mbLeft, ssLeft | ssRight, kAreaX + 100, kAreaY + 300);
  Up(TMouseButton::mbLeft, ssRight, kAreaX + 100, kAreaY + 300);
  EXPECT_EQ(clicks, 1);
  Move(ssRight, kAreaX + 100, kAreaY + 300);
  Move(ssRight, kAreaX + 200, kAreaY + 300);
  EXPECT_EQ(Area(150, 300), clNavy);
  Up(TMouseButton::mbRight, 0, kAreaX + 200, kAreaY + 300);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(form->Capturing());
}

TEST_F(AnyButton, AMissedReleaseDoesNotStopTheNextPress) {
  int clicks = 0;
  form->ImageERA->OnClick = [&clicks](TObject*) { ++clicks; };
  const TRect e = form->ImageERA->WindowRect();
  // The right button's release never arrives (another window took the pointer), then the pointer
  // moves with no button held, and the middle one clicks: a click.
  Down(TMouseButton::mbRight, ssRight, e.Left + 5, e.Top + 5);
  Move(0, e.Left + 6, e.Top + 6);
  ClickWith(TMouseButton::mbMiddle, ssMiddle, form->ImageERA);
  EXPECT_EQ(clicks, 1);
  // Missed again, and the same button pressed at once: a fresh press.
  Down(TMouseButton::mbRight, ssRight, e.Left + 5, e.Top + 5);
  ClickWith(TMouseButton::mbRight, ssRight, form->ImageERA);
  EXPECT_EQ(clicks, 2);
  // A release never pressed is nothing.
  Up(TMouseButton::mbMiddle, 0, e.Left + 5, e.Top + 5);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
