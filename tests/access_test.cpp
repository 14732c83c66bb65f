// Access without a mouse and a keyboard: the undo and redo buttons, click-to-start strokes
// (StickyPress), the keyboard's pointer (KeyboardPointer) and several touches at once
// (MultiTouch), through the window's own dispatch.
#include <chrono>
#include <vector>

#include "assets/pictures.h"
#include "tests/fixture.h"

namespace {

constexpr TColor kNavy = 0x800000;

class Access : public FormTest {
 protected:
  std::vector<TColor> Whole() {
    const TBitmap& b = form->AA->Image();
    return {b.Pixels(), b.Pixels() + b.Width() * b.Height()};
  }
  // What the event loop does once every waiting event is handled.
  void Idle() { form->Idle(); }
  void Key(WORD key, bool repeat = false) { form->KeyDown(key, 0, repeat); }
  // Whether the button shows its arrow black (something to do) or greyed.
  bool Plain(const TImage* button) {
    const TBitmap& b = *button->Picture->Bitmap;
    for (int y = 2; y < b.Height() - 2; ++y) {  // inside the tile's frame
      for (int x = 2; x < b.Width() - 2; ++x) {
        if (b.Pixels()[y * b.Width() + x] == pk::kArrow) return true;
      }
    }
    return false;
  }
  // The window's clock, set by the tests for palm rejection.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  void UseTestClock() {
    form->Clock = [this] { return now; };
  }
  void Wait(int ms) { now += std::chrono::milliseconds(ms); }
};

// ---- Undo and redo buttons ----

TEST_F(Access, TheUndoButtonsTakeThePlaceOfTheInfoPlateAndGreyWithNothingToDo) {
  EXPECT_EQ(form->ImageUNDO, nullptr);  // the default window has none
  const TColor plate = Screen(700, 560);
  form->PutUndoButtons();
  EXPECT_FALSE(form->Image7->Visible());
  for (const TImage* b : {form->ImageUNDO, form->ImageREDO}) {
    EXPECT_TRUE(b->Showing());
    EXPECT_GE(b->Width(), 48);
    EXPECT_GE(b->Height(), 48);
    EXPECT_TRUE(TRect({568, 539, 792, 593}).Contains(b->Left(), b->Top()));
    EXPECT_FALSE(Plain(b));
  }
  EXPECT_NE(Screen(700, 560), plate);

  const std::vector<TColor> blank = Whole();
  Press(200, 200);
  Drag(400, 300);
  Release(400, 300);
  Idle();
  const std::vector<TColor> drawn = Whole();
  EXPECT_TRUE(Plain(form->ImageUNDO));
  EXPECT_FALSE(Plain(form->ImageREDO));

  Click(form->ImageUNDO);
  EXPECT_EQ(Whole(), blank);
  EXPECT_FALSE(Plain(form->ImageUNDO));
  EXPECT_TRUE(Plain(form->ImageREDO));
  Click(form->ImageREDO);
  EXPECT_EQ(Whole(), drawn);
  EXPECT_TRUE(Plain(form->ImageUNDO));
  EXPECT_FALSE(Plain(form->ImageREDO));
  // The arrows' heads point back for undo and on for redo.
  TBitmap redo;
  pk::MakeUndoButton(redo, true, false);
  const TBitmap& undo = *form->ImageUNDO->Picture->Bitmap;
  const int w = undo.Width();
  EXPECT_EQ(undo.Pixels()[17 * w + 33], pk::kArrow);
  EXPECT_NE(undo.Pixels()[17 * w + w - 1 - 33], pk::kArrow);
  EXPECT_EQ(redo.Pixels()[17 * w + w - 1 - 33], pk::kArrow);
}

