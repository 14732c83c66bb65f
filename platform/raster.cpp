#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

namespace raster {

void FillPixels(std::uint32_t* p, std::ptrdiff_t n, std::uint32_t c) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(int(c));
  for (; n >= 16; n -= 16, p += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), v);
  }
  for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
#endif
  for (; n > 0; --n) *p++ = c;
}

TRect FillRect(const Surface& s, const TRect& clip, TRect r, TColor c) {
  r = Intersect(Intersect(r, clip), s.Bounds());
  if (r.IsEmpty()) return {};
  if (r.Left == 0 && r.Width() == s.width && s.stride == s.width) {
    FillPixels(s.Row(r.Top), std::ptrdiff_t(r.Width()) * r.Height(), c);
  } else {
    for (int y = r.Top; y < r.Bottom; ++y) FillPixels(s.Row(y) + r.Left, r.Width(), c);
  }
  return r;
}

TRect Copy(const Surface& dst, const TRect& clip, int x, int y, const Surface& src) {
  // Work in 64 bits: x + width must not overflow for any x.
  const long long l = std::max<long long>({x, clip.Left, 0});
  const long long t = std::max<long long>({y, clip.Top, 0});
  const long long r = std::min<long long>({(long long)x + src.width, clip.Right, dst.width});
  const long long b = std::min<long long>({(long long)y + src.height, clip.Bottom, dst.height});
  if (r <= l || b <= t) return {};
  const std::size_t bytes = std::size_t(r - l) * sizeof(std::uint32_t);
  for (long long row = t; row < b; ++row) {
    std::memcpy(dst.Row(int(row)) + l, src.Row(int(row - y)) + (l - x), bytes);
  }
  return {int(l), int(t), int(r), int(b)};
}

namespace {

// Clips the segment a + t (b - a), t in [0, 1], to the box; false when nothing is left.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, double xmin, double ymin,
                 double xmax, double ymax) {
  const double dx = bx - ax, dy = by - ay;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - xmin, xmax - ax, ay - ymin, ymax - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
    }
  }
  const double nax = ax + t0 * dx, nay = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = nax;
  ay = nay;
  return true;
}

// The open interval of x where the disc around (cx, cy) meets row y; widens [lo, hi].
inline void DiscSpan(double cx, double cy, double r2, double y, double& lo, double& hi) {
  const double d = y - cy;
  const double k = r2 - d * d;
  if (k <= 0) return;
  const double h = std::sqrt(k);
  lo = std::min(lo, cx - h);
  hi = std::max(hi, cx + h);
}

}  // namespace

TRect WideLine(const Surface& s, const TRect& clip0, int x0, int y0, int x1, int y1, int width,
               TColor c) {
  const TRect clip = Intersect(clip0, s.Bounds());
  if (clip.IsEmpty()) return {};
  width = std::clamp(width, 1, 4096);
  const double r = width / 2.0, r2 = r * r;
  const double off = width % 2 == 0 ? -0.5 : 0.0;
  double ax = x0 + off, ay = y0 + off, bx = x1 + off, by = y1 + off;
  // Far-away ends are moved onto a box just outside the clip; what lies beyond is not seen.
  if (!ClipSegment(ax, ay, bx, by, clip.Left - r - 2, clip.Top - r - 2, clip.Right + r + 1,
                   clip.Bottom + r + 1)) {
    return {};
  }
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  const double rl = r * std::sqrt(len2);

  const int top = std::max(clip.Top, int(std::ceil(std::min(ay, by) - r)));
  const int bottom = std::min(clip.Bottom - 1, int(std::floor(std::max(ay, by) + r)));
  TRect changed{};
  for (int y = top; y <= bottom; ++y) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    DiscSpan(ax, ay, r2, y, lo, hi);
    DiscSpan(bx, by, r2, y, lo, hi);
    if (len2 > 0) {
      // The band between the end discs: u = (p - a) . d in [0, len2], |v| = |(p - a) x d| < r |d|.
      const double ry = y - ay;
      double blo = -HUGE_VAL, bhi = HUGE_VAL;
      if (dx != 0) {
        const double u0 = (0 - ry * dy) / dx + ax, u1 = (len2 - ry * dy) / dx + ax;
        blo = std::max(blo, std::min(u0, u1));
        bhi = std::min(bhi, std::max(u0, u1));
      } else if (ry * dy < 0 || ry * dy > len2) {
        blo = HUGE_VAL;
      }
      if (dy != 0) {
        const double v0 = (-rl + ry * dx) / dy + ax, v1 = (rl + ry * dx) / dy + ax;
        blo = std::max(blo, std::min(v0, v1));
        bhi = std::min(bhi, std::max(v0, v1));
      } else if (std::abs(ry * dx) >= rl) {
        blo = HUGE_VAL;
      }
      if (blo < bhi) {
        lo = std::min(lo, blo);
        hi = std::max(hi, bhi);
      }
    }
    if (!(lo < hi)) continue;
    // Pixel centres strictly inside (lo, hi).
    const int xs = std::max(clip.Left, int(std::floor(lo)) + 1);
    const int xe = std::min(clip.Right - 1, int(std::ceil(hi)) - 1);
    if (xs > xe) continue;
    FillPixels(s.Row(y) + xs, xe - xs + 1, c);
    changed = Union(changed, {xs, y, xe + 1, y + 1});
  }
  return changed;
}

