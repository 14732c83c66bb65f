// A main window as the program makes it, without a display: created, shown and composed.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"

class FormTest : public ::testing::Test {
 public:
  void SetUp() override { form = MakeMainWindow(); }

  // The composed window's pixel at (x, y), window coordinates.
  TColor Screen(int x, int y) {
    form->Update();
    return form->Frame().Pixels()[y * form->Frame().Width() + x];
  }
  // The composed window's pixel at (x, y) as it stands.
  TColor Frame(int x, int y) { return form->Frame().Pixels()[y * form->Frame().Width() + x]; }
  // The drawing area's pixel at (x, y), its own coordinates.
  TColor Area(int x, int y) { return form->AA->Canvas()->Pixels(x, y); }

  // Pointer input in window coordinates; the drawing area starts at (90, 32).
  void Press(int x, int y, TShiftState extra = 0) {
    form->MouseDown(TMouseButton::mbLeft, ssLeft | extra, x, y);
  }
  void Drag(int x, int y) { form->MouseMove(ssLeft, x, y); }
  void Hover(int x, int y) { form->MouseMove(0, x, y); }
  void Release(int x, int y) { form->MouseUp(TMouseButton::mbLeft, 0, x, y); }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  // Clicks the middle of a control.
  void Click(TControl* c) {
    const TRect r = c->WindowRect();
    Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  // Counts the drawing area's pixels of colour c.
  int CountArea(TColor c) {
    int n = 0;
    const TBitmap& image = form->AA->Image();
    for (int i = 0; i < image.Width() * image.Height(); ++i) n += image.Pixels()[i] == c;
    return n;
  }

  std::unique_ptr<TFormMain> form;
};

inline constexpr int kAreaX = 90, kAreaY = 32;
