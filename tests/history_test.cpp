// Undo and redo: the packed spans against the pixels they came from, and the steps of a picture
// with its budget.
#include "paint/history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/picture.h"

namespace {

using Pixels = std::vector<std::uint32_t>;

// Saves the changed span of every row of r (inside both pictures, of one size) as the history
// does; returns the rectangle the spans cover.
TRect SaveChanges(const raster::Surface& before, const raster::Surface& now, const TRect& r,
                  Pixels& out) {
  TRect covered;
  for (int y = r.Top; y < r.Bottom; ++y) {
    covered =
        Union(covered, raster::SaveRowChanges(before.Row(y), now.Row(y), y, r.Left, r.Right, out));
  }
  return covered;
}

TEST(PackedPixels, UnpackToWhatWasPackedAndCostAtMostOneWordMore) {
  std::mt19937 rng(3);
  Pixels noise(300), stripes(300), mixed;
  for (auto& p : noise) p = rng();
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i / 7) % 2 ? 0xFFFFFF : 0x800000;
  for (int i = 0; i < 40; ++i) {
    mixed.insert(mixed.end(), std::size_t(rng() % 5), 0x101010);
    mixed.push_back(rng());
  }
  const struct {
    const char* name;
    Pixels px;
    std::size_t most;  // the largest packed size allowed
  } cases[] = {
      {"nothing", {}, 0},
      {"one pixel", {5}, 2},
      {"two alike", {5, 5}, 3},
      {"three alike", {5, 5, 5}, 2},
      {"one colour, a whole row", Pixels(700, 0xFFFFFF), 2},
      {"no two alike", noise, noise.size() + 1},
      {"stripes", stripes, 2 * (stripes.size() / 7 + 1)},
      {"runs and single pixels", mixed, mixed.size() + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels packed;
    raster::PackPixels(c.px.data(), std::ptrdiff_t(c.px.size()), packed);
    EXPECT_LE(packed.size(), c.most);
    Pixels back(c.px.size(), 0xDEAD);
    const std::uint32_t* end = packed.data() + packed.size();
    EXPECT_EQ(raster::UnpackPixels(packed.data(), end, back.data(), std::ptrdiff_t(back.size())),
              end);
    EXPECT_EQ(back, c.px);
    if (!c.px.empty()) {
      // Cut short, or asked for more than it holds: refused.
      EXPECT_EQ(
          raster::UnpackPixels(packed.data(), end - 1, back.data(), std::ptrdiff_t(back.size())),
          nullptr);
      EXPECT_EQ(raster::UnpackPixels(packed.data(), end, nullptr, std::ptrdiff_t(back.size()) + 1),
                nullptr);
    }
  }
}

TEST(SavedChanges, SwapBackAndForthBetweenTheTwoPictures) {
  std::mt19937 rng(11);
  for (int round = 0; round < 50; ++round) {
    TestPicture before(64, 40), now(64, 40);
    for (auto& p : before.px) p = rng() % 3 ? 0xFFFFFF : rng();
    now.px = before.px;
    const int changes = int(rng() % 6);
    for (int i = 0; i < changes; ++i) {
      const int x = int(rng() % 64), y = int(rng() % 40);
      raster::FillRect(now.S(), now.S().Bounds(), {x, y, x + int(rng() % 20), y + int(rng() % 9)},
                       rng() % 2 ? 0 : rng());
    }
    const Pixels original = before.px, changed = now.px;
    Pixels saved;
    const TRect r = SaveChanges(before.S(), now.S(), now.S().Bounds(), saved);
    EXPECT_EQ(r.IsEmpty(), original == changed);
    // Every pixel outside the rectangle returned is the same in both.
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (!r.Contains(x, y)) {
          ASSERT_EQ(original[y * 64 + x], changed[y * 64 + x]);
        }
      }
    }
    ASSERT_TRUE(raster::SwapChanges(now.S(), saved));
    EXPECT_EQ(now.px, original);
    ASSERT_TRUE(raster::SwapChanges(now.S(), saved));
    EXPECT_EQ(now.px, changed);
  }
}

