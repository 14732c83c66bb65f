// Start-up: making every picture afresh, the embedded PNGs decoded and the palette, tiles and
// thumbnails computed; and a teacher's page (--pages) made from a scan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/page_files.h"
#include "assets/pictures.h"
#include "platform/png.h"

namespace {

void BM_StartupPictures(benchmark::State& state) {
  for (auto _ : state) {
    pk::PictureSet set;
    pk::BuildPictures(set);
    benchmark::DoNotOptimize(set[0].Pixels());
  }
}

BENCHMARK(BM_StartupPictures)->Unit(benchmark::kMillisecond);

// A scanned page as a PNG file: w x h grey paper with a dark ring and some noise.
std::vector<unsigned char> Scan(int w, int h) {
  std::vector<std::uint32_t> px(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::abs(std::hypot(x - w / 2.0, y - h / 2.0) - w / 3.0);
      const int v = (d < w / 150.0 ? 50 : 225) + (x * 7 + y * 13) % 17;
      px[std::size_t(y) * w + x] = std::uint32_t(v * 0x010101);
    }
  }
  std::string error;
  return pk::EncodePng(px.data(), w, h, error);
}

// The whole of --pages for one file held in memory: decoded with every check, laid over white,
// fitted and made black and white. An A4 page scanned at 300 dpi, and one of 8192 x 8192, the
// largest taken.
void BM_PageFromScan(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const std::vector<unsigned char> png = Scan(w, h);
  for (auto _ : state) {
    TBitmap page;
    std::string error;
    if (!pk::LoadPage(png.data(), png.size(), page, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(page.Bits());
  }
}

BENCHMARK(BM_PageFromScan)
    ->Args({3508, 2480})
    ->Args({8192, 8192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