namespace {

// Paints the run of `target` pixels from row[x] rightwards up to row[end - 1] and returns where
// the run ends; compares and stores four pixels at a time.
inline int RunRight(std::uint32_t* row, int x, int end, std::uint32_t target, std::uint32_t c) {
#if defined(__SSE2__)
  const __m128i t = _mm_set1_epi32(int(target)), v = _mm_set1_epi32(int(c));
  while (x + 4 <= end) {
    __m128i* p = reinterpret_cast<__m128i*>(row + x);
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(p), t));
    if (m != 0xFFFF) break;
    _mm_storeu_si128(p, v);
    x += 4;
  }
#endif
  while (x < end && row[x] == target) row[x++] = c;
  return x;
}

// As RunRight, leftwards from row[x] down to row[stop]; returns the first x of the run.
inline int RunLeft(std::uint32_t* row, int x, int stop, std::uint32_t target, std::uint32_t c) {
#if defined(__SSE2__)
  const __m128i t = _mm_set1_epi32(int(target)), v = _mm_set1_epi32(int(c));
  while (x - 3 >= stop) {
    __m128i* p = reinterpret_cast<__m128i*>(row + x - 3);
    const int m = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(p), t));
    if (m != 0xFFFF) break;
    _mm_storeu_si128(p, v);
    x -= 4;
  }
#endif
  while (x >= stop && row[x] == target) row[x--] = c;
  return x + 1;
}

// First x in [x, end) whose pixel is `target`, or end.
inline int SkipOthers(const std::uint32_t* row, int x, int end, std::uint32_t target) {
  while (x < end && row[x] != target) ++x;
  return x;
}

struct Segment {
  int y, xl, xr, dy;  // the span [xl, xr] of row y - dy was filled; look at row y
};

}  // namespace

TRect FloodFill(const Surface& s, const TRect& clip0, int x, int y, TColor target, TColor c) {
  const TRect clip = Intersect(clip0, s.Bounds());
  if (!clip.Contains(x, y) || target == c || s.Row(y)[x] != target) return {};
  const int left = clip.Left, right = clip.Right, top = clip.Top, bottom = clip.Bottom;

  thread_local std::vector<Segment> stack;
  stack.clear();
  auto push = [&](int row, int xl, int xr, int dy) {
    if (row >= top && row < bottom) stack.push_back({row, xl, xr, dy});
  };

  // The seed's own run, then the rows above and below it.
  std::uint32_t* row = s.Row(y);
  int xl = RunLeft(row, x, left, target, c);
  int xr = RunRight(row, x + 1, right, target, c) - 1;
  int minx = xl, maxx = xr, miny = y, maxy = y;
  push(y - 1, xl, xr, -1);
  push(y + 1, xl, xr, 1);

  while (!stack.empty()) {
    const Segment seg = stack.back();
    stack.pop_back();
    row = s.Row(seg.y);
    int px = SkipOthers(row, seg.xl, seg.xr + 1, target);
    while (px <= seg.xr) {
      // A run starting at px; the first one may reach left past the parent span.
      int l = px, from = px;
      if (px == seg.xl) {
        l = RunLeft(row, px, left, target, c);
        from = px + 1;
      }
      const int r = RunRight(row, from, right, target, c) - 1;
      minx = std::min(minx, l);
      maxx = std::max(maxx, r);
      miny = std::min(miny, seg.y);
      maxy = std::max(maxy, seg.y);
      push(seg.y + seg.dy, l, r, seg.dy);
      // Leaks back towards the parent row, past either end of the parent span.
      if (l < seg.xl) push(seg.y - seg.dy, l, seg.xl - 1, -seg.dy);
      if (r > seg.xr) push(seg.y - seg.dy, seg.xr + 1, r, -seg.dy);
      px = SkipOthers(row, r + 2, seg.xr + 1, target);
    }
  }
  return {minx, miny, maxx + 1, maxy + 1};
}

}  // namespace raster
