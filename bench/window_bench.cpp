// The window: composing its whole frame, and putting one eraser segment on the screen as the
// SDL back end does, converting only the parts composed again, at scale 1 and enlarged.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/main_window.h"
#include "platform/sdl/presenter.h"

namespace {

// 256 segments of up to 30 pixels at random places in the drawing area, from (Left, Top) to
// (Right, Bottom), the same on every run.
std::vector<TRect> RandomSegments(const TFormMain& form) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x(0, form.AA->Width() - 1), y(0, form.AA->Height() - 1),
      d(-21, 21);
  std::vector<TRect> segs;
  while (segs.size() < 256) {
    const int x0 = x(rng), y0 = y(rng);
    segs.push_back({x0, y0, x0 + d(rng), y0 + d(rng)});
  }
  return segs;
}

// The drawing area's canvas with the eraser's pen: white, 50 pixels wide.
TCanvas* Eraser(TFormMain& form) {
  TCanvas* canvas = form.AA->Canvas();
  canvas->Pen->Color = clWhite;
  canvas->Pen->Width = 50;
  return canvas;
}

// One random eraser segment an iteration on the drawing area, each part composed again put on
// the screen by `show`, which returns how many pixels it wrote; their mean is the counter `name`.
template <class Show>
void EraseSegments(benchmark::State& state, TFormMain& form, const char* name, Show show) {
  const std::vector<TRect> segs = RandomSegments(form);
  TCanvas* canvas = Eraser(form);
  std::size_t i = 0;
  long long pixels = 0;
  for (auto _ : state) {
    const TRect& s = segs[i++ % segs.size()];
    canvas->MoveTo(s.Left, s.Top);
    canvas->LineTo(s.Right, s.Bottom);
    for (const TRect& r : form.Update()) pixels += show(r);
    benchmark::ClobberMemory();
  }
  state.counters[name] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}

// A window surface of XRGB8888 pixels showing the frame as the back end does with --scale=N
// (N = 0: reduced to 640 x 480, as on a small screen).
struct ScaledWindow {
  ScaledWindow(const TBitmap& f, int n)
      : frame(f),
        view(n > 0 ? FitView(f.Width(), f.Height(), f.Width() * n, f.Height() * n, n)
                   : FitView(f.Width(), f.Height(), 640, 480, 0)),
        scaler(f.Width(), f.Height(), view.Area.Width(), view.Area.Height()),
        pitch(view.Area.Width() * 4),
        surface(std::size_t(pitch) * view.Area.Height()) {}
  // Shows the part r of the frame composed again; returns how many window pixels that is.
  long long Show(const TRect& r) {
    const TRect w = view.ToWindow(r);
    if (w.IsEmpty()) return 0;
    sdl::CopyView(frame, view, scaler, w, sdl::FormatXRGB8888(), surface.data(), pitch);
    return (long long)w.Width() * w.Height();
  }

  const TBitmap& frame;
  const TView view;
  const raster::Scaler scaler;
  const int pitch;
  std::vector<std::uint8_t> surface;
};

void BM_ComposeFullFrame(benchmark::State& state) {
  const auto form = MakeMainWindow();
  const TRect whole{0, 0, form->Width(), form->Height()};
  for (auto _ : state) {
    form->InvalidateWindow(whole);
    benchmark::DoNotOptimize(form->Update());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ComposeFullFrame);

// One 50-pixel eraser segment on the drawing area, composed and converted into a window
// surface of XRGB8888 pixels.
void BM_PresentEraserSegment(benchmark::State& state) {
  const auto form = MakeMainWindow();
  const TBitmap& frame = form->Frame();
  const int pitch = frame.Width() * 4;
  std::vector<std::uint8_t> surface(std::size_t(pitch) * frame.Height());
  const TRect bounds{0, 0, frame.Width(), frame.Height()};

  EraseSegments(state, *form, "pixels", [&](TRect r) {
    r = Intersect(r, bounds);
    if (r.IsEmpty()) return 0ll;
    sdl::CopyFrame(frame, r, sdl::FormatXRGB8888(), surface.data(), pitch);
    return (long long)r.Width() * r.Height();
  });
}

BENCHMARK(BM_PresentEraserSegment);

// The same segment shown as the back end shows it with --scale=N: the window's pixels of each
// part composed again, each frame pixel an N x N block (N = 1: the plain copy above).
void BM_PresentEraserSegmentAtScale(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto form = MakeMainWindow();
  ScaledWindow window(form->Frame(), n);

  EraseSegments(state, *form, "window pixels", [&](const TRect& r) { return window.Show(r); });
}

BENCHMARK(BM_PresentEraserSegmentAtScale)->Arg(1)->Arg(2)->Arg(3);

// The real program's eraser stroke as the back end shows it at --scale=N: 2000 moves of 1 to 3
// pixels on a spiral inwards (as bench/real_program.py sends them), each drawn, composed and
// shown in a window surface of XRGB8888 pixels N times the frame's size (N = 0: 640 x 480).
// Time per move.
void BM_EraserStrokeAtScale(benchmark::State& state) {
  const int n = int(state.range(0));
  const auto form = MakeMainWindow();
  ScaledWindow window(form->Frame(), n);
  std::vector<TPoint> points;
  for (int k = 0; points.size() <= 2000 && k < 100000; ++k) {
    const double a = k * 0.0125, r = std::max(0.0, 200 - a * 200 / (10 * 3.14159265358979));
    const TPoint p{int(350 + r * std::cos(a) + 0.5), int(258 + r * std::sin(a) + 0.5)};
    if (points.empty() || p.X != points.back().X || p.Y != points.back().Y) points.push_back(p);
  }
  TCanvas* canvas = Eraser(*form);
  for (auto _ : state) {
    canvas->MoveTo(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) {
      canvas->LineTo(points[i].X, points[i].Y);
      for (const TRect& r : form->Update()) window.Show(r);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(points.size() - 1));
  state.counters["per move"] =
      benchmark::Counter(double(state.iterations()) * double(points.size() - 1),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EraserStrokeAtScale)->Arg(1)->Arg(2)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole frame shown reduced to 640 x 480, as on a small screen (after a page is put down).
void BM_PresentReducedFrame(benchmark::State& state) {
  const auto form = MakeMainWindow();
  const TBitmap& frame = form->Frame();
  const TView view = FitView(frame.Width(), frame.Height(), 640, 480, 0);
  const raster::Scaler scaler(frame.Width(), frame.Height(), 640, 480);
  std::vector<std::uint8_t> surface(std::size_t(640) * 4 * 480);
  for (auto _ : state) {
    sdl::CopyView(frame, view, scaler, view.Area, sdl::FormatXRGB8888(), surface.data(), 640 * 4);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PresentReducedFrame);

}  // namespace