// In full screen with room around the frame the back end shows the buttons there: the form
// shows its info plate again, the buttons' looks still follow the history, and a click on one
// in the band (ClickBand) undoes or redoes.
TEST_F(Access, TheUndoButtonsInTheBandClickAndFollowTheHistory) {
  form->PutUndoButtons();
  form->BandControls = {form->ImageUNDO, form->ImageREDO};
  form->OnBand = [this](bool inBand) { form->PutUndoButtons(!inBand); };
  form->OnBand(true);
  EXPECT_TRUE(form->Image7->Showing());
  EXPECT_FALSE(form->ImageUNDO->Showing());
  EXPECT_FALSE(form->ImageREDO->Showing());

  const std::vector<TColor> blank = Whole();
  Press(200, 200);
  Drag(400, 300);
  Release(400, 300);
  Idle();
  const std::vector<TColor> drawn = Whole();
  EXPECT_TRUE(Plain(form->ImageUNDO));
  form->ClickBand(0);
  EXPECT_EQ(Whole(), blank);
  EXPECT_FALSE(Plain(form->ImageUNDO));
  EXPECT_TRUE(Plain(form->ImageREDO));
  form->ClickBand(1);
  EXPECT_EQ(Whole(), drawn);
  EXPECT_FALSE(Plain(form->ImageREDO));
  form->ClickBand(2);  // none there
  EXPECT_EQ(Whole(), drawn);

  // Back in the frame (the screen shrank): in place of the plate again.
  form->OnBand(false);
  EXPECT_FALSE(form->Image7->Showing());
  EXPECT_TRUE(form->ImageUNDO->Showing());
  Click(form->ImageUNDO);
  EXPECT_EQ(Whole(), blank);
}

// ---- Click to start, click to end ----

TEST_F(Access, StickyAClickStartsAStrokeAndTheNextEndsIt) {
  form->StickyPress = true;
  Click(200, 200);
  EXPECT_EQ(CountArea(kNavy), 0);
  EXPECT_FALSE(form->Capturing());  // no button is held, so the pointer is not captured
  Hover(400, 200);                  // moves without a button draw
  EXPECT_EQ(Area(300 - kAreaX, 200 - kAreaY), kNavy);
  Idle();  // a stroke held this way is not ended by the loop
  Click(400, 300);
  EXPECT_EQ(Area(400 - kAreaX, 250 - kAreaY), kNavy);
  const int drawn = CountArea(kNavy);
  Hover(600, 400);  // ended: moving draws no more
  EXPECT_EQ(CountArea(kNavy), drawn);
  Idle();
  form->KeyDown('Z', ssCtrl);  // the whole stroke is one change
  EXPECT_EQ(CountArea(kNavy), 0);
}

TEST_F(Access, StickyTheKettleAndTheButtonsClickAsBefore) {
  form->StickyPress = true;
  Click(form->ImageERA);
  EXPECT_EQ(form->State.CurrentTool, "eraser");
  Click(form->ImageZAL);
  EXPECT_EQ(form->State.CurrentTool, "kettle");
  Click(form->ImagePAL);
  const TColor picked = form->PanelPC->Color();
  Hover(400, 300);
  Click(400, 300);
  EXPECT_EQ(Area(400 - kAreaX, 300 - kAreaY), picked);
  EXPECT_FALSE(form->Pressing());
}

// ---- The keyboard's pointer ----

TEST_F(Access, KeyboardArrowsMoveThePointerFasterWhileHeldAndSpaceDraws) {
  form->KeyboardPointer = true;
  const TPoint start = form->KeyboardPointerAt();
  Key(VK_RIGHT);
  EXPECT_EQ(form->KeyboardPointerAt().X, start.X + 1);
  int x = start.X + 1;
  std::vector<int> steps;
  for (int i = 0; i < 25; ++i) {
    Key(VK_RIGHT, true);
    steps.push_back(form->KeyboardPointerAt().X - x);
    x = form->KeyboardPointerAt().X;
  }
  EXPECT_EQ(steps.front(), 2);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]);
  EXPECT_EQ(steps.back(), TForm::kMaxKeyStep);
  Key(VK_LEFT);  // a fresh press starts slow again
  EXPECT_EQ(form->KeyboardPointerAt().X, x - 1);
  for (int i = 0; i < 100; ++i) Key(VK_DOWN, true);  // held against the edge
  EXPECT_EQ(form->KeyboardPointerAt().Y, form->Height() - 1);

  // A stroke: Space down, across, Space up.
  for (int i = 0; i < 100; ++i) Key(VK_UP, true);
  while (form->KeyboardPointerAt().Y < 200) Key(VK_DOWN);
  while (form->KeyboardPointerAt().X > 300) Key(VK_LEFT, true);
  const int from = form->KeyboardPointerAt().X;
  Key(VK_SPACE);
  for (int i = 0; i < 10; ++i) Key(VK_RIGHT, i > 0);
  const int to = form->KeyboardPointerAt().X;
  Key(VK_SPACE);
  EXPECT_GT(to - from, 30);
  EXPECT_EQ(Area((from + to) / 2 - kAreaX, 200 - kAreaY), kNavy);
  const int drawn = CountArea(kNavy);
  Key(VK_RIGHT);
  EXPECT_EQ(CountArea(kNavy), drawn);
}

