// The areas of one colour in a picture, each joined through its pixels' four edge neighbours: the
// one labelling that the tests and benchmarks check fills and pages against. Plain and slow on
// purpose, written apart from the program's fill.
#pragma once

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/raster/geometry.h"

namespace regions {

struct Region {
  int pixels = 0;
  TRect bounds;  // the smallest rectangle holding it
  TPoint seed;   // its first pixel in reading order
};

class Labels {
 public:
  // Labels the pixels of `colour` inside clip (all of the picture when empty) of a picture of
  // width × height pixels in rows `stride` apart (width when 0).
  Labels(const std::uint32_t* pixels, int width, int height, std::uint32_t colour, TRect clip = {},
         int stride = 0)
      : width_(width), height_(height), label_(std::size_t(width) * height, -1) {
    if (stride == 0) stride = width;
    clip = clip.IsEmpty() ? TRect{0, 0, width, height} : Intersect(clip, {0, 0, width, height});
    auto in = [&](int x, int y) {
      return clip.Contains(x, y) && pixels[std::size_t(y) * stride + x] == colour;
    };
    // Union-find over the rows, each pixel joined to its left and upper neighbours.
    std::vector<int> parent(label_.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    for (int y = clip.Top; y < clip.Bottom; ++y) {
      for (int x = clip.Left; x < clip.Right; ++x) {
        if (!in(x, y)) continue;
        const int i = y * width + x;
        if (in(x - 1, y)) parent[find(i)] = find(i - 1);
        if (in(x, y - 1)) parent[find(i)] = find(i - width);
      }
    }
    // Numbered in the order their first pixels come.
    std::vector<int> number(label_.size(), -1);
    for (int y = clip.Top; y < clip.Bottom; ++y) {
      for (int x = clip.Left; x < clip.Right; ++x) {
        if (!in(x, y)) continue;
        const int i = y * width + x, root = find(i);
        if (number[root] < 0) {
          number[root] = int(regions_.size());
          regions_.push_back({0, {x, y, x + 1, y + 1}, {x, y}});
        }
        Region& r = regions_[number[root]];
        ++r.pixels;
        r.bounds = Union(r.bounds, {x, y, x + 1, y + 1});
        label_[i] = number[root];
      }
    }
  }

  // The region of (x, y), or -1 where that pixel is of another colour or outside.
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    return label_[std::size_t(y) * width_ + x];
  }
  // The same, by index in reading order.
  int operator[](std::size_t i) const { return label_[i]; }
  const std::vector<Region>& Regions() const { return regions_; }

 private:
  int width_, height_;
  std::vector<int> label_;
  std::vector<Region> regions_;
};

}  // namespace regions
