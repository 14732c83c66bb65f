// How large the frame shows and where the window goes on every kind of screen, and pointer
// positions mapped back from the screen to the frame exactly, at every scale.
#include "platform/view.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixture.h"

namespace {

constexpr int kW = 800, kH = 600;

TDisplay Plain(int w, int h) {
  return {{0, 0, w, h}, {0, 0, w, h}};
}

TEST(PlaceWindow, OnEveryKindOfScreen) {
  const struct {
    const char* what;
    TDisplay display;
    TViewRequest request;
    TRect window;  // screen coordinates
    TRect area;    // window coordinates
    int scale;
    bool tooLarge;
  } cases[] = {
      {"today's screens keep scale 1, centred",
       Plain(1280, 1024),
       {},
       {240, 212, 1040, 812},
       {0, 0, 800, 600},
       1,
       false},
      {"full HD: twice would not fit",
       Plain(1920, 1080),
       {},
       {560, 240, 1360, 840},
       {0, 0, 800, 600},
       1,
       false},
      {"1440p: twice, with room to spare",
       {{0, 0, 2560, 1440}, {0, 0, 2560, 1400}},
       {},
       {480, 100, 2080, 1300},
       {0, 0, 1600, 1200},
       2,
       false},
      {"4K with a panel: three times",
       {{0, 0, 3840, 2160}, {0, 48, 3840, 2160}},
       {},
       {720, 204, 3120, 2004},
       {0, 0, 2400, 1800},
       3,
       false},
      {"no room to spare at 1920 x 1200: once",
       Plain(1920, 1200),
       {},
       {560, 300, 1360, 900},
       {0, 0, 800, 600},
       1,
       false},
      {"8K stops at eight",
       Plain(7680 * 2, 4320 * 2),
       {},
       {4480, 1920, 10880, 6720},
       {0, 0, 6400, 4800},
       8,
       false},
      {"an 800 x 600 screen with a top panel: on the screen, under the panel",
       {{0, 0, 800, 600}, {0, 30, 800, 600}},
       {},
       {0, 0, 800, 600},
       {0, 0, 800, 600},
       1,
       false},
      {"a netbook with a bottom panel: at the top, its edge under the panel",
       {{0, 0, 1024, 600}, {0, 0, 1024, 576}},
       {},
       {112, 0, 912, 600},
       {0, 0, 800, 600},
       1,
       false},
      {"640 x 480: reduced to fit",
       Plain(640, 480),
       {},
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       0,
       false},
      {"640 x 480 with a panel: reduced to the usable part",
       {{0, 0, 640, 480}, {0, 0, 640, 450}},
       {},
       {20, 0, 620, 450},
       {0, 0, 600, 450},
       0,
       false},
      {"a wide small screen: reduced by its height",
       Plain(800, 480),
       {},
       {80, 0, 720, 480},
       {0, 0, 640, 480},
       0,
       false},
      {"a tall small screen: reduced by its width",
       Plain(480, 800),
       {},
       {0, 220, 480, 580},
       {0, 0, 480, 360},
       0,
       false},
      {"the scale asked for",
       Plain(1920, 1080),
       {2, false},
       {160, 0, 1760, 1200},
       {0, 0, 1600, 1200},
       2,
       true},
      {"scale 1 asked for on a 4K screen",
       Plain(3840, 2160),
       {1, false},
       {1520, 780, 2320, 1380},
       {0, 0, 800, 600},
       1,
       false},
      {"too large a scale: from the screen's corner",
       Plain(1920, 1080),
       {3, false},
       {0, 0, 2400, 1800},
       {0, 0, 2400, 1800},
       3,
       true},
      {"full screen, full HD: once, centred",
       Plain(1920, 1080),
       {0, true},
       {0, 0, 1920, 1080},
       {560, 240, 1360, 840},
       1,
       false},
      {"full screen, 4K: three times",
       Plain(3840, 2160),
       {0, true},
       {0, 0, 3840, 2160},
       {720, 180, 3120, 1980},
       3,
       false},
      {"full screen at a scale that fits",
       Plain(3840, 2160),
       {2, true},
       {0, 0, 3840, 2160},
       {1120, 480, 2720, 1680},
       2,
       false},
      {"full screen at a scale that does not fit",
       Plain(3840, 2160),
       {4, true},
       {0, 0, 3840, 2160},
       {720, 180, 3120, 1980},
       3,
       true},
      {"full screen, 640 x 480: reduced",
       Plain(640, 480),
       {0, true},
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       0,
       false},
      {"full screen, 1024 x 600: once, centred",
       Plain(1024, 600),
       {0, true},
       {0, 0, 1024, 600},
       {112, 0, 912, 600},
       1,
       false},
      {"a second screen left of the first",
       {{-1920, 0, 0, 1080}, {-1920, 0, 0, 1080}},
       {},
       {-1360, 240, -560, 840},
       {0, 0, 800, 600},
       1,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TPlacement p = PlaceWindow(kW, kH, c.display, c.request);
    EXPECT_EQ(p.Window, c.window);
    EXPECT_EQ(p.View.Area, c.area);
    EXPECT_EQ(p.View.Scale, c.scale);
    EXPECT_EQ(p.ScaleTooLarge, c.tooLarge);
    EXPECT_EQ(p.View.FrameWidth, kW);
    EXPECT_EQ(p.View.FrameHeight, kH);
  }
}

TEST(PlaceWindow, NeverAboveOrLeftOfTheScreenAndWhollyOnItWhereItFits) {
  for (int w = 100; w <= 4000; w += 97) {
    for (int h = 100; h <= 2500; h += 89) {
      for (int panel : {0, 40}) {
        const TDisplay d{{0, 0, w, h}, {0, panel, w, h}};
        for (const TViewRequest& req : {TViewRequest{}, TViewRequest{0, true}}) {
          const TPlacement p = PlaceWindow(kW, kH, d, req);
          SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
          EXPECT_GE(p.Window.Left, 0);
          EXPECT_GE(p.Window.Top, 0);
          EXPECT_LE(p.Window.Right, w);
          EXPECT_LE(p.Window.Bottom, h);
          // The frame shows whole in the window.
          EXPECT_EQ(Intersect(p.View.Area, {0, 0, p.Window.Width(), p.Window.Height()}),
                    p.View.Area);
          if (p.View.Scale == 0) {
            EXPECT_TRUE(w < kW || h < kH);
            // Reduced, the frame keeps its proportions to within a pixel.
            EXPECT_NEAR(double(p.View.Area.Width()) / p.View.Area.Height(), 4.0 / 3,
                        4.0 / p.View.Area.Height());
          }
        }
      }
    }
  }
}

TEST(PlaceWindow, DisplaysInLogicalUnitsAreMeasuredInDevicePixels) {
  // A browser window of 1280 x 720 CSS pixels at devicePixelRatio 2, and a 150 % desktop.
  const TDisplay retina = InDevicePixels(Plain(1280, 720), 192);
  EXPECT_EQ(retina.Bounds, TRect(0, 0, 2560, 1440));
  EXPECT_EQ(PlaceWindow(kW, kH, retina, {}).View.Scale, 2);
  const TDisplay desktop = InDevicePixels({{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}, 144);
  EXPECT_EQ(desktop.Bounds, TRect(0, 0, 3840, 2160));
  EXPECT_EQ(desktop.Usable, TRect(0, 0, 3840, 2100));
  EXPECT_EQ(PlaceWindow(kW, kH, desktop, {}).View.Scale, 3);
  for (int dpi : {0, -5, 96})
    EXPECT_EQ(InDevicePixels(Plain(640, 480), dpi).Bounds, Plain(640, 480).Bounds);
  EXPECT_EQ(InDevicePixels(Plain(INT_MAX, INT_MAX), 960).Bounds.Right, INT_MAX);
}

TEST(PlaceWindow, ANonsenseDisplayIsSafe) {
  for (const TDisplay& d : {TDisplay{}, TDisplay{{0, 0, -5, 7}, {3, 3, 1, 1}},
                            TDisplay{{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, {}}}) {
    for (const TViewRequest& req : {TViewRequest{}, TViewRequest{0, true}, TViewRequest{8, true},
                                    TViewRequest{99, false}, TViewRequest{-3, false}}) {
      const TPlacement p = PlaceWindow(kW, kH, d, req);
      const TPoint f = p.View.ToFrame(INT_MAX, INT_MIN);
      (void)f;
      EXPECT_FALSE(p.View.Area.Width() < 0 || p.View.Area.Height() < 0);
    }
  }
}

// Every view there is: the whole factors and a few reduced sizes, in a window of their own size
// or centred in a larger one as in full screen.
std::vector<TView> EveryView() {
  std::vector<TView> views;
  for (int n = 1; n <= kMaxScale; ++n) {
    views.push_back(FitView(kW, kH, kW * n, kH * n, n));
    views.push_back(FitView(kW, kH, kW * n + 321, kH * n + 123, n));
  }
  for (const auto& [w, h] :
       {std::pair{640, 480}, {320, 240}, {600, 450}, {799, 599}, {480, 360}, {1024, 500}}) {
    views.push_back(FitView(kW, kH, w, h, 0));
  }
  return views;
}

std::string Describe(const TView& v) {
  return "view " + std::to_string(v.Area.Width()) + "x" + std::to_string(v.Area.Height()) + " at " +
         std::to_string(v.Area.Left) + "," + std::to_string(v.Area.Top);
}

TEST(ViewMapping, WholeFactorsMapEveryBlockToItsPixel) {
  for (int n = 1; n <= kMaxScale; ++n) {
    const TView v = FitView(kW, kH, kW * n + 17, kH * n + 9, n);
    ASSERT_EQ(v.Scale, n);
    SCOPED_TRACE(Describe(v));
    for (int x = -3 * n; x < kW * n + 3 * n; ++x) {
      const int fx = v.ToFrame(v.Area.Left + x, v.Area.Top).X;
      ASSERT_EQ(fx, int(std::floor(double(x) / n))) << x;
    }
    for (int y = -3 * n; y < kH * n + 3 * n; ++y) {
      ASSERT_EQ(v.ToFrame(v.Area.Left, v.Area.Top + y).Y, int(std::floor(double(y) / n))) << y;
    }
    // The window pixels of a changed frame part are exactly its blocks.
    EXPECT_EQ(v.ToWindow({3, 5, 10, 11}),
              TRect(3 * n, 5 * n, 10 * n, 11 * n).Offset(v.Area.Left, v.Area.Top));
    EXPECT_EQ(v.ToWindow({-50, -50, 900, 700}), v.Area);
  }
}

TEST(ViewMapping, ReducedViewsMapToThePixelUnderEachCentre) {
  for (const TView& v : EveryView()) {
    if (v.Scale != 0) continue;
    SCOPED_TRACE(Describe(v));
    const double sx = double(kW) / v.Area.Width(), sy = double(kH) / v.Area.Height();
    int last = -1;
    for (int x = 0; x < v.Area.Width(); ++x) {
      const int fx = v.ToFrame(v.Area.Left + x, v.Area.Top).X;
      ASSERT_EQ(fx, int(std::floor((x + 0.5) * sx))) << x;
      ASSERT_GT(fx, last);  // in order, and never two window pixels for one frame pixel
      last = fx;
    }
    for (int y = 0; y < v.Area.Height(); ++y) {
      ASSERT_EQ(v.ToFrame(v.Area.Left, v.Area.Top + y).Y, int(std::floor((y + 0.5) * sy))) << y;
    }
    // Outside the area the positions lie outside the frame.
    EXPECT_LT(v.ToFrame(v.Area.Left - 1, v.Area.Top - 1).X, 0);
    EXPECT_LT(v.ToFrame(v.Area.Left - 1, v.Area.Top - 1).Y, 0);
    EXPECT_GE(v.ToFrame(v.Area.Right, v.Area.Bottom).X, kW);
    EXPECT_GE(v.ToFrame(v.Area.Right, v.Area.Bottom).Y, kH);
  }
}

TEST(ViewMapping, ChangedPartsCoverEveryWindowPixelTheyShow) {
  // Brute force on one axis: window pixel x shows frame pixels [x·800/w, (x+1)·800/w).
  for (const TView& v : EveryView()) {
    SCOPED_TRACE(Describe(v));
    const long long w = v.Area.Width();
    for (const auto& [l, r] : {std::pair{0, 1},
                               {1, 2},
                               {4, 5},
                               {5, 9},
                               {333, 334},
                               {799, 800},
                               {0, 800},
                               {-10, 3},
                               {797, 900}}) {
      const TRect got = v.ToWindow({l, 0, r, kH});
      int lo = INT_MAX, hi = INT_MIN;
      for (int x = 0; x < w; ++x) {
        const long long from = x * kW, to = (x + 1) * kW;  // in 1/w of a frame pixel
        if (from < std::max(r, 0) * w && to > std::max(l, 0) * w && r > 0 && l < kW) {
          lo = std::min(lo, x);
          hi = std::max(hi, x + 1);
        }
      }
      EXPECT_EQ(got.Left - v.Area.Left, lo) << l << ".." << r;
      EXPECT_EQ(got.Right - v.Area.Left, hi) << l << ".." << r;
      EXPECT_EQ(got.Top, v.Area.Top);
      EXPECT_EQ(got.Bottom, v.Area.Bottom);
    }
    EXPECT_TRUE(v.ToWindow({900, 0, 1000, 10}).IsEmpty());
  }
}

TEST(ViewMapping, AnyIntIsSafe) {
  for (const TView& v : EveryView()) {
    for (int x : {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX}) {
      const TPoint p = v.ToFrame(x, x);
      EXPECT_EQ(p.X < 0, x < v.Area.Left);
      EXPECT_EQ(p.Y >= kH, x >= v.Area.Bottom);
    }
  }
}

// The real window, clicked through the view at every scale on the first and the last pixel of
// every control that takes clicks, and one window pixel outside each.
class ViewClicks : public FormTest {
 public:
  struct Target {
    TControl* control;
    int* clicks;
  };
  std::vector<int> counts;
  std::vector<Target> targets;

  void SetUp() override {
    FormTest::SetUp();
    std::vector<TControl*> clickable;
    for (TControl* c : AllControls(form.get())) {
      if (c->OnClick && c->Showing()) clickable.push_back(c);
    }
    counts.assign(clickable.size(), 0);
    for (std::size_t i = 0; i < clickable.size(); ++i) {
      int* n = &counts[i];
      clickable[i]->OnClick = [n](TObject*) { ++*n; };
      targets.push_back({clickable[i], n});
    }
  }

  static std::vector<TControl*> AllControls(TWinControl* w) {
    std::vector<TControl*> all;
    for (TControl* c : w->Controls()) {
      all.push_back(c);
      if (c->IsWindowed()) {
        for (TControl* d : AllControls(static_cast<TWinControl*>(c))) all.push_back(d);
      }
    }
    return all;
  }

  // A click at window pixel (x, y) of view v, as the back end sends it; which target got it.
  TControl* ClickAt(const TView& v, int x, int y) {
    for (int& n : counts) n = 0;
    const TPoint p = v.ToFrame(x, y);
    form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    form->MouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
    TControl* got = nullptr;
    for (const Target& t : targets) {
      if (*t.clicks) {
        EXPECT_EQ(got, nullptr) << "two controls clicked";
        got = t.control;
      }
    }
    return got;
  }

  // The first and the last window pixel, across (or down), that show a frame pixel of [lo, hi).
  static std::pair<int, int> Shown(const TView& v, bool across, int lo, int hi) {
    int first = INT_MAX, last = INT_MIN;
    const int from = across ? v.Area.Left : v.Area.Top;
    const int to = across ? v.Area.Right : v.Area.Bottom;
    for (int w = from; w < to; ++w) {
      const TPoint p = across ? v.ToFrame(w, v.Area.Top) : v.ToFrame(v.Area.Left, w);
      const int f = across ? p.X : p.Y;
      if (f >= lo && f < hi) {
        first = std::min(first, w);
        last = std::max(last, w);
      }
    }
    return {first, last};
  }
};

TEST_F(ViewClicks, TheFirstAndLastPixelOfEveryControlAtEveryScale) {
  ASSERT_GE(targets.size(), 13u);  // tools, widths, palette, thumbnails, drawing area
  for (const TView& v : EveryView()) {
    SCOPED_TRACE(Describe(v));
    for (const Target& t : targets) {
      SCOPED_TRACE(t.control->Name);
      const TRect r = t.control->WindowRect();
      const auto [x0, x1] = Shown(v, true, r.Left, r.Right);
      const auto [y0, y1] = Shown(v, false, r.Top, r.Bottom);
      if (v.Scale > 0) {
        // Each frame pixel is a block of Scale × Scale, every one of its pixels its own.
        EXPECT_EQ(x0, v.Area.Left + r.Left * v.Scale);
        EXPECT_EQ(x1, v.Area.Left + r.Right * v.Scale - 1);
        EXPECT_EQ(y1, v.Area.Top + r.Bottom * v.Scale - 1);
      }
      // The control's first and last pixel on the screen, at each corner of their block.
      for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y1}, {x0, y1}, {x1, y0}}) {
        EXPECT_EQ(ClickAt(v, x, y), t.control) << x << "," << y;
      }
      // One pixel outside: not this control.
      for (const auto& [x, y] : {std::pair{x0 - 1, y0}, {x1 + 1, y1}, {x0, y0 - 1}, {x1, y1 + 1}}) {
        EXPECT_NE(ClickAt(v, x, y), t.control) << x << "," << y;
      }
    }
  }
}

TEST_F(ViewClicks, NothingOutsideTheFrameReactsInFullScreen) {
  const TView v = PlaceWindow(kW, kH, Plain(1920, 1080), {0, true}).View;
  const TRect a = v.Area;
  const TColor before = Area(100, 100);
  // Clicks all around the frame.
  for (const auto& [x, y] : {std::pair{0, 0},
                             {a.Left - 1, a.Top + 300},
                             {a.Right, a.Top + 100},
                             {a.Left + 40, a.Top - 1},
                             {a.Left + 400, a.Bottom},
                             {1919, 1079}}) {
    EXPECT_EQ(ClickAt(v, x, y), nullptr) << x << "," << y;
  }
  // A press beside the frame and a drag across the drawing area: no stroke, and no click on
  // release over a control.
  auto to = [&](int x, int y) { return v.ToFrame(x, y); };
  TPoint p = to(a.Left - 20, a.Top + 200);
  form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
  for (int x = a.Left - 20; x < a.Left + 600; x += 7) {
    p = to(x, a.Top + 100);
    form->MouseMove(ssLeft, p.X, p.Y);
  }
  p = to(a.Left + 44, a.Top + 65);  // over the pencil
  form->MouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
  for (int n : counts) EXPECT_EQ(n, 0);
  EXPECT_EQ(CountArea(clWhite), 700 * 500);
  EXPECT_EQ(Area(100, 100), before);
}

// The undo buttons (110 x 54 frame pixels) in the band of a full screen: beside the frame's
// lower corners where the sides have room, below them where only the bottom has, nowhere else.
TEST(PlaceBandControls, BesideOrBelowTheLowerCornersOrNowhere) {
  const struct {
    int sw, sh, scale;  // the screen and the scale asked for (0: the largest that fits)
    int w, h;           // the controls, in frame pixels
    std::vector<TRect> want;
  } cases[] = {
      {1920, 1080, 0, 110, 54, {{442, 786, 552, 840}, {1368, 786, 1478, 840}}},
      {1280, 1024, 0, 110, 54, {{122, 758, 232, 812}, {1048, 758, 1158, 812}}},
      // At scale 2 they are twice the size, and 8 window pixels from the frame.
      {2560, 1440, 0, 110, 54, {{252, 1212, 472, 1320}, {2088, 1212, 2308, 1320}}},
      {3840, 2160, 0, 110, 54, {{382, 1818, 712, 1980}, {3128, 1818, 3458, 1980}}},
      {1920, 1080, 1, 110, 54, {{442, 786, 552, 840}, {1368, 786, 1478, 840}}},
      // Too narrow at the sides: below, their outer edges on the frame's.
      {1024, 768, 0, 110, 54, {{112, 692, 222, 746}, {802, 692, 912, 746}}},
      {918, 724, 0, 110, 54, {{59, 670, 169, 724}, {749, 670, 859, 724}}},
      {918, 722, 0, 110, 54, {}},
      // Just too little room beside and below; a frame that fills the screen; a reduced one.
      {1035, 661, 0, 110, 54, {}},
      {800, 600, 0, 110, 54, {}},
      {1920, 1200, 0, 110, 54, {}},
      {640, 480, 0, 110, 54, {}},
      // Controls smaller than 48 window pixels are not put there, at scale 2 they are.
      {1920, 1080, 1, 40, 40, {}},
      {2560, 1440, 2, 40, 40, {{392, 1240, 472, 1320}, {2088, 1240, 2168, 1320}}},
  };
  for (const auto& c : cases) {
    const TView v = PlaceWindow(kW, kH, Plain(c.sw, c.sh), {c.scale, true}).View;
    const std::vector<TRect> got = PlaceBandControls(v, c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(got, c.want) << c.sw << "x" << c.sh << " scale " << c.scale;
    for (const TRect& r : got) {
      EXPECT_TRUE(Intersect(r, v.Area).IsEmpty());
      EXPECT_EQ(Intersect(r, {0, 0, c.sw, c.sh}), r);
      EXPECT_GE(std::min(r.Width(), r.Height()), kMinBandControl);
    }
  }
}

TEST(PlaceBandControls, APressFindsTheControlUnderIt) {
  const std::vector<TRect> at{{442, 786, 552, 840}, {1368, 786, 1478, 840}};
  EXPECT_EQ(BandControlAt(at, 442, 786), 0);
  EXPECT_EQ(BandControlAt(at, 551, 839), 0);
  EXPECT_EQ(BandControlAt(at, 1400, 800), 1);
  for (const auto& [x, y] : {std::pair{441, 800}, {552, 800}, {500, 840}, {900, 500}, {-5, -5}}) {
    EXPECT_EQ(BandControlAt(at, x, y), -1) << x << "," << y;
  }
  EXPECT_EQ(BandControlAt({}, 442, 786), -1);
}

}  // namespace