TEST_F(Access, KeyboardReachesTheControlsShowsItsPointerAndKeepsEscape) {
  form->KeyboardPointer = true;
  // Enter presses and releases too: on the eraser button, a click.
  const TRect era = form->ImageERA->WindowRect();
  while (form->KeyboardPointerAt().X > era.Left + 30) Key(VK_LEFT, true);
  while (form->KeyboardPointerAt().Y > era.Top + 30) Key(VK_UP, true);
  ASSERT_TRUE(era.Contains(form->KeyboardPointerAt().X, form->KeyboardPointerAt().Y));
  Key(VK_RETURN);
  Key(VK_RETURN);
  EXPECT_EQ(form->State.CurrentTool, "eraser");
  // The pointer is drawn in the frame where it is: its tip black, white inside, and gone from
  // where it was.
  const TPoint p = form->KeyboardPointerAt();
  EXPECT_EQ(Screen(p.X, p.Y), clBlack);
  EXPECT_EQ(Screen(p.X + 1, p.Y + 5), clWhite);
  const TColor before = Screen(p.X + 1, p.Y + 5);
  for (int i = 0; i < 3; ++i) Key(VK_RIGHT);
  EXPECT_EQ(Screen(p.X + 3, p.Y), clBlack);
  EXPECT_NE(Screen(p.X + 1, p.Y + 5), before);  // the tile shows again there
  // Ctrl+Z is still undo, and Escape still quits.
  Key(VK_ESCAPE);
  EXPECT_TRUE(form->Closed());
}

TEST_F(Access, KeyboardWithStickyEachSpaceIsAClick) {
  form->KeyboardPointer = true;
  form->StickyPress = true;
  while (form->KeyboardPointerAt().X > 300) Key(VK_LEFT, true);
  Key(VK_SPACE);  // starts
  for (int i = 0; i < 10; ++i) Key(VK_RIGHT, i > 0);
  Key(VK_SPACE);  // ends
  const int drawn = CountArea(kNavy);
  EXPECT_GT(drawn, 0);
  Key(VK_RIGHT);
  EXPECT_EQ(CountArea(kNavy), drawn);
}

TEST_F(Access, WithoutTheOptionsTheKeysAndClicksAreAsBefore) {
  const TRect marker = raster::PointerMarkerBounds(400, 300);
  const TColor under = Screen(marker.Left + 1, marker.Top + 5);
  Key(VK_RIGHT);
  Key(VK_SPACE);
  Click(200, 200);
  Hover(400, 200);
  EXPECT_EQ(CountArea(kNavy), 0);
  EXPECT_FALSE(form->Pressing());
  EXPECT_EQ(Screen(marker.Left + 1, marker.Top + 5), under);
}

// ---- Several touches ----

class Touch : public Access {
 protected:
  void SetUp() override {
    Access::SetUp();
    form->MultiTouch = true;
    UseTestClock();
  }
  // Touches a, b moving together along two lines; window coordinates.
  void TwoStrokes(int ay, int by) {
    form->TouchDown(1, 200, ay);
    form->TouchDown(2, 200, by);
    for (int x = 250; x <= 500; x += 50) {
      form->TouchMove(1, x, ay);
      form->TouchMove(2, x, by);
    }
    form->TouchUp(1, 500, ay);
    form->TouchUp(2, 500, by);
  }
};

