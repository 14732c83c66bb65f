// A small picture for the pixel tests: its pixels in a vector, seen by the pixel code as a
// surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"

struct TestPicture {
  int w, h;
  std::vector<std::uint32_t> px;
  TestPicture(int w_, int h_, std::uint32_t fill = 0xFFFFFF)
      : w(w_), h(h_), px(std::size_t(w_) * h_, fill) {}
  raster::Surface S() { return {px.data(), w, h, w}; }
  std::uint32_t& At(int x, int y) { return px[std::size_t(y) * w + x]; }
  std::uint32_t At(int x, int y) const { return px[std::size_t(y) * w + x]; }
};
