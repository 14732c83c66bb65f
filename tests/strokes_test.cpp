// Freehand strokes in the drawing area, through the window's own event dispatch.
#include "tests/fixture.h"

namespace {

using Strokes = FormTest;

// Area coordinates to window coordinates.
int WX(int x) {
  return kAreaX + x;
}
int WY(int y) {
  return kAreaY + y;
}

TEST_F(Strokes, APressAndDragDrawsFromThePressPoint) {
  Hover(WX(500), WY(400));  // where the pointer was before: never the start of a stroke
  Press(WX(100), WY(100));
  Drag(WX(150), WY(100));
  Release(WX(150), WY(100));
  // A navy band five pixels deep from the press point to the release point, round ended.
  for (int y = 98; y <= 102; ++y) {
    EXPECT_EQ(Area(100, y), clNavy) << y;
    EXPECT_EQ(Area(150, y), clNavy) << y;
  }
  EXPECT_EQ(Area(125, 97), clWhite);
  EXPECT_EQ(Area(125, 103), clWhite);
  EXPECT_EQ(Area(97, 100), clWhite);
  EXPECT_EQ(Area(300, 250), clWhite);  // nothing towards the hover point
  // The screen shows what was drawn.
  EXPECT_EQ(Screen(WX(125), WY(100)), clNavy);
}

TEST_F(Strokes, NoLineFromWhereTheLastStrokeEnded) {
  Press(WX(10), WY(10));
  Drag(WX(20), WY(10));
  Release(WX(20), WY(10));
  const int drawn = 350000 - CountArea(clWhite);
  // A pen touching down elsewhere with no hover move before it.
  Press(WX(600), WY(400));
  Drag(WX(610), WY(400));
  Release(WX(610), WY(400));
  EXPECT_EQ(Area(300, 200), clWhite);
  EXPECT_EQ(350000 - CountArea(clWhite), 2 * drawn);
}

TEST_F(Strokes, PressAndReleaseWithoutMovingDrawsNothing) {
  Hover(WX(50), WY(50));
  Click(WX(300), WY(300));
  Click(WX(300), WY(300));
  EXPECT_EQ(CountArea(clWhite), 350000);
  EXPECT_EQ(form->State.LastX, 300);
  EXPECT_EQ(form->State.LastY, 300);
}

TEST_F(Strokes, TheFirstMoveAfterStartOnlyRecords) {
  form->AAMouseMove(form->AA, ssLeft, 40, 40);
  EXPECT_EQ(CountArea(clWhite), 350000);
  EXPECT_TRUE(form->State.HasLast);
  form->AAMouseMove(form->AA, ssLeft, 60, 40);
  EXPECT_EQ(Area(50, 40), clNavy);
}

TEST_F(Strokes, AStrokeThroughTheTopLeftPixelHasNoGap) {
  Press(WX(20), WY(20));
  Drag(WX(0), WY(0));
  Drag(WX(20), WY(0));
  Release(WX(20), WY(0));
  EXPECT_EQ(Area(10, 10), clNavy);  // the segment into the corner
  EXPECT_EQ(Area(10, 0), clNavy);   // and the one out of it
}

TEST_F(Strokes, ColourAndWidthAreReadAtEachSegment) {
  Press(WX(100), WY(100));
  Drag(WX(200), WY(100));
  form->PanelPC->SetColor(0x0000FF);
  form->State.LineWidth = 10;
  Drag(WX(200), WY(300));
  Release(WX(200), WY(300));
  int navyRows = 0, redCols = 0;
  for (int i = 0; i < 500; ++i) navyRows += Area(150, i) == clNavy;
  for (int i = 0; i < 700; ++i) redCols += Area(i, 250) == 0x0000FF;
  EXPECT_EQ(navyRows, 5);
  EXPECT_EQ(redCols, 10);
}

TEST_F(Strokes, TheEraserIsWhiteAndFiftyWide) {
  form->AA->Canvas()->Brush->Color = clBlack;
  form->AA->Canvas()->FillRect(Rect(0, 0, 700, 500));
  Click(form->ImageERA);
  form->State.LineWidth = 2;  // whatever the width buttons say
  Press(WX(100), WY(250));
  Drag(WX(400), WY(250));
  Release(WX(400), WY(250));
  int rows = 0;
  for (int y = 0; y < 500; ++y) rows += Area(250, y) == clWhite;
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(form->AA->Canvas()->Pen->Color, clWhite);
}

TEST_F(Strokes, TheKettleNeitherDrawsNorRecordsWhileDragging) {
  Click(form->ImageZAL);
  Press(WX(100), WY(100));
  Drag(WX(200), WY(200));
  Drag(WX(300), WY(100));
  EXPECT_EQ(form->State.LastX, 100);
  EXPECT_EQ(form->State.LastY, 100);
  Release(WX(700), WY(600));  // outside: no fill either
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Strokes, RightAndMiddleButtonsOnlyRecord) {
  for (auto [button, flag] :
       {std::pair{TMouseButton::mbRight, ssRight}, std::pair{TMouseButton::mbMiddle, ssMiddle}}) {
    form->MouseDown(button, flag, WX(100), WY(100));
    form->MouseMove(flag, WX(200), WY(200));
    form->MouseUp(button, 0, WX(200), WY(200));
    EXPECT_EQ(form->State.LastX, 200);
  }
  EXPECT_EQ(CountArea(clWhite), 350000);
}

TEST_F(Strokes, LeavingTheAreaIsClippedAndTheLineComesBackFromOutside) {
  Press(WX(100), WY(100));
  Drag(WX(100), WY(-100));  // over the title strip and beyond the window
  Drag(WX(-500), WY(-100));
  Drag(WX(300), WY(100));  // back in, from the outside position
  Release(WX(300), WY(100));
  EXPECT_EQ(Area(100, 0), clNavy);
  EXPECT_EQ(Area(100, 50), clNavy);
  // The returning segment runs from (-500, -100) to (300, 100): at x = 300 - 4 * 20 it is 20 up.
  EXPECT_EQ(Area(220, 80), clNavy);
  // The window outside the area is untouched.
  const TBitmap* title = form->Image6->Picture->Bitmap;
  EXPECT_EQ(Screen(WX(100), 20), title->Pixels()[15 * title->Width() + WX(100) - 6]);
  EXPECT_EQ(Screen(WX(100), 1), clBlack);
}

TEST_F(Strokes, AnyPositionIsSafe) {
  const int far[] = {INT32_MIN, -100000, -1, 0, 699, 700, 100000, INT32_MAX};
  Press(WX(10), WY(10));
  for (int x : far) {
    for (int y : far) Drag(x, y);
  }
  Release(INT32_MAX, INT32_MIN);
  Hover(INT32_MIN, INT32_MAX);
  form->Update();
  EXPECT_LT(CountArea(clWhite), 350000);
}

}  // namespace
