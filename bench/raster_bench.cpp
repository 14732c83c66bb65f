// The pixel work of platform/raster: single stroke segments beside a floor of plain span fills,
// whole strokes and flood fills beside OpenCV's, and rectangle copies and fills beside memcpy
// and memset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "assets/pictures.h"
#include "platform/raster/raster.h"
#include "tests/regions.h"

#if defined(PK_BENCH_OPENCV)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Times raster calls on 700 by 500 buffers of 32-bit pixels against simpler or library routines
// given matching work. Inputs come from fixed random seeds or from the ladybird page and are
// prepared outside the timed part, so the routines compared see the same segments and regions.
// Stroke and FillCases build their data once and hand out constant references, while each
// benchmark paints its own buffer. Flood fills need their region restored before every run and so
// use manual timing; the others let the library time the whole loop body.
constexpr int kW = 700, kH = 500;  // the drawing area
constexpr TColor kInk = 0x3050D0;

struct Image {
  std::vector<std::uint32_t> px;
  explicit Image(TColor c = clWhite) : px(std::size_t(kW) * kH, c) {}
  // The surface points into px, so it is good only while this image lives and px keeps its
  // storage.
  raster::Surface S() { return {px.data(), kW, kH, kW}; }
  std::size_t Bytes() const { return px.size() * sizeof(std::uint32_t); }
};

struct Segment {
  int x0, y0, x1, y1;
};

// ---- One stroke segment ----

// Segments of about the given length in random directions, well inside the area.
std::vector<Segment> RandomSegments(int length, int count) {
  // The seed depends only on the length, so BM_StrokeSegment and its floor get identical segments
  // at every width.
  std::mt19937 rng(1234 + length);
  // Starting 60 pixels in leaves room for the longest segment, 30, and half the widest pen, 25,
  // with 5 to spare, so clipping at the edges plays no part.
  std::uniform_int_distribution<int> x(60, kW - 61), y(60, kH - 61);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
  std::vector<Segment> out;
  for (int i = 0; i < count; ++i) {
    const int x0 = x(rng), y0 = y(rng);
    const double a = angle(rng);
    // Rounding to whole pixels makes the length approximate: length 1 at 45 degrees gives a step
    // of (1, 1).
    out.push_back({x0, y0, x0 + int(std::lround(length * std::cos(a))),
                   y0 + int(std::lround(length * std::sin(a)))});
  }
  return out;
}

constexpr int kSegments = 256;

void BM_StrokeSegment(benchmark::State& state) {
  const int width = int(state.range(0)), length = int(state.range(1));
  const std::vector<Segment> segs = RandomSegments(length, kSegments);
  Image img;
  const TRect all{0, 0, kW, kH};
  std::size_t i = 0;
  for (auto _ : state) {
    // Goes round the prepared segments, one an iteration, with neighbours in alternate colours.
    // The floor uses the same order and colours.
    const Segment& s = segs[i++ % kSegments];
    benchmark::DoNotOptimize(
        raster::WideLine(img.S(), all, s.x0, s.y0, s.x1, s.y1, width, i & 1 ? kInk : clWhite));
    benchmark::ClobberMemory();
  }
}

// A row of pixels a segment covers.
struct Span {
  std::uint32_t offset, length;
};

// The floor: the same pixels written as plain std::fill spans. Kept out of line so its loop can
// be found in the disassembly (it must be vectorised).
[[gnu::noinline]] void FillSpans(std::uint32_t* base, const Span* first, const Span* last,
                                 std::uint32_t c) {
  for (; first != last; ++first) {
    std::uint32_t* p = base + first->offset;
    std::fill(p, p + first->length, c);
  }
}