TEST(SavedChanges, OnlyTheRectangleAskedForIsLookedAt) {
  TestPicture before(20, 10), now(20, 10);
  now.px[3 * 20 + 4] = 0;   // inside
  now.px[8 * 20 + 15] = 0;  // outside
  Pixels saved;
  EXPECT_EQ(SaveChanges(before.S(), now.S(), {0, 0, 10, 5}, saved), TRect(4, 3, 5, 4));
  ASSERT_TRUE(raster::SwapChanges(now.S(), saved));
  EXPECT_EQ(now.px[3 * 20 + 4], 0xFFFFFFu);
  EXPECT_EQ(now.px[8 * 20 + 15], 0u);
}

TEST(SavedChanges, SpansThatDoNotFitChangeNothing) {
  TestPicture before(20, 10), now(20, 10, 0);
  Pixels saved;
  SaveChanges(before.S(), now.S(), now.S().Bounds(), saved);
  TestPicture small(10, 10, 0);
  Pixels kept = saved;
  EXPECT_FALSE(raster::SwapChanges(small.S(), kept));  // rows too wide
  EXPECT_EQ(kept, saved);
  TestPicture low(20, 5, 0);
  EXPECT_FALSE(raster::SwapChanges(low.S(), kept));  // rows beyond the last
  kept.pop_back();
  EXPECT_FALSE(raster::SwapChanges(now.S(), kept));  // cut short
  EXPECT_EQ(now.px, Pixels(200, 0));
  EXPECT_EQ(small.px, Pixels(100, 0));
}

// A picture drawn on through its canvas, with its history told of every change.
class History : public ::testing::Test {
 protected:
  History() {
    picture.SetSize(200, 100);
    picture.OnChange = [this](const TRect& r) {
      if (history) history->Track(r);
    };
    history = std::make_unique<THistory>();
    history->Bind(&picture);
  }
  Pixels Now() const { return {picture.Pixels(), picture.Pixels() + 200 * 100}; }
  void Line(int x0, int y0, int x1, int y1, TColor c, int width = 5) {
    picture.Canvas->Pen->Color = c;
    picture.Canvas->Pen->Width = width;
    picture.Canvas->MoveTo(x0, y0);
    picture.Canvas->LineTo(x1, y1);
  }
  TBitmap picture;
  std::unique_ptr<THistory> history;
};

TEST_F(History, UndoAndRedoWalkThroughTheSteps) {
  std::vector<Pixels> states = {Now()};
  Line(10, 10, 150, 80, 0x0000FF);
  Line(150, 80, 20, 90, 0x0000FF);  // the same step: no commit between
  history->Commit();
  states.push_back(Now());
  picture.Canvas->Brush->Color = 0x00FF00;
  picture.Canvas->FloodFill(100, 20, 0xFFFFFF, fsSurface);
  history->Commit();
  states.push_back(Now());
  picture.Canvas->Brush->Color = 0xFFFFFF;
  picture.Canvas->FillRect({0, 0, 200, 100});
  history->Commit();
  states.push_back(Now());
  EXPECT_EQ(history->Steps(), 3u);

  for (int i = 2; i >= 0; --i) {
    EXPECT_FALSE(history->Undo().IsEmpty());
    EXPECT_EQ(Now(), states[std::size_t(i)]) << "after undoing to state " << i;
  }
  EXPECT_FALSE(history->CanUndo());
  EXPECT_TRUE(history->Undo().IsEmpty());
  EXPECT_EQ(Now(), states[0]);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(history->Redo().IsEmpty());
    EXPECT_EQ(Now(), states[std::size_t(i)]) << "after redoing to state " << i;
  }
  EXPECT_TRUE(history->Redo().IsEmpty());
  EXPECT_EQ(Now(), states[3]);
}

// Undo, redo and new changes in any order, the same step undone and redone many times over:
// every undo and redo gives back the picture as it was, and every new change made after them is
// found against the picture as it then is.
TEST_F(History, UndoRedoAndChangesInAnyOrderGiveBackEveryPicture) {
  std::mt19937 rng(11);
  std::vector<Pixels> done = {Now()}, undone;
  for (int i = 0; i < 600; ++i) {
    const unsigned what = rng() % 8;
    if (what < 3) {
      // Colours from a few, so that a change is sometimes no change at all.
      Line(int(rng() % 200), int(rng() % 100), int(rng() % 200), int(rng() % 100),
           TColor(rng() % 3 * 0x7F), 1 + int(rng() % 9));
      if (history->Commit()) {
        done.push_back(Now());
        undone.clear();
      }
    } else if (what < 6) {
      history->Undo();
      if (done.size() > 1) {
        undone.push_back(done.back());
        done.pop_back();
      }
    } else {
      history->Redo();
      if (!undone.empty()) {
        done.push_back(undone.back());
        undone.pop_back();
      }
    }
    ASSERT_EQ(Now(), done.back()) << "after step " << i;
  }
}