TEST_F(Touch, EachTouchDrawsItsOwnStrokeAndTheyAreOneChange) {
  Wait(1000);
  TwoStrokes(150, 350);
  for (int x : {210, 350, 490}) {
    EXPECT_EQ(Area(x - kAreaX, 150 - kAreaY), kNavy) << x;
    EXPECT_EQ(Area(x - kAreaX, 350 - kAreaY), kNavy) << x;
  }
  EXPECT_EQ(Area(350 - kAreaX, 250 - kAreaY), clWhite);  // no line joins the two
  Idle();
  TwoStrokes(200, 400);  // a second gesture, later
  Idle();
  form->KeyDown('Z', ssCtrl);
  EXPECT_EQ(Area(350 - kAreaX, 200 - kAreaY), clWhite);
  EXPECT_EQ(Area(350 - kAreaX, 400 - kAreaY), clWhite);
  EXPECT_EQ(Area(350 - kAreaX, 150 - kAreaY), kNavy);
  form->KeyDown('Z', ssCtrl);
  EXPECT_EQ(CountArea(kNavy), 0);
}

TEST_F(Touch, TheKettleFillsWhereATapLandsAndThePalettePicksForAll) {
  Wait(1000);
  Click(form->ImageZAL);
  Wait(1000);
  form->TouchDown(7, 40, 400);  // the palette: a touch picks as a click does
  form->TouchUp(7, 40, 400);
  const TColor picked = form->PanelPC->Color();
  EXPECT_NE(picked, TColor(kNavy));
  form->TouchDown(8, 300, 300);
  form->TouchDown(9, 600, 300);  // another finger rests meanwhile
  form->TouchUp(8, 300, 300);
  EXPECT_EQ(Area(10, 10), picked);  // the blank area filled at the tap
  form->TouchUp(9, 600, 300);
  Click(form->ImagePEN);
  Click(form->ImageCLR);
  Wait(1000);
  form->TouchDown(3, 200, 100);
  form->TouchMove(3, 300, 100);
  form->TouchUp(3, 300, 100);
  EXPECT_EQ(Area(250 - kAreaX, 100 - kAreaY), picked);  // a touch's stroke takes it too
}

TEST_F(Touch, PalmRejectionWhileAPenIsDownAndHalfASecondAfter) {
  Press(600, 100);  // the pen, drawing
  form->TouchDown(1, 200, 300);
  form->TouchMove(1, 400, 300);
  Drag(700, 100);
  Release(700, 100);
  Wait(TForm::kPalmMs - 1);
  form->TouchMove(1, 450, 300);
  form->TouchUp(1, 450, 300);
  form->TouchDown(2, 200, 400);
  form->TouchMove(2, 400, 400);
  form->TouchUp(2, 400, 400);
  EXPECT_EQ(Area(300 - kAreaX, 300 - kAreaY), clWhite);
  EXPECT_EQ(Area(300 - kAreaX, 400 - kAreaY), clWhite);
  EXPECT_EQ(Area(650 - kAreaX, 100 - kAreaY), kNavy);
  Wait(1);
  form->TouchDown(3, 200, 450);
  form->TouchMove(3, 400, 450);
  EXPECT_EQ(Area(300 - kAreaX, 450 - kAreaY), kNavy);
  // A pen coming down cancels the touch under way: it draws no more, even after.
  Press(600, 200);
  form->TouchMove(3, 500, 450);
  Release(600, 200);
  Wait(1000);
  form->TouchMove(3, 600, 450);
  form->TouchUp(3, 600, 450);
  EXPECT_EQ(Area(550 - kAreaX, 450 - kAreaY), clWhite);
  EXPECT_FALSE(form->Pressing());
}

TEST_F(Touch, WithoutTheOptionTouchesAreLeftToTheMouse) {
  form->MultiTouch = false;
  Wait(1000);
  TwoStrokes(150, 350);
  EXPECT_EQ(CountArea(kNavy), 0);
  EXPECT_FALSE(form->Pressing());
}

TEST_F(Touch, OddOrdersAreIgnoredSafely) {
  Wait(1000);
  form->TouchMove(5, 300, 300);  // never came down
  form->TouchUp(5, 300, 300);
  form->TouchDown(6, 300, 300);
  form->TouchDown(6, 400, 300);  // the same touch twice
  form->TouchMove(6, -100000, 1 << 30);
  form->TouchUp(6, 400, 300);
  form->TouchUp(6, 400, 300);
  EXPECT_FALSE(form->Pressing());
  form->TouchDown(4, 300, 300);
  form->Close();  // the window goes with a touch held
  form.reset();
}

}  // namespace