// Finds the pixels WideLine covers before timing starts, then times only the writing of them, so
// the gap to BM_StrokeSegment is the cost of working out the shape.
void BM_StrokeSegmentFloor(benchmark::State& state) {
  const int width = int(state.range(0)), length = int(state.range(1));
  const std::vector<Segment> segs = RandomSegments(length, kSegments);
  // Each segment's spans, read back from a drawing of it on an empty area.
  Image img(0);
  std::vector<Span> spans;
  // Segment k owns the spans from start[k] up to but not including start[k + 1]. The leading 0
  // gives the first segment its beginning, and a segment without spans would simply have two equal
  // entries.
  std::vector<std::size_t> start{0};
  for (const Segment& s : segs) {
    const TRect r = raster::WideLine(img.S(), {0, 0, kW, kH}, s.x0, s.y0, s.x1, s.y1, width, 1);
    for (int y = r.Top; y < r.Bottom; ++y) {
      std::uint32_t* row = img.S().Row(y);
      // Looks for the first 1 in the row and then the first 0 after it, taking the row's pixels as
      // one unbroken run. If the row has no 1, both searches end at r.Right and no span is stored.
      // A run from 100 to 105 in row 2 is stored as offset 1500, length 5.
      const int l = int(std::find(row + r.Left, row + r.Right, 1u) - row);
      const int e = int(std::find(row + l, row + r.Right, 0u) - row);
      if (l < e) spans.push_back({std::uint32_t(y * kW + l), std::uint32_t(e - l)});
      // Back to 0, so the next segment's search doesn't find this one's pixels.
      std::fill(row + r.Left, row + r.Right, 0u);
    }
    start.push_back(spans.size());
  }
  // The timed part starts from a white area, as BM_StrokeSegment does.
  img.px.assign(img.px.size(), clWhite);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kSegments;
    FillSpans(img.px.data(), spans.data() + start[k], spans.data() + start[k + 1],
              i & 1 ? kInk : clWhite);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_StrokeSegment)
    ->ArgNames({"width", "length"})
    ->ArgsProduct({{2, 5, 10, 50}, {1, 2, 4, 8, 16, 30}})
    ->MinTime(0.1);
// The arguments must match those of BM_StrokeSegment for the results to be compared pair by pair.
BENCHMARK(BM_StrokeSegmentFloor)
    ->ArgNames({"width", "length"})
    ->ArgsProduct({{2, 5, 10, 50}, {1, 2, 4, 8, 16, 30}})
    ->MinTime(0.1);

// ---- Flood fill ----

struct FillCase {
  const char* name;
  std::vector<std::uint32_t> picture;
  int x = 0, y = 0;
  int pixels = 0;           // in the region
  // bottom is one past the last row, so bottom - top is the number of rows to restore.
  int top = 0, bottom = 0;  // the rows the region spans
};

// The white regions of the picture, one seed each, with their sizes and row ranges.
std::vector<FillCase> WhiteRegions(const std::vector<std::uint32_t>& px) {
  const regions::Labels white(px.data(), kW, kH, clWhite);
  std::vector<FillCase> out;
  for (const regions::Region& r : white.Regions()) {
    // The name and picture stay empty here, which saves copying the page for every region;
    // FillCases fills them in for the two it keeps.
    out.push_back({"", {}, r.seed.X, r.seed.Y, r.pixels, r.bounds.Top, r.bounds.Bottom});
  }
  return out;
}

// These are indices into FillCases(), so their order must follow the order of its push_back calls.
enum FillCaseId { kCleared, kBugLargest, kBugMedium };

