// Undo and redo: ending a step (finding and packing what changed), undoing it and redoing it,
// for a fill of the whole cleared area and a 2000-move stroke over the ladybird page; with what
// the step keeps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "assets/pictures.h"
#include "paint/history.h"

namespace {

enum Change { kFullFill, kStroke2000 };

// A 700 × 500 picture with its history, and the change to time.
struct Setup {
  TBitmap picture;
  THistory history;
  Change change;

  explicit Setup(Change c) : change(c) {
    picture.SetSize(700, 500);
    if (c == kStroke2000) picture.Assign(&pk::Picture(pk::PagePic(pk::PageNamed("BUG"))));
    picture.OnChange = [this](const TRect& r) { history.Track(r); };
    history.Bind(&picture);
  }

  void Draw() {
    TCanvas* canvas = picture.Canvas;
    if (change == kFullFill) {
      canvas->Brush->Color = clNavy;
      canvas->FloodFill(350, 250, clWhite, fsSurface);
      return;
    }
    // 2000 chained moves of 2 to 30 pixels, turning a little each time, kept inside the area.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> turn(-0.6, 0.6), len(2, 30);
    double x = 350, y = 250, a = 0;
    canvas->Pen->Color = clNavy;
    canvas->Pen->Width = 5;
    canvas->MoveTo(int(x), int(y));
    for (int i = 0; i < 2000; ++i) {
      a += turn(rng);
      const double l = len(rng);
      x += l * std::cos(a);
      y += l * std::sin(a);
      if (x < 0 || x >= 700) a = 3.14159265 - a, x = std::clamp(x, 0.0, 699.0);
      if (y < 0 || y >= 500) a = -a, y = std::clamp(y, 0.0, 499.0);
      canvas->LineTo(int(x), int(y));
    }
  }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The end of the change: its spans found against the picture before it and packed.
void BM_HistoryCommit(benchmark::State& state) {
  Setup s(Change(state.range(0)));
  for (auto _ : state) {
    s.Draw();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(s.history.Commit());
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    s.history.Undo();
  }
  s.Draw();
  s.history.Commit();
  state.counters["step_bytes"] = double(s.history.Bytes());
  state.counters["picture_bytes"] = double(s.history.PictureBytes());
}

void BM_HistoryUndo(benchmark::State& state) {
  Setup s(Change(state.range(0)));
  s.Draw();
  s.history.Commit();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(s.history.Undo());
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    s.history.Redo();
  }
  state.counters["step_bytes"] = double(s.history.Bytes());
  state.counters["picture_bytes"] = double(s.history.PictureBytes());
}

void BM_HistoryRedo(benchmark::State& state) {
  Setup s(Change(state.range(0)));
  s.Draw();
  s.history.Commit();
  s.history.Undo();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(s.history.Redo());
    const auto t1 = Clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    s.history.Undo();
  }
  state.counters["step_bytes"] = double(s.history.Bytes());
  state.counters["picture_bytes"] = double(s.history.PictureBytes());
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgName("change")->DenseRange(kFullFill, kStroke2000)->UseManualTime()->MinTime(0.2);
}

BENCHMARK(BM_HistoryCommit)->Apply(Cases);
BENCHMARK(BM_HistoryUndo)->Apply(Cases);
BENCHMARK(BM_HistoryRedo)->Apply(Cases);

}  // namespace
