// Start-up: making every picture afresh, the embedded PNGs decoded and the palette, tiles and
// thumbnails computed.
#include <benchmark/benchmark.h>

#include "assets/pictures.h"

namespace {

void BM_StartupPictures(benchmark::State& state) {
  for (auto _ : state) {
    pk::PictureSet set;
    pk::BuildPictures(set);
    benchmark::DoNotOptimize(set[0].Pixels());
  }
}

BENCHMARK(BM_StartupPictures)->Unit(benchmark::kMillisecond);

}  // namespace