// Builds the three cases on the first call and keeps them for the whole run, so the references the
// benchmarks hold stay valid. The page must hold at least 700 by 500 pixels and one white region.
const std::vector<FillCase>& FillCases() {
  static const std::vector<FillCase> cases = [] {
    std::vector<FillCase> v;
    FillCase cleared{"cleared area", std::vector<std::uint32_t>(std::size_t(kW) * kH, clWhite)};
    cleared.x = 350, cleared.y = 250, cleared.pixels = kW * kH, cleared.bottom = kH;
    v.push_back(std::move(cleared));

    const TBitmap& bug = pk::Picture(pk::PagePic(pk::PageNamed("BUG")));
    std::vector<std::uint32_t> page(bug.Pixels(), bug.Pixels() + std::size_t(kW) * kH);
    std::vector<FillCase> regions = WhiteRegions(page);
    std::sort(regions.begin(), regions.end(),
              [](const FillCase& a, const FillCase& b) { return a.pixels > b.pixels; });
    // The largest, and the one nearest 5000 pixels.
    FillCase largest = regions.front();
    FillCase medium =
        *std::min_element(regions.begin(), regions.end(), [](const FillCase& a, const FillCase& b) {
          // Of regions of 4200 and 5600 pixels the second wins, being 600 away rather than 800. On
          // a tie the larger is taken, because the list is sorted downwards and min_element
          // returns the first.
          return std::abs(a.pixels - 5000) < std::abs(b.pixels - 5000);
        });
    largest.name = "ladybird page, largest white";
    medium.name = "ladybird page, medium white";
    largest.picture = medium.picture = page;
    v.push_back(std::move(largest));
    v.push_back(std::move(medium));
    return v;
  }();
  return cases;
}

// Runs fill() once per iteration and times only it: before each, restore() puts back the rows
// the region spans, untimed.
template <class Restore, class Fill>
void TimeFill(benchmark::State& state, const FillCase& c, Restore restore, Fill fill) {
  for (auto _ : state) {
    // Without this the seed would already be ink after the first run, and later runs would have no
    // white region to fill.
    restore();
    benchmark::ClobberMemory();
    const auto t0 = std::chrono::steady_clock::now();
    fill();
    // Makes the compiler treat the painted pixels as read, so the writes are not dropped or put
    // off past the second clock reading.
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["pixels"] = c.pixels;
  state.SetLabel(c.name);
}

// Comparing this with a region's size proves the fill only if the picture held no pixel of this
// colour beforehand.
int CountInk(const std::vector<std::uint32_t>& px) {
  return int(std::count(px.begin(), px.end(), kInk));
}

// The program's fill.
void BM_FloodFill(benchmark::State& state) {
  const FillCase& c = FillCases()[state.range(0)];
  std::vector<std::uint32_t> px = c.picture;
  const raster::Surface s{px.data(), kW, kH, kW};
  // Counted in pixels: rows 10 to 30 give from = 7000 and n = 14000, and restore copies 4 bytes
  // for each. Only the region's rows are put back, since the fill changes no others.
  const std::size_t from = std::size_t(c.top) * kW, n = std::size_t(c.bottom - c.top) * kW;
  auto restore = [&] { std::memcpy(px.data() + from, c.picture.data() + from, n * 4); };
  auto fill = [&] {
    benchmark::DoNotOptimize(raster::FloodFill(s, s.Bounds(), c.x, c.y, clWhite, kInk));
  };
  // An untimed trial checks the painted count first. If it is wrong, the error keeps the loop in
  // TimeFill from running.
  fill();
  if (CountInk(px) != c.pixels) state.SkipWithError("the fill painted another region");
  TimeFill(state, c, restore, fill);
}

void BM_FillFloorMemset(benchmark::State& state) {
  const FillCase& c = FillCases()[kCleared];
  std::vector<std::uint32_t> px = c.picture;
  // Nothing to restore, as memset writes the same bytes whatever was there before.
  TimeFill(
      state, c, [] {}, [&] { std::memset(px.data(), 0x80, px.size() * 4); });
}

BENCHMARK(BM_FloodFill)->DenseRange(kCleared, kBugMedium)->UseManualTime()->MinTime(0.2);
BENCHMARK(BM_FillFloorMemset)->UseManualTime()->MinTime(0.2);

#if defined(PK_BENCH_OPENCV)

// OpenCV's fill of the same 32-bit buffer, each pixel one int.
void BM_CvFloodFill32S(benchmark::State& state) {
  const FillCase& c = FillCases()[state.range(0)];
  std::vector<std::uint32_t> px = c.picture;
  // The matrix wraps px without copying, so restore and CountInk work on the very pixels OpenCV
  // fills.
  cv::Mat m(kH, kW, CV_32SC1, px.data());
  const std::size_t from = std::size_t(c.top) * kW, n = std::size_t(c.bottom - c.top) * kW;
  auto restore = [&] { std::memcpy(px.data() + from, c.picture.data() + from, n * 4); };
  auto fill = [&] {
    // The zero differences accept only pixels equal to the seed's colour, and 4 joins pixels
    // through their sides and not their corners.
    benchmark::DoNotOptimize(cv::floodFill(m, cv::Point(c.x, c.y), cv::Scalar(int(kInk)), nullptr,
                                           cv::Scalar(), cv::Scalar(), 4));
  };
  fill();
  if (CountInk(px) != c.pixels) state.SkipWithError("cv::floodFill painted another region");
  TimeFill(state, c, restore, fill);
}

// OpenCV's fill of a three-byte copy of the picture.
void BM_CvFloodFill8UC3(benchmark::State& state) {
  const FillCase& c = FillCases()[state.range(0)];
  cv::Mat original(kH, kW, CV_8UC3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const TColor p = c.picture[std::size_t(y) * kW + x];
      // The lowest byte goes first, and ink below is given in the same order: 0x3050D0 becomes
      // 208, 80, 48.
      original.at<cv::Vec3b>(y, x) = {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16)};
    }
  }
  cv::Mat m = original.clone();
  const cv::Scalar ink(GetRValue(kInk), GetGValue(kInk), GetBValue(kInk));
  // Counted in bytes here, three to a pixel, so a row is 2100 bytes.
  const std::size_t from = std::size_t(c.top) * kW * 3, n = std::size_t(c.bottom - c.top) * kW * 3;
  auto restore = [&] { std::memcpy(m.data + from, original.data + from, n); };
  auto fill = [&] {
    benchmark::DoNotOptimize(
        cv::floodFill(m, cv::Point(c.x, c.y), ink, nullptr, cv::Scalar(), cv::Scalar(), 4));
  };
  fill();
  int painted = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      painted += m.at<cv::Vec3b>(y, x) == cv::Vec3b(ink[0], ink[1], ink[2]);
  }
  if (painted != c.pixels) state.SkipWithError("cv::floodFill painted another region");
  TimeFill(state, c, restore, fill);
}

