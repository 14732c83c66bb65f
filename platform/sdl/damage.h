// The bookkeeping of a presenter whose buffers take turns on the screen (double buffering): what
// each buffer lacks of the newest picture, and what the next buffer shown changes against the
// one before it. Plain rectangles, no display: tested on its own.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/raster/geometry.h"

namespace sdl {

// A set of rectangles that only grows until cleared, so that it always covers every rectangle
// added: one that overlaps another is merged with it where their union is no larger than the
// two (the moves of a stroke), and past kMaxRects the set becomes its bounding rectangle.
class Damage {
 public:
  static constexpr std::size_t kMaxRects = 16;

  void Add(const TRect& r) {
    if (r.IsEmpty()) return;
    for (TRect& q : rects_) {
      const TRect u = Union(q, r);
      if (Area(u) <= Area(q) + Area(r)) {
        q = u;
        return;
      }
    }
    if (rects_.size() < kMaxRects) {
      rects_.push_back(r);
      return;
    }
    TRect all = r;
    for (const TRect& q : rects_) all = Union(all, q);
    rects_.assign(1, all);
  }
  void Add(const std::vector<TRect>& rs) {
    for (const TRect& r : rs) Add(r);
  }
  bool Empty() const { return rects_.empty(); }
  static long long Area(const TRect& r) { return (long long)r.Width() * r.Height(); }
  const std::vector<TRect>& Rects() const { return rects_; }
  void Clear() { rects_.clear(); }

 private:
  std::vector<TRect> rects_;
};

// N buffers showing one picture in turns. Changed() records a change of the picture; Draw(b)
// says what buffer b must have drawn from the picture before it is shown, and Shown() what the
// screen has to take anew from it against the buffer shown before.
template <std::size_t N>
class BufferDamage {
 public:
  // The whole picture, every buffer lacking all of it (a new size).
  void Reset(const TRect& bounds) {
    bounds_ = bounds;
    for (Damage& d : behind_) {
      d.Clear();
      d.Add(bounds);
    }
    unshown_.Clear();
    unshown_.Add(bounds);
  }
  void Changed(const TRect& r) {
    const TRect c = Intersect(r, bounds_);
    for (Damage& d : behind_) d.Add(c);
    unshown_.Add(c);
  }
  void ChangedAll() { Reset(bounds_); }
  // Whether anything waits to be shown.
  bool Pending() const { return !unshown_.Empty(); }
  // What buffer b lacks; it counts as drawn from here on.
  std::vector<TRect> Draw(std::size_t b) {
    std::vector<TRect> r = behind_[b].Rects();
    behind_[b].Clear();
    return r;
  }
  // What the buffer now shown changes on the screen; nothing waits any more.
  std::vector<TRect> Shown() {
    std::vector<TRect> r = unshown_.Rects();
    unshown_.Clear();
    return r;
  }

 private:
  TRect bounds_;
  Damage behind_[N];
  Damage unshown_;
};

}  // namespace sdl
