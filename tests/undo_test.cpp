// Undo and redo in the window: Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z on strokes, fills, clearing and
// pages, through the window's own event and key dispatch.
#include <memory>
#include <vector>

#include "tests/fixture.h"

namespace {

class Undo : public FormTest {
 protected:
  std::vector<TColor> Whole() {
    const TBitmap& b = form->AA->Image();
    return {b.Pixels(), b.Pixels() + b.Width() * b.Height()};
  }
  void Key(WORD key, TShiftState shift) { form->KeyDown(key, shift); }
  void CtrlZ() { Key('Z', ssCtrl); }
  void CtrlY() { Key('Y', ssCtrl); }
  // A stroke of a few moves, pressed and released at its ends (window coordinates).
  void Stroke(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    for (int i = 1; i <= 4; ++i) Drag(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    Release(x1, y1);
  }
};

TEST_F(Undo, EachChangeIsOneStepBackAndForth) {
  std::vector<std::vector<TColor>> states = {Whole()};
  Stroke(200, 100, 500, 300);  // a pencil stroke
  states.push_back(Whole());
  Click(form->ImageERA);
  Stroke(300, 100, 300, 400);  // an eraser stroke
  states.push_back(Whole());
  Click(form->ImageZAL);
  Click(600, 450);  // a fill
  states.push_back(Whole());
  Click(form->Image3);  // a page
  states.push_back(Whole());
  Click(kAreaX + 3, kAreaY + 3);  // a fill on the page, in the corner
  states.push_back(Whole());
  Click(form->ImageCLR);  // clearing
  states.push_back(Whole());
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NE(states[i], states[i - 1]) << i;

  for (int i = int(states.size()) - 2; i >= 0; --i) {
    CtrlZ();
    ASSERT_EQ(Whole(), states[std::size_t(i)]) << "undone back to " << i;
  }
  CtrlZ();  // nothing more to undo
  EXPECT_EQ(Whole(), states[0]);
  for (std::size_t i = 1; i < states.size(); ++i) {
    if (i % 2) {
      CtrlY();
    } else {
      Key('Z', ssCtrl | ssShift);
    }
    ASSERT_EQ(Whole(), states[i]) << "redone up to " << i;
  }
  CtrlY();  // nothing more to redo
  EXPECT_EQ(Whole(), states.back());
}

TEST_F(Undo, TheScreenShowsWhatIsUndoneAndRedone) {
  Stroke(200, 100, 500, 100);
  EXPECT_EQ(Screen(350, 100), clNavy);
  CtrlZ();
  EXPECT_EQ(Screen(350, 100), clWhite);
  CtrlY();
  EXPECT_EQ(Screen(350, 100), clNavy);
}

TEST_F(Undo, AStrokeReleasedOutsideTheAreaIsOneStep) {
  Stroke(200, 100, 795, 100);
  Stroke(200, 200, 400, 200);
  CtrlZ();
  EXPECT_EQ(Area(350 - kAreaX, 100 - kAreaY), clNavy);
  EXPECT_EQ(Area(300 - kAreaX, 200 - kAreaY), clWhite);
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Undo, ToolWidthAndColourStayAsTheyAre) {
  Stroke(200, 100, 500, 100);
  Click(form->ImageL3);
  Click(form->ImageZAL);
  form->PanelPC->SetColor(0x00FF00);
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
  EXPECT_EQ(form->State.CurrentTool, "kettle");
  EXPECT_EQ(form->State.LineWidth, 10);
  EXPECT_EQ(form->PanelPC->Color(), TColor(0x00FF00));
  CtrlY();
  EXPECT_EQ(form->State.CurrentTool, "kettle");
  EXPECT_EQ(form->PanelPC->Color(), TColor(0x00FF00));
}

TEST_F(Undo, ANewChangeAfterUndoingDropsWhatCouldBeRedone) {
  Stroke(200, 100, 500, 100);
  Stroke(200, 200, 500, 200);
  CtrlZ();
  Stroke(200, 300, 500, 300);
  const std::vector<TColor> now = Whole();
  CtrlY();
  EXPECT_EQ(Whole(), now);
  EXPECT_EQ(Area(300 - kAreaX, 200 - kAreaY), clWhite);
  CtrlZ();
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Undo, ClicksThatChangeNothingAreNoSteps) {
  Stroke(200, 100, 500, 100);
  Click(form->ImagePEN);
  Click(300, 300);        // a click with the pencil draws nothing
  Click(form->ImageCLR);  // clearing
  Click(form->ImageCLR);  // clearing a clear area
  CtrlZ();
  EXPECT_EQ(Area(350 - kAreaX, 100 - kAreaY), clNavy);
}

TEST_F(Undo, OtherKeysDoNothingAndEscapeStillQuits) {
  Stroke(200, 100, 500, 100);
  const std::vector<TColor> drawn = Whole();
  const struct {
    WORD key;
    TShiftState shift;
  } keys[] = {
      {'Z', 0},      {'Z', ssShift}, {'Z', ssCtrl | ssAlt}, {'Y', ssAlt},  {'A', ssCtrl},
      {'U', ssCtrl}, {'S', 0},       {0, ssCtrl},           {'y', ssCtrl}, {' ', ssCtrl | ssShift}};
  for (const auto& k : keys) {
    Key(k.key, k.shift);
    ASSERT_EQ(Whole(), drawn) << k.key << " " << k.shift;
    ASSERT_FALSE(form->Closed());
  }
  Key(VK_ESCAPE, ssCtrl);
  EXPECT_TRUE(form->Closed());
}

TEST_F(Undo, AnIdleWindowEndsTheChangeButNeverHalfAStroke) {
  Press(200, 100);
  Drag(300, 100);
  form->Idle();  // the stroke is still held: it goes on as one change
  Drag(400, 100);
  form->Idle();
  Release(400, 100);
  EXPECT_FALSE(form->History.CanUndo());
  form->Idle();  // released: now it is a step
  EXPECT_TRUE(form->History.CanUndo());
  Stroke(200, 300, 500, 300);
  CtrlZ();
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
  CtrlY();
  EXPECT_EQ(Area(350 - kAreaX, 100 - kAreaY), clNavy);
  EXPECT_EQ(Area(350 - kAreaX, 300 - kAreaY), clWhite);
}

TEST_F(Undo, UndoInTheMiddleOfAStrokeUndoesWhatIsDrawnSoFar) {
  Press(200, 100);
  Drag(500, 100);
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
  Drag(500, 300);  // the stroke goes on: from here it is a step of its own
  Release(500, 300);
  EXPECT_EQ(Area(500 - kAreaX, 200 - kAreaY), clNavy);
  CtrlZ();
  EXPECT_EQ(CountArea(clWhite), 350000);
  CtrlY();
  EXPECT_EQ(Area(500 - kAreaX, 200 - kAreaY), clNavy);
  EXPECT_EQ(Area(350 - kAreaX, 100 - kAreaY), clWhite);
}

// The drawing the browser kept: the area starts from it, and undo goes back to it, not further.
TEST_F(Undo, AStartPictureIsWhereUndoStops) {
  TBitmap start;
  start.SetSize(700, 500);
  start.Canvas->Brush->Color = TColor(0x3050C0);
  start.Canvas->FillRect(Rect(100, 100, 300, 200));
  const std::vector<TColor> kept(start.Pixels(), start.Pixels() + 700 * 500);
  form = std::make_unique<TFormMain>();
  form->StartPicture.Assign(&start);
  form->OnCreate(form.get());
  form->Show();
  form->Update();
  ASSERT_EQ(Whole(), kept);
  EXPECT_EQ(Screen(kAreaX + 150, kAreaY + 150), TColor(0x3050C0));
  EXPECT_FALSE(form->History.CanUndo());
  Click(form->ImageCLR);
  EXPECT_EQ(CountArea(clWhite), 350000);
  CtrlZ();  // the clearing undone: the kept drawing is back
  EXPECT_EQ(Whole(), kept);
  CtrlZ();  // and nothing before it
  EXPECT_EQ(Whole(), kept);
  CtrlY();
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Undo, AStartPictureOfAnotherSizeIsLeftOut) {
  for (const auto& [w, h] : {std::pair{699, 500}, {700, 501}, {1, 1}}) {
    form = std::make_unique<TFormMain>();
    form->StartPicture.SetSize(w, h, clBlack);
    form->OnCreate(form.get());
    form->Show();
    form->Update();
    EXPECT_EQ(CountArea(clWhite), 350000) << w << "x" << h;
    Stroke(200, 100, 500, 100);
    CtrlZ();
    EXPECT_EQ(CountArea(clWhite), 350000) << w << "x" << h;
  }
}

TEST_F(Undo, AnIdleWindowTellsOfEachChangeOnce) {
  int told = 0;
  std::vector<TColor> last;
  form->OnPictureIdle = [&](const TBitmap& b) {
    ++told;
    last.assign(b.Pixels(), b.Pixels() + b.Width() * b.Height());
  };
  form->Idle();
  EXPECT_EQ(told, 0);  // nothing changed yet
  Press(200, 100);
  Drag(400, 100);
  form->Idle();
  EXPECT_EQ(told, 0);  // the stroke is still held
  Release(400, 100);
  form->Idle();
  form->Idle();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(last, Whole());
  const std::vector<TColor> stroke = Whole();
  Click(form->ImageL3);  // a width, a tool and a clearing of a clear part change no picture
  Click(form->ImageZAL);
  form->Idle();
  EXPECT_EQ(told, 1);
  CtrlZ();
  form->Idle();
  EXPECT_EQ(told, 2);
  EXPECT_EQ(CountArea(clWhite), 350000);
  CtrlY();
  form->Idle();
  EXPECT_EQ(told, 3);
  EXPECT_EQ(last, stroke);
  Click(form->Image2);  // a page
  form->Idle();
  EXPECT_EQ(told, 4);
  Click(form->ImagePEN);
  Press(200, 300);  // a stroke still held when the window closes is told of as it closes
  Drag(500, 300);
  Key(VK_ESCAPE, 0);
  EXPECT_TRUE(form->Closed());
  EXPECT_EQ(told, 5);
  EXPECT_EQ(last, Whole());
}

}  // namespace