BENCHMARK(BM_CvFloodFill32S)->DenseRange(kCleared, kBugMedium)->UseManualTime()->MinTime(0.2);
BENCHMARK(BM_CvFloodFill8UC3)->DenseRange(kCleared, kBugMedium)->UseManualTime()->MinTime(0.2);

#endif

// ---- Whole strokes ----

// A freehand-like stroke: segments of 2 to 30 pixels, each end the next one's start, turning a
// little at a time and back into the area at its edges.
const std::vector<Segment>& Stroke() {
  static const std::vector<Segment> stroke = [] {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> length(2, 30);
    std::uniform_real_distribution<double> turn(-0.9, 0.9);
    std::vector<Segment> v;
    int x = kW / 2, y = kH / 2;
    double a = 0;
    while (v.size() < 1000) {
      a += turn(rng);
      const int l = length(rng);
      const int nx = x + int(std::lround(l * std::cos(a))),
                ny = y + int(std::lround(l * std::sin(a)));
      // A step that would leave the area is dropped and the direction reversed before another try.
      // From x = 690, heading right by 20, nx would be 710, so the next try heads roughly left. No
      // segment is added, so the loop still ends with exactly 1000.
      if (nx < 0 || ny < 0 || nx >= kW || ny >= kH) {
        a += std::numbers::pi;
        continue;
      }
      if (nx == x && ny == y) continue;
      v.push_back({x, y, nx, ny});
      x = nx, y = ny;
    }
    return v;
  }();
  return stroke;
}

