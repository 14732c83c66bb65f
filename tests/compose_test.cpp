// Composing piece by piece: the window as a back end shows it, built only from the parts each
// Update returns, is the window composed whole, after runs of input that mark more parts than
// the list of changed parts holds (it merges them past 32) with or without presents between.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/fixture.h"

namespace {

class ComposeTest : public FormTest {
 public:
  void SetUp() override {
    FormTest::SetUp();
    form->Update();
    shown.assign(Pixels(), Pixels() + Size());
  }

  // What a back end does at a present: the returned parts copied to the screen.
  void Present() {
    const int w = form->Frame().Width();
    for (const TRect& r : form->Update()) {
      for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) shown[std::size_t(y) * w + x] = Pixels()[y * w + x];
      }
    }
  }

  // The pixels in which the screen differs from the window composed whole.
  std::vector<std::string> Stale() {
    form->Invalidate();
    form->Update();
    int n = 0, fx = -1, fy = -1;
    const int w = form->Frame().Width();
    for (std::size_t i = 0; i < Size(); ++i) {
      if (shown[i] == Pixels()[i]) continue;
      if (n++ == 0) fx = int(i % w), fy = int(i / w);
    }
    if (!n) return {};
    return {std::to_string(n) + " stale pixels, the first at (" + std::to_string(fx) + "," +
            std::to_string(fy) + ")"};
  }

  // A short stroke at the i-th of 48 places spread over the drawing area, far enough apart that
  // no two of their parts merge.
  void ShortStroke(int i) {
    const int x = kAreaX + 20 + (i % 8) * 85, y = kAreaY + 20 + (i / 8) * 80;
    Press(x, y);
    Drag(x + 6, y + 3);
    Release(x + 6, y + 3);
  }
  void Strokes(int from, int count, int presentEvery) {
    for (int i = from; i < from + count; ++i) {
      ShortStroke(i);
      if (presentEvery && (i + 1) % presentEvery == 0) Present();
    }
  }

  const std::uint32_t* Pixels() const { return form->Frame().Pixels(); }
  std::size_t Size() const { return std::size_t(form->Frame().Width()) * form->Frame().Height(); }

  std::vector<std::uint32_t> shown;
};

TEST_F(ComposeTest, PieceByPieceIsTheWholeWindowPastTheLimitOfParts) {
  const struct {
    const char* name;
    std::function<void(ComposeTest&, int)> run;  // with presents every n strokes (0: none)
  } cases[] = {
      {"40 short strokes", [](ComposeTest& t, int every) { t.Strokes(0, 40, every); }},
      {"width buttons hidden and shown",
       [](ComposeTest& t, int every) {
         t.Strokes(0, 34, every);
         t.Click(t.form->ImageZAL);  // the kettle: no width buttons
         t.Present();
         t.Strokes(0, 34, every);
         t.Click(t.form->ImagePEN);
         t.Strokes(34, 3, every);
       }},
      {"a page put down and undone",
       [](ComposeTest& t, int every) {
         // The page covers the drawing area: every stroke's part merges into its part.
         t.Strokes(0, 36, every);
         t.Click(t.form->Image1);
         t.Strokes(36, 4, every);
         t.form->KeyDown('Z', ssCtrl);
         t.form->KeyDown('Z', ssCtrl);
       }},
      {"a palette drag",
       [](ComposeTest& t, int every) {
         t.Strokes(0, 36, every);
         const TRect p = t.form->ImagePAL->WindowRect();
         t.Press(p.Left + 5, p.Top + 5);
         for (int y = p.Top + 5; y < p.Bottom - 5; y += 17) t.Drag(p.Left + (y % 50), y);
         t.Release(p.Left + 20, p.Bottom - 6);
         t.Strokes(36, 4, every);
       }},
  };
  for (const auto& c : cases) {
    for (const int every : {0, 7}) {
      SetUp();
      c.run(*this, every);
      Present();
      const std::vector<std::string> stale = Stale();
      EXPECT_TRUE(stale.empty()) << c.name << ", presents every " << every
                                 << " strokes: " << (stale.empty() ? "" : stale[0]);
    }
  }
}

}  // namespace