TEST_F(History, UndoEndsTheChangeInProgressFirst) {
  const Pixels blank = Now();
  Line(10, 10, 50, 50, 0);
  history->Commit();
  const Pixels one = Now();
  Line(60, 10, 190, 90, 0);  // still going: no commit
  history->Undo();
  EXPECT_EQ(Now(), one);
  history->Undo();
  EXPECT_EQ(Now(), blank);
}

TEST_F(History, ANewChangeDropsWhatCouldBeRedoneButANonChangeDoesNot) {
  Line(10, 10, 50, 50, 0);
  history->Commit();
  Line(10, 50, 50, 10, 0);
  history->Commit();
  history->Undo();
  // Painting over pixels with their own colour changes nothing: no step, redo still there.
  Line(10, 10, 50, 50, 0);
  EXPECT_FALSE(history->Commit());
  EXPECT_TRUE(history->CanRedo());
  Line(100, 10, 150, 50, 0xFF);
  EXPECT_TRUE(history->Commit());
  EXPECT_FALSE(history->CanRedo());
  EXPECT_TRUE(history->Redo().IsEmpty());
  EXPECT_EQ(history->Steps(), 2u);
}

TEST_F(History, AStepKeepsOnlyItsChangedSpans) {
  Line(20, 20, 40, 30, 0xFF, 10);
  history->Commit();
  // A short stroke on white: a handful of words a row, nothing like the 20000 pixels.
  EXPECT_LT(history->Bytes(), 1000u);
  picture.Canvas->Brush->Color = 0x00FF00;
  picture.Canvas->FloodFill(150, 80, 0xFFFFFF, fsSurface);
  history->Commit();
  // The fill's rows hold runs of white around the stroke: packed small as well.
  EXPECT_LT(history->Bytes(), 3000u);
}

TEST_F(History, AHundredStepsAndMoreAreKept) {
  std::mt19937 rng(5);
  std::vector<Pixels> states = {Now()};
  for (int i = 0; i < 150; ++i) {
    Line(int(rng() % 200), int(rng() % 100), int(rng() % 200), int(rng() % 100), rng() & 0xFFFFFF,
         10);
    ASSERT_TRUE(history->Commit());
    states.push_back(Now());
  }
  EXPECT_EQ(history->Steps(), 150u);
  for (int i = 149; i >= 0; --i) {
    history->Undo();
    ASSERT_EQ(Now(), states[std::size_t(i)]) << i;
  }
}

TEST_F(History, TheOldestStepsGoBeyondTheBudget) {
  history = std::make_unique<THistory>(20000);
  history->Bind(&picture);
  std::mt19937 rng(9);
  for (int i = 0; i < 40; ++i) {
    // Noise on part of the picture: each step keeps about 4 kB.
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 100; ++x) picture.Pixels()[(i % 90 + y) * 200 + x] = rng();
    }
    history->Track({0, i % 90, 100, i % 90 + 10});
    history->Commit();
    EXPECT_LE(history->Bytes(), 20000u);
  }
  EXPECT_GE(history->Steps(), 3u);
  EXPECT_LT(history->Steps(), 10u);
  while (history->CanUndo()) history->Undo();
  // The picture is back at the oldest step kept, not at the start.
  EXPECT_NE(Now(), Pixels(200 * 100, 0xFFFFFF));
}

TEST_F(History, ANewSizeStartsAfresh) {
  Line(10, 10, 50, 50, 0);
  history->Commit();
  picture.SetSize(300, 100);
  EXPECT_TRUE(history->Undo().IsEmpty());
  EXPECT_FALSE(history->CanUndo());
  Line(210, 10, 250, 50, 0);
  history->Commit();
  history->Undo();
  EXPECT_EQ(picture.Canvas->Pixels(230, 30), clWhite);
  EXPECT_EQ(picture.Canvas->Pixels(30, 30), clBlack);
}

}  // namespace