void BM_WideLines(benchmark::State& state) {
  const int width = int(state.range(0));
  Image img;
  const TRect all{0, 0, kW, kH};
  for (const Segment& s : Stroke()) {
    raster::WideLine(img.S(), all, s.x0, s.y0, s.x1, s.y1, width, kInk);
  }
  // Counted before the timed passes, which may leave the image white.
  const int painted = CountInk(img.px);
  int k = 0;
  for (auto _ : state) {
    // The stroke is already in ink, so the first pass paints white and the next ink again; each
    // pass thus changes every pixel the stroke covers.
    const TColor c = ++k & 1 ? clWhite : kInk;
    for (const Segment& s : Stroke())
      raster::WideLine(img.S(), all, s.x0, s.y0, s.x1, s.y1, width, c);
    benchmark::ClobberMemory();
  }
  state.counters["painted"] = painted;
  state.SetItemsProcessed(state.iterations() * std::int64_t(Stroke().size()));
}

BENCHMARK(BM_WideLines)->ArgName("width")->Arg(2)->Arg(5)->Arg(10)->Arg(50);

#if defined(PK_BENCH_OPENCV)

void BM_CvLine(benchmark::State& state) {
  const int width = int(state.range(0));
  Image img;
  cv::Mat m(kH, kW, CV_8UC4, img.px.data());
  // The fourth byte is 0 to match kInk as a whole 32-bit value, without which CountInk would find
  // nothing.
  const cv::Scalar ink(GetRValue(kInk), GetGValue(kInk), GetBValue(kInk), 0);
  const cv::Scalar white(255, 255, 255, 0);
  for (const Segment& s : Stroke()) {
    cv::line(m, {s.x0, s.y0}, {s.x1, s.y1}, ink, width, cv::LINE_8);
  }
  // Reported and not checked, so that the area covered can be set beside that of BM_WideLines at
  // the same width.
  const int painted = CountInk(img.px);
  int k = 0;
  for (auto _ : state) {
    const cv::Scalar& c = ++k & 1 ? white : ink;
    for (const Segment& s : Stroke()) cv::line(m, {s.x0, s.y0}, {s.x1, s.y1}, c, width, cv::LINE_8);
    benchmark::ClobberMemory();
  }
  state.counters["painted"] = painted;
  state.SetItemsProcessed(state.iterations() * std::int64_t(Stroke().size()));
}

BENCHMARK(BM_CvLine)->ArgName("width")->Arg(2)->Arg(5)->Arg(10)->Arg(50);

#endif

// ---- Rectangles ----

void BM_Copy(benchmark::State& state) {
  Image src(kInk), dst;
  for (auto _ : state) {
    // Copies the whole area, 1,400,000 bytes an iteration, the same amount as BM_Memcpy, so the
    // two throughputs compare directly.
    benchmark::DoNotOptimize(raster::Copy(dst.S(), {0, 0, kW, kH}, 0, 0, src.S()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst.Bytes()));
}

void BM_Memcpy(benchmark::State& state) {
  Image src(kInk), dst;
  for (auto _ : state) {
    std::memcpy(dst.px.data(), src.px.data(), dst.Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst.Bytes()));
}

void BM_FillRect(benchmark::State& state) {
  Image dst;
  for (auto _ : state) {
    // The two rectangles are both the whole area, so nothing is clipped away.
    benchmark::DoNotOptimize(raster::FillRect(dst.S(), {0, 0, kW, kH}, {0, 0, kW, kH}, kInk));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst.Bytes()));
}

void BM_Memset(benchmark::State& state) {
  Image dst;
  for (auto _ : state) {
    // memset repeats a single byte, while FillRect has to lay down a four-byte colour, so this is
    // a lower bound and not the same picture.
    std::memset(dst.px.data(), 0x80, dst.Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(dst.Bytes()));
}

BENCHMARK(BM_Copy);
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_FillRect);
BENCHMARK(BM_Memset);

}  // namespace
