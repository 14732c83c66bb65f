#include "platform/raster/raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

namespace {

// Sets n pixels from p on to c.
void FillPixels(std::uint32_t* p, std::ptrdiff_t n, std::uint32_t c) {
  if (n <= 0) return;
  if (n < 4) {
    // One, two or three pixels without a loop: the stores overlap.
    p[0] = c;
    p[n / 2] = c;
    p[n - 1] = c;
    return;
  }
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(int(c));
  // The last four first: they cover whatever the loops below leave over.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
  for (; n >= 16; n -= 16, p += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), v);
  }
  for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
#else
  std::fill(p, p + n, c);
#endif
}

}  // namespace

namespace {

// The arrow of the keyboard's pointer, its tip at the top-left: '#' black, '.' white.
constexpr int kMarkerWidth = 11, kMarkerHeight = 17;
constexpr const char* kMarker[kMarkerHeight] = {
    "#",        "##",       "#.#",       "#..#",       "#...#",       "#....#",
    "#.....#",  "#......#", "#.......#", "#........#", "#.....#####", "#..#..#",
    "#.# #..#", "##  #..#", "#    #..#", "     #..#",  "      ##",
};

}  // namespace

TRect PointerMarkerBounds(int x, int y) {
  return Bounds(x, y, kMarkerWidth, kMarkerHeight);
}

TRect PointerMarker(const Surface& s, const TRect& clip, int x, int y) {
  const TRect r = Intersect(Intersect(PointerMarkerBounds(x, y), clip), {0, 0, s.width, s.height});
  for (int py = r.Top; py < r.Bottom; ++py) {
    const std::string_view row = kMarker[py - y];
    std::uint32_t* out = s.pixels + std::ptrdiff_t(py) * s.stride;
    for (int px = std::max(r.Left, x); px < std::min<long long>(r.Right, x + (long long)row.size());
         ++px) {
      const char m = row[std::size_t(px - x)];
      if (m != ' ') out[px] = m == '#' ? clBlack : clWhite;
    }
  }
  return r;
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

namespace {

// Where a picture of w × h put with its top-left corner at (x, y) lands on dst, clipped to clip
// and to dst. Worked out in 64 bits: x + w must not overflow for any x.
TRect Placed(const Surface& dst, const TRect& clip, int x, int y, int w, int h) {
  const long long l = std::max<long long>({x, clip.Left, 0});
  const long long t = std::max<long long>({y, clip.Top, 0});
  const long long r = std::min<long long>({(long long)x + w, clip.Right, dst.width});
  const long long b = std::min<long long>({(long long)y + h, clip.Bottom, dst.height});
  if (r <= l || b <= t) return {};
  return {int(l), int(t), int(r), int(b)};
}

}  // namespace

TRect Copy(const Surface& dst, const TRect& clip, int x, int y, const Surface& src) {
  const TRect p = Placed(dst, clip, x, y, src.width, src.height);
  const long long l = p.Left, t = p.Top, r = p.Right, b = p.Bottom;
  const std::size_t bytes = std::size_t(r - l) * sizeof(std::uint32_t);
  for (long long row = t; row < b; ++row) {
    std::memcpy(dst.Row(int(row)) + l, src.Row(int(row - y)) + (l - x), bytes);
  }
  return p;
}

TRect Widen(const Surface& dst, const TRect& clip, int x, int y, const Bits& src) {
  const TRect p = Placed(dst, clip, x, y, src.width, src.height);
  const long long l = p.Left, t = p.Top, r = p.Right, b = p.Bottom;
  const std::uint32_t differ = src.zero ^ src.one;
  for (long long row = t; row < b; ++row) {
    const unsigned char* bits = src.bits + (row - y) * src.stride;
    std::uint32_t* out = dst.Row(int(row));
    // Whole bytes where the picture's columns allow, eight pixels at a time.
    long long i = l - x;
    const long long end = r - x;
    for (; i < end && (i & 7); ++i)
      out[x + i] = src.zero ^ (differ & (0u - (bits[i >> 3] >> (7 - (i & 7)) & 1u)));
    for (; i + 8 <= end; i += 8) {
      const unsigned byte = bits[i >> 3];
      std::uint32_t* o = out + x + i;
      for (int k = 0; k < 8; ++k) o[k] = src.zero ^ (differ & (0u - (byte >> (7 - k) & 1u)));
    }
    for (; i < end; ++i)
      out[x + i] = src.zero ^ (differ & (0u - (bits[i >> 3] >> (7 - (i & 7)) & 1u)));
  }
  return p;
}

namespace {

// How many bits are set in each 10-bit number (the x86-64 baseline has no popcount instruction).
constexpr auto kOnes = [] {
  std::array<unsigned char, 1024> n{};
  for (unsigned i = 0; i < n.size(); ++i) n[i] = static_cast<unsigned char>(std::popcount(i));
  return n;
}();

}  // namespace

std::vector<int> OnesPerTenByTen(const Bits& src) {
  const int w = std::max(src.width, 0) / 10, h = std::max(src.height, 0) / 10;
  std::vector<int> ones(std::size_t(w) * h);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      // A block starts at an even pixel, so its ten bits of a row lie in two bytes; its last
      // bit is inside the row, so both bytes are, whatever the width.
      const int x0 = tx * 10, skip = x0 & 7;
      int n = 0;
      for (int y = ty * 10; y < ty * 10 + 10; ++y) {
        const unsigned char* at = src.bits + y * src.stride + (x0 >> 3);
        const unsigned word = unsigned(at[0]) << 8 | at[1];
        n += kOnes[word >> (6 - skip) & 0x3FFu];
      }
      ones[std::size_t(ty) * w + tx] = n;
    }
  }
  return ones;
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

// Rounding of values in the range of int: a truncation and a correction.
inline int Floor(double v) {
  const int i = int(v);
  return i - (v < i);
}
inline int Ceil(double v) {
  const int i = int(v);
  return i + (v > i);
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

// Every point closer than r to the segment from a to b: the discs around its ends and the band
// |(p - a) x d| < r |d| between them, d = b - a. Its left edge runs, from top to bottom, along
// the upper end's disc, the band's left side and the lower end's disc; so does its right edge,
// along the band's other side. A row therefore needs one disc or side for each edge; rows within
// a hair of a corner take the union of all three parts, which is exact everywhere.
class RoundLine {
 public:
  RoundLine(double ax, double ay, double bx, double by, double r)
      : ax_(ax), ay_(ay), bx_(bx), by_(by), dx_(bx - ax), dy_(by - ay), r2_(r * r) {
    len2_ = dx_ * dx_ + dy_ * dy_;
    rl_ = r * std::sqrt(len2_);
    const bool aUpper = ay <= by;
    const double ux = aUpper ? ax : bx, uy = aUpper ? ay : by;
    const double lx = aUpper ? bx : ax, ly = aUpper ? by : ay;
    if (dy_ != 0) {
      // For dy > 0 the left side is x = a.x + (ry dx - rl) / dy. It touches each end's disc
      // `shift` rows below the disc's centre, the right side as far above.
      const double shift = (dy_ > 0 ? rl_ : -rl_) * dx_ / len2_;
      left_ = {ux, uy, lx, ly, uy + shift, ly + shift, dy_ > 0 ? -rl_ : rl_};
      right_ = {ux, uy, lx, ly, uy - shift, ly - shift, -left_.offset};
    } else {
      // Level: each edge follows one disc all the way.
      const double west = std::min(ax, bx), east = std::max(ax, bx);
      left_ = {west, ay, west, ay, HUGE_VAL, HUGE_VAL, 0};
      right_ = {east, ay, east, ay, HUGE_VAL, HUGE_VAL, 0};
    }
  }

  // The open interval (lo, hi) of x that row y crosses; empty when !(lo < hi).
  void Row(double y, double& lo, double& hi) const {
    if (NearCorner(left_, y) || NearCorner(right_, y)) {
      Union(y, lo, hi);
      return;
    }
    lo = EdgeAt(left_, y, -1);
    hi = EdgeAt(right_, y, 1);
  }

 private:
  struct Edge {
    double upperX, upperY, lowerX, lowerY;  // the discs it follows above and below the side
    double top, bottom;                     // the rows along the band's side
    double offset;                          // the side: x = a.x + (ry dx + offset) / dy
  };

  static bool NearCorner(const Edge& e, double y) {
    return std::abs(y - e.top) < 1e-6 || std::abs(y - e.bottom) < 1e-6;
  }

  // Where the edge crosses row y; side -1 is the left edge, 1 the right. Off the disc, it gives a
  // value that leaves the row empty.
  double EdgeAt(const Edge& e, double y, double side) const {
    if (y > e.top && y < e.bottom) return ((y - ay_) * dx_ + e.offset) / dy_ + ax_;
    const double cx = y < e.top ? e.upperX : e.lowerX, cy = y < e.top ? e.upperY : e.lowerY;
    const double d = y - cy, k = r2_ - d * d;
    if (k <= 0) return -side * HUGE_VAL;
    return cx + side * std::sqrt(k);
  }

  // Both discs and the band, each met with row y.
  void Union(double y, double& lo, double& hi) const {
    lo = HUGE_VAL, hi = -HUGE_VAL;
    DiscSpan(ax_, ay_, r2_, y, lo, hi);
    DiscSpan(bx_, by_, r2_, y, lo, hi);
    if (len2_ == 0) return;
    // The band: u = (p - a) . d in [0, len2], |v| = |(p - a) x d| < r |d|.
    const double ry = y - ay_;
    double blo = -HUGE_VAL, bhi = HUGE_VAL;
    if (dx_ != 0) {
      const double u0 = (0 - ry * dy_) / dx_ + ax_, u1 = (len2_ - ry * dy_) / dx_ + ax_;
      blo = std::max(blo, std::min(u0, u1));
      bhi = std::min(bhi, std::max(u0, u1));
    } else if (ry * dy_ < 0 || ry * dy_ > len2_) {
      blo = HUGE_VAL;
    }
    if (dy_ != 0) {
      const double v0 = (-rl_ + ry * dx_) / dy_ + ax_, v1 = (rl_ + ry * dx_) / dy_ + ax_;
      blo = std::max(blo, std::min(v0, v1));
      bhi = std::min(bhi, std::max(v0, v1));
    } else if (std::abs(ry * dx_) >= rl_) {
      blo = HUGE_VAL;
    }
    if (blo < bhi) {
      lo = std::min(lo, blo);
      hi = std::max(hi, bhi);
    }
  }

  double ax_, ay_, bx_, by_, dx_, dy_, r2_, len2_, rl_;
  Edge left_, right_;
};

}  // namespace

TRect WideLine(const Surface& s, const TRect& clip0, int x0, int y0, int x1, int y1, int width,
               TColor c) {
  const TRect clip = Intersect(clip0, s.Bounds());
  if (clip.IsEmpty()) return {};
  width = std::clamp(width, 1, 4096);
  const double r = width / 2.0;
  const double off = width % 2 == 0 ? -0.5 : 0.0;
  double ax = x0 + off, ay = y0 + off, bx = x1 + off, by = y1 + off;
  // Far-away ends are moved onto a box just outside the clip; what lies beyond is not seen.
  const double xmin = clip.Left - r - 2, ymin = clip.Top - r - 2, xmax = clip.Right + r + 1,
               ymax = clip.Bottom + r + 1;
  const auto inBox = [&](double x, double y) {
    return x >= xmin && x <= xmax && y >= ymin && y <= ymax;
  };
  if (!(inBox(ax, ay) && inBox(bx, by)) && !ClipSegment(ax, ay, bx, by, xmin, ymin, xmax, ymax)) {
    return {};
  }
  const RoundLine shape(ax, ay, bx, by, r);

  const int top = std::max(clip.Top, int(std::ceil(std::min(ay, by) - r)));
  const int bottom = std::min(clip.Bottom - 1, int(std::floor(std::max(ay, by) + r)));
  int minx = INT_MAX, maxx = INT_MIN, miny = INT_MAX, maxy = INT_MIN;
  for (int y = top; y <= bottom; ++y) {
    double lo, hi;
    shape.Row(y, lo, hi);
    if (!(lo < hi)) continue;
    // Pixel centres strictly inside (lo, hi), within the clip.
    const int xs = lo < clip.Left ? clip.Left : Floor(lo) + 1;
    const int xe = hi >= clip.Right ? clip.Right - 1 : Ceil(hi) - 1;
    if (xs > xe) continue;
    FillPixels(s.Row(y) + xs, xe - xs + 1, c);
    minx = std::min(minx, xs);
    maxx = std::max(maxx, xe);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
  }
  if (miny > maxy) return {};
  return {minx, miny, maxx + 1, maxy + 1};
}

namespace {

#if defined(__SSE2__)
// Which of the four pixels from p are t: bit i for p[i].
inline unsigned Matches4(const std::uint32_t* p, __m128i t) {
  const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(q, t))));
}

// Which of the sixteen pixels from p are t: bit i for p[i].
inline unsigned Matches16(const std::uint32_t* p, __m128i t) {
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const __m128i a = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(q), t),
                                    _mm_cmpeq_epi32(_mm_loadu_si128(q + 1), t));
  const __m128i b = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(q + 2), t),
                                    _mm_cmpeq_epi32(_mm_loadu_si128(q + 3), t));
  return unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
}

inline void Store4(std::uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Paints the first n of the sixteen pixels from p, n <= 16, and writes the others back as they
// are: no branch on n.
inline void PaintFirst16(std::uint32_t* p, __m128i v, int n) {
  const __m128i k = _mm_set1_epi32(n);
  __m128i* q = reinterpret_cast<__m128i*>(p);
  for (int i = 0; i < 4; ++i) {
    const __m128i in = _mm_cmpgt_epi32(k, _mm_setr_epi32(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3));
    const __m128i old = _mm_loadu_si128(q + i);
    _mm_storeu_si128(q + i, _mm_or_si128(_mm_and_si128(in, v), _mm_andnot_si128(in, old)));
  }
}

// As PaintFirst16 for the last n of the sixteen.
inline void PaintLast16(std::uint32_t* p, __m128i v, int n) {
  const __m128i k = _mm_set1_epi32(15 - n);
  __m128i* q = reinterpret_cast<__m128i*>(p);
  for (int i = 0; i < 4; ++i) {
    const __m128i in = _mm_cmpgt_epi32(_mm_setr_epi32(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3), k);
    const __m128i old = _mm_loadu_si128(q + i);
    _mm_storeu_si128(q + i, _mm_or_si128(_mm_and_si128(in, v), _mm_andnot_si128(in, old)));
  }
}

inline void Store16(std::uint32_t* p, __m128i v) {
  __m128i* q = reinterpret_cast<__m128i*>(p);
  _mm_storeu_si128(q, v);
  _mm_storeu_si128(q + 1, v);
  _mm_storeu_si128(q + 2, v);
  _mm_storeu_si128(q + 3, v);
}
#endif

// The runs below are compared sixteen pixels at a time, and the run's end is read from the mask
// of the sixteen that hold it rather than found by a further loop. Those sixteen are written back
// whole, the run's part painted and the rest as it was, which takes no branch on where the run
// ends: the jumps of a length-dependent tail loop cost more than the rare stall of a later read
// overlapping that store. The sixteen always lie within the clip.

// Whether row[a..b] may hold a `target` pixel: exact for spans of up to sixteen pixels, always
// true for longer ones; Runs::Eq16 compares sixteen pixels.
template <class Runs>
[[gnu::always_inline]] inline bool AnyTarget(const std::uint32_t* row, int a, int b, int left,
                                             int right, std::uint32_t target) {
  const int w = b - a + 1;
  if (w > 16) return true;
  if (a + 16 <= right) return (Runs::Eq16(row + a, target) & ((1u << w) - 1)) != 0;
  if (b - 15 >= left) return (Runs::Eq16(row + b - 15, target) >> (16 - w)) != 0;
  for (int x = a; x <= b; ++x) {
    if (row[x] == target) return true;
  }
  return false;
}

// The row searches of the span fill: SSE2 where the compiler targets it, plain loops elsewhere.
struct BaseRuns {
  // Paints the run of `target` pixels from row[x] rightwards up to row[end - 1] and returns where
  // the run ends.
  static int Right(std::uint32_t* row, int x, int end, std::uint32_t target, std::uint32_t c) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(int(target)), v = _mm_set1_epi32(int(c));
    for (; x + 16 <= end; x += 16) {
      const unsigned m = Matches16(row + x, t);
      if (m != 0xFFFF) {
        const int n = std::countr_one(m);
        PaintFirst16(row + x, v, n);
        return x + n;
      }
      Store16(row + x, v);
    }
    for (; x + 4 <= end; x += 4) {
      const unsigned m = Matches4(row + x, t);
      if (m != 0xF) {
        const int n = std::countr_one(m);
        FillPixels(row + x, n, c);
        return x + n;
      }
      Store4(row + x, v);
    }
#endif
    while (x < end && row[x] == target) row[x++] = c;
    return x;
  }

  // As Right, leftwards from row[x] down to row[stop]; returns the first x of the run.
  static int Left(std::uint32_t* row, int x, int stop, std::uint32_t target, std::uint32_t c) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(int(target)), v = _mm_set1_epi32(int(c));
    for (; x - 15 >= stop; x -= 16) {
      const unsigned m = Matches16(row + x - 15, t);
      if (m != 0xFFFF) {
        const int n = std::countl_one(std::uint16_t(m));
        PaintLast16(row + x - 15, v, n);
        return x - n + 1;
      }
      Store16(row + x - 15, v);
    }
    for (; x - 3 >= stop; x -= 4) {
      const unsigned m = Matches4(row + x - 3, t);
      if (m != 0xF) {
        const int n = std::countl_one(std::uint8_t(m << 4));
        FillPixels(row + x - n + 1, n, c);
        return x - n + 1;
      }
      Store4(row + x - 3, v);
    }
#endif
    while (x >= stop && row[x] == target) row[x--] = c;
    return x + 1;
  }

  // First x in [x, end) whose pixel is `target`, or end.
  static int Skip(const std::uint32_t* row, int x, int end, std::uint32_t target) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(int(target));
    for (; x + 4 <= end; x += 4) {
      const unsigned m = Matches4(row + x, t);
      if (m != 0) return x + std::countr_zero(m);
    }
#endif
    while (x < end && row[x] != target) ++x;
    return x;
  }

  // Which of the sixteen pixels from p are `target`: bit i for p[i].
  static unsigned Eq16(const std::uint32_t* p, std::uint32_t target) {
#if defined(__SSE2__)
    return Matches16(p, _mm_set1_epi32(int(target)));
#else
    unsigned m = 0;
    for (int i = 0; i < 16; ++i) m |= unsigned(p[i] == target) << i;
    return m;
#endif
  }

  static bool Any(const std::uint32_t* row, int a, int b, int left, int right,
                  std::uint32_t target) {
    return AnyTarget<BaseRuns>(row, a, b, left, right, target);
  }
};

// Asks for the first four cache lines of row[l..r], always four requests so that no branch
// depends on the span's length. The fill comes to a span two rows on soon after, and rows lie too
// far apart for the processor to fetch them ahead by itself.
inline void Prefetch(const std::uint32_t* row, int l, int r) {
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    _mm_prefetch(reinterpret_cast<const char*>(row + std::min(l + 16 * k, r)), _MM_HINT_T0);
  }
#else
  (void)row, (void)l, (void)r;
#endif
}

struct Segment {
  int y, xl, xr, dy;  // the span [xl, xr] of row y - dy was filled; look at row y
};

// A span fill with an explicit stack: each run found is painted at once, its span looked at in the
// row onwards, and back towards the row it came from only where it reaches past the span there.
// Each span goes on at once with the first run it finds in the next row, held in registers rather
// than pushed: the next row's search then waits on this one's result, not on a store and a load.
template <class Runs>
[[gnu::always_inline]] inline TRect SpanFill(const Surface& s, const TRect& clip, int x, int y,
                                             std::uint32_t target, std::uint32_t c) {
  const int left = clip.Left, right = clip.Right, top = clip.Top, bottom = clip.Bottom;

  thread_local std::vector<Segment> stack;
  stack.clear();
  auto push = [&](int row, int xl, int xr, int dy) { stack.push_back({row, xl, xr, dy}); };

  // The seed's own run, then the rows above and below it.
  std::uint32_t* row = s.Row(y);
  const int xl = Runs::Left(row, x, left, target, c);
  const int xr = Runs::Right(row, x + 1, right, target, c) - 1;
  int minx = xl, maxx = xr, miny = y, maxy = y;
  if (y > top) push(y - 1, xl, xr, -1);
  if (y + 1 < bottom) push(y + 1, xl, xr, 1);

  while (!stack.empty()) {
    Segment seg = stack.back();
    stack.pop_back();
    for (bool more = true; more;) {
      row = s.Row(seg.y);
      const std::uint32_t* from_row = s.Row(seg.y - seg.dy);
      const bool onwards = seg.y + seg.dy >= top && seg.y + seg.dy < bottom;
      Segment next{};
      more = false;
      int px = row[seg.xl] == target ? seg.xl : Runs::Skip(row, seg.xl + 1, seg.xr + 1, target);
      while (px <= seg.xr) {
        // A run starting at px; the first one may reach left past the parent span.
        int l = px, from = px;
        if (px == seg.xl) {
          l = Runs::Left(row, px, left, target, c);
          from = px + 1;
        }
        const int r = Runs::Right(row, from, right, target, c) - 1;
        minx = std::min(minx, l);
        maxx = std::max(maxx, r);
        miny = std::min(miny, seg.y);
        maxy = std::max(maxy, seg.y);
        // Leaks back towards the parent row, past either end of the parent span. They mostly end
        // in an outline at once, so short ones are looked at before they are kept.
        if (l < seg.xl && Runs::Any(from_row, l, seg.xl - 1, left, right, target)) {
          push(seg.y - seg.dy, l, seg.xl - 1, -seg.dy);
        }
        if (r > seg.xr && Runs::Any(from_row, seg.xr + 1, r, left, right, target)) {
          push(seg.y - seg.dy, seg.xr + 1, r, -seg.dy);
        }
        Prefetch(s.Row(std::clamp(seg.y + 2 * seg.dy, top, bottom - 1)), l, r);
        if (onwards) {
          if (more) push(next.y, next.xl, next.xr, next.dy);
          next = {seg.y + seg.dy, l, r, seg.dy};
          more = true;
        }
        px = Runs::Skip(row, r + 2, seg.xr + 1, target);
      }
      seg = next;
    }
  }
  return {minx, miny, maxx + 1, maxy + 1};
}

}  // namespace

TRect FloodFill(const Surface& s, const TRect& clip0, int x, int y, TColor target, TColor c) {
  const TRect clip = Intersect(clip0, s.Bounds());
  if (!clip.Contains(x, y) || target == c || s.Row(y)[x] != target) return {};
  return SpanFill<BaseRuns>(s, clip, x, y, target, c);
}

}  // namespace raster

// ---- Saved pixels ----

namespace raster {

namespace {

constexpr std::uint32_t kRun = 0x80000000u;  // a token's top bit: a run of one colour

void PutLiteral(const std::uint32_t* p, std::ptrdiff_t n, std::vector<std::uint32_t>& out) {
  if (n <= 0) return;
  out.push_back(std::uint32_t(n));
  out.insert(out.end(), p, p + n);
}

// The first pixel where a and b differ, or n.
std::ptrdiff_t FirstDifference(const std::uint32_t* a, const std::uint32_t* b, std::ptrdiff_t n) {
  constexpr std::ptrdiff_t kBlock = 16;
  std::ptrdiff_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock * sizeof *a) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// One past the last pixel where a and b differ, or 0.
std::ptrdiff_t LastDifference(const std::uint32_t* a, const std::uint32_t* b, std::ptrdiff_t n) {
  constexpr std::ptrdiff_t kBlock = 16;
  std::ptrdiff_t i = n;
  while (i >= kBlock && std::memcmp(a + i - kBlock, b + i - kBlock, kBlock * sizeof *a) == 0) {
    i -= kBlock;
  }
  while (i > 0 && a[i - 1] == b[i - 1]) --i;
  return i;
}

// The end of the run of p[i]'s colour that starts at i.
inline std::ptrdiff_t RunEnd(const std::uint32_t* p, std::ptrdiff_t i, std::ptrdiff_t n) {
  const std::uint32_t c = p[i];
  std::ptrdiff_t j = i + 1;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(int(c));
  for (; j + 4 <= n; j += 4) {
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const unsigned same = unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(q, v))));
    if (same != 0xF) return j + std::countr_one(same);
  }
#endif
  while (j < n && p[j] == c) ++j;
  return j;
}

}  // namespace

void PackPixels(const std::uint32_t* p, std::ptrdiff_t n, std::vector<std::uint32_t>& out) {
  std::ptrdiff_t literal = 0;  // where the pixels not yet written start
  for (std::ptrdiff_t i = 0; i < n;) {
    const std::ptrdiff_t j = RunEnd(p, i, n);
    // A run of three or more is shorter as a count and a colour.
    if (j - i >= 3) {
      PutLiteral(p + literal, i - literal, out);
      out.push_back(kRun | std::uint32_t(j - i));
      out.push_back(p[i]);
      literal = j;
    }
    i = j;
  }
  PutLiteral(p + literal, n - literal, out);
}

const std::uint32_t* UnpackPixels(const std::uint32_t* in, const std::uint32_t* end,
                                  std::uint32_t* p, std::ptrdiff_t n) {
  while (n > 0) {
    if (in >= end) return nullptr;
    const std::uint32_t token = *in++;
    const std::ptrdiff_t count = token & ~kRun;
    if (count == 0 || count > n) return nullptr;
    if (token & kRun) {
      if (in >= end) return nullptr;
      if (p) FillPixels(p, count, *in);
      ++in;
    } else {
      if (end - in < count) return nullptr;
      if (p) std::memcpy(p, in, std::size_t(count) * sizeof *p);
      in += count;
    }
    if (p) p += count;
    n -= count;
  }
  return in;
}

TRect SaveRowChanges(const std::uint32_t* before, const std::uint32_t* now, int y, int left,
                     int right, std::vector<std::uint32_t>& out) {
  const std::uint32_t* a = before + left;
  const std::uint32_t* b = now + left;
  const std::ptrdiff_t width = right - left;
  if (width <= 0) return {};
  const std::ptrdiff_t first = FirstDifference(a, b, width);
  if (first == width) return {};
  const std::ptrdiff_t n = LastDifference(a, b, width) - first;
  out.push_back(std::uint32_t(y));
  out.push_back(std::uint32_t(left + first));
  out.push_back(std::uint32_t(n));
  PackPixels(a + first, n, out);
  return {int(left + first), y, int(left + first + n), y + 1};
}

bool SwapChanges(const Surface& s, std::vector<std::uint32_t>& saved) {
  const std::uint32_t* const begin = saved.data();
  const std::uint32_t* const end = begin + saved.size();
  // Check every span first: nothing changes unless all of them fit.
  for (const std::uint32_t* in = begin; in != end;) {
    if (end - in < 3) return false;
    const std::uint32_t y = in[0], x0 = in[1], n = in[2];
    if (y >= std::uint32_t(s.height) || x0 > std::uint32_t(s.width) ||
        n > std::uint32_t(s.width) - x0) {
      return false;
    }
    in = UnpackPixels(in + 3, end, nullptr, n);
    if (!in) return false;
  }
  std::vector<std::uint32_t> swapped;
  swapped.reserve(saved.size());
  std::vector<std::uint32_t> row(std::size_t(std::max(s.width, 0)));
  for (const std::uint32_t* in = begin; in != end;) {
    const std::uint32_t y = in[0], x0 = in[1], n = in[2];
    std::uint32_t* p = s.Row(int(y)) + x0;
    in = UnpackPixels(in + 3, end, row.data(), n);
    swapped.insert(swapped.end(), {y, x0, n});
    PackPixels(p, n, swapped);
    std::memcpy(p, row.data(), std::size_t(n) * sizeof *p);
  }
  saved.swap(swapped);
  return true;
}

}  // namespace raster

// ---- Showing the frame enlarged or reduced ----

namespace raster {

namespace {

template <Order O>
inline std::uint32_t Shown(std::uint32_t c) {
  if constexpr (O == Order::Bgr) {
    return c | 0xFF000000u;
  } else {
    return 0xFF000000u | (c & 0x00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu);
  }
}

#if defined(__SSE2__)
template <Order O>
inline __m128i Shown4(__m128i v) {
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  if constexpr (O == Order::Bgr) {
    return _mm_or_si128(v, opaque);
  } else {
    const __m128i g = _mm_and_si128(v, _mm_set1_epi32(0x0000FF00));
    const __m128i r = _mm_and_si128(_mm_slli_epi32(v, 16), _mm_set1_epi32(0x00FF0000));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 16), _mm_set1_epi32(0x000000FF));
    return _mm_or_si128(_mm_or_si128(g, opaque), _mm_or_si128(r, b));
  }
}
#endif

// n picture pixels from s, each written N times across from d on. N = 0: `factor` times.
template <int N, Order O>
void Widen(const std::uint32_t* s, int n, std::uint32_t* d, int factor) {
  int i = 0;
#if defined(__SSE2__)
  if constexpr (N == 2 || N == 3 || N == 4) {
    for (; i + 4 <= n; i += 4) {
      const __m128i v = Shown4<O>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
      auto* o = reinterpret_cast<__m128i*>(d + std::ptrdiff_t(i) * N);
      if constexpr (N == 2) {
        _mm_storeu_si128(o, _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(v, v));
      } else if constexpr (N == 3) {
        _mm_storeu_si128(o, _mm_shuffle_epi32(v, 0x40));      // a a a b
        _mm_storeu_si128(o + 1, _mm_shuffle_epi32(v, 0xA5));  // b b c c
        _mm_storeu_si128(o + 2, _mm_shuffle_epi32(v, 0xFE));  // c d d d
      } else {
        _mm_storeu_si128(o, _mm_shuffle_epi32(v, 0x00));
        _mm_storeu_si128(o + 1, _mm_shuffle_epi32(v, 0x55));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi32(v, 0xAA));
        _mm_storeu_si128(o + 3, _mm_shuffle_epi32(v, 0xFF));
      }
    }
  }
#endif
  const int f = N > 0 ? N : factor;
  for (; i < n; ++i) {
    const std::uint32_t c = Shown<O>(s[i]);
    std::uint32_t* o = d + std::ptrdiff_t(i) * f;
    for (int k = 0; k < f; ++k) o[k] = c;
  }
}

template <Order O>
void WidenRow(const std::uint32_t* s, int n, std::uint32_t* d, int factor) {
  switch (factor) {
    case 2:
      return Widen<2, O>(s, n, d, 2);
    case 3:
      return Widen<3, O>(s, n, d, 3);
    case 4:
      return Widen<4, O>(s, n, d, 4);
    default:
      return Widen<0, O>(s, n, d, factor);
  }
}

// One row of the shown picture from x = l to r, each picture pixel `factor` times across; d is
// where pixel l goes.
template <Order O>
void EnlargedRow(const std::uint32_t* s, std::uint32_t* d, int l, int r, int factor) {
  const int b0 = (l + factor - 1) / factor;  // the first picture pixel shown whole
  const int b1 = r / factor;                 // and the one after the last
  if (b0 > b1) {
    FillPixels(d, r - l, Shown<O>(s[l / factor]));
    return;
  }
  if (b0 * factor > l) FillPixels(d, b0 * factor - l, Shown<O>(s[b0 - 1]));
  WidenRow<O>(s + b0, b1 - b0, d + (b0 * factor - l), factor);
  if (r > b1 * factor) FillPixels(d + (b1 * factor - l), r - b1 * factor, Shown<O>(s[b1]));
}

// The part r of the shown picture; dst's pixel (0, 0) shows (ox, oy).
template <Order O>
void Enlarge(const Surface& src, const TRect& r, const Surface& dst, int ox, int oy, int factor) {
  const std::size_t bytes = std::size_t(r.Width()) * sizeof(std::uint32_t);
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::uint32_t* d = dst.Row(y - oy) + (r.Left - ox);
    if (y != r.Top && y % factor != 0) {
      std::memcpy(d, dst.Row(y - oy - 1) + (r.Left - ox), bytes);
    } else {
      EnlargedRow<O>(src.Row(y / factor), d, r.Left, r.Right, factor);
    }
  }
}

// Reduced: each row of the part is first the weighted sum of the picture rows it covers, per
// channel and picture column, then each shown pixel the weighted sum of the columns it covers.
template <Order O>
void Average(const Surface& src, const TRect& r, const Surface& dst, int ox, int oy, int taps,
             const std::vector<int>& colFirst, const std::uint16_t* colWeights,
             const std::vector<int>& rowFirst, const std::uint16_t* rowWeights, int rowTaps) {
  const int c0 = colFirst[std::size_t(r.Left)];
  const int c1 = std::min(src.width, colFirst[std::size_t(r.Right - 1)] + taps);
  const int n = c1 - c0;
  // The rows' sums, four 16-bit channels a picture column: a channel's weights add up to 256,
  // so a sum is at most 256 × 255 and fits.
  thread_local std::vector<std::uint16_t> column;
  column.resize(std::size_t(n) * 4);
  for (int y = r.Top; y < r.Bottom; ++y) {
    const std::uint16_t* wy = rowWeights + std::ptrdiff_t(y) * rowTaps;
    const int fy = rowFirst[std::size_t(y)];
    std::fill(column.begin(), column.end(), std::uint16_t(0));
    for (int j = 0; j < rowTaps; ++j) {
      const std::uint16_t w = wy[j];
      if (w == 0) continue;
      const std::uint32_t* s = src.Row(fy + j) + c0;
      std::uint16_t* a = column.data();
      int i = 0;
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128(), wv = _mm_set1_epi16(short(w));
      for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        auto* o = reinterpret_cast<__m128i*>(a + std::ptrdiff_t(i) * 4);
        const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), wv);
        const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), wv);
        _mm_storeu_si128(o, _mm_add_epi16(_mm_loadu_si128(o), lo));
        _mm_storeu_si128(o + 1, _mm_add_epi16(_mm_loadu_si128(o + 1), hi));
      }
#endif
      for (; i < n; ++i) {
        for (int ch = 0; ch < 4; ++ch) {
          a[std::ptrdiff_t(i) * 4 + ch] += std::uint16_t(w * (s[i] >> (8 * ch) & 0xFF));
        }
      }
    }
    std::uint32_t* d = dst.Row(y - oy);
    for (int x = r.Left; x < r.Right; ++x) {
      const std::uint16_t* wx = colWeights + std::ptrdiff_t(x) * taps;
      const std::uint16_t* c = column.data() + std::ptrdiff_t(colFirst[std::size_t(x)] - c0) * 4;
      std::uint32_t pixel;
#if defined(__SSE2__)
      __m128i sum = _mm_set1_epi32(32768);
      for (int k = 0; k < taps; ++k) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + 4 * k));
        const __m128i wv = _mm_set1_epi16(short(wx[k]));
        const __m128i lo = _mm_mullo_epi16(v, wv), hi = _mm_mulhi_epu16(v, wv);
        sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(lo, hi));
      }
      sum = _mm_srli_epi32(sum, 16);
      pixel = std::uint32_t(
          _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, sum), _mm_setzero_si128())));
#else
      std::uint32_t ch[3] = {32768, 32768, 32768};
      for (int k = 0; k < taps; ++k) {
        for (int i = 0; i < 3; ++i) ch[i] += std::uint32_t(wx[k]) * c[4 * k + i];
      }
      pixel = RGB(int(ch[0] >> 16), int(ch[1] >> 16), int(ch[2] >> 16));
#endif
      // The weights of each axis add up to 256, so one colour comes out as itself.
      d[x - ox] = Shown<O>(pixel & 0xFFFFFFu);
    }
  }
}

}  // namespace
void Scaler::Axis::Make(int from, int to) {
  taps = std::min(from, (from + to - 1) / to + 1);
  first.assign(std::size_t(to), 0);
  weights.assign(std::size_t(to) * taps, 0);
  for (int x = 0; x < to; ++x) {
    // In 1/to of a picture pixel: shown pixel x covers [lo, hi), picture pixel i [i·to, (i+1)·to).
    const long long lo = (long long)x * from, hi = lo + from;
    int f = int(lo / to);
    long long covered = 0;
    int before = 0;
    std::uint16_t* w = &weights[std::size_t(x) * taps];
    for (int k = 0; k < taps; ++k) {
      const long long i = f + k;
      covered += std::max(0LL, std::min(hi, (i + 1) * to) - std::max(lo, i * to));
      // Rounded running sums: the weights add up to exactly 256.
      const int upto = int((covered * 256 + from / 2) / from);
      w[k] = std::uint16_t(upto - before);
      before = upto;
    }
    // Keep every tap on the picture: the taps past its end weigh nothing.
    if (const int over = f + taps - from; over > 0) {
      std::copy_backward(w, w + taps - over, w + taps);
      std::fill(w, w + over, 0);
      f -= over;
    }
    first[std::size_t(x)] = f;
  }
}

Scaler::Scaler(int sw, int sh, int dw, int dh) : sw_(sw), sh_(sh), dw_(dw), dh_(dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
    dw_ = dh_ = 0;
    return;
  }
  if (dw % sw == 0 && dh % sh == 0 && dw / sw == dh / sh) {
    factor_ = dw / sw;
    return;
  }
  factor_ = 0;
  cols_.Make(sw, dw);
  rows_.Make(sh, dh);
}

void Scaler::Run(const Surface& src, const TRect& r0, const Surface& dst, Order order) const {
  const int ox = r0.Left, oy = r0.Top;
  const TRect r = Intersect(Intersect(r0, {0, 0, dw_, dh_}), Bounds(ox, oy, dst.width, dst.height));
  if (r.IsEmpty() || src.width < sw_ || src.height < sh_) return;
  if (factor_ > 0) {
    if (order == Order::Bgr) {
      Enlarge<Order::Bgr>(src, r, dst, ox, oy, factor_);
    } else {
      Enlarge<Order::Rgb>(src, r, dst, ox, oy, factor_);
    }
  } else {
    Reduce(src, r, dst, ox, oy, order);
  }
}

void Show(const Surface& src, const TRect& r, const Surface& dst, Order order) {
  const TRect part = Intersect(Intersect(r, src.Bounds()),
                               {r.Left, r.Top, r.Left + dst.width, r.Top + dst.height});
  for (int y = part.Top; y < part.Bottom; ++y) {
    const std::uint32_t* s = src.Row(y) + part.Left;
    std::uint32_t* d = dst.Row(y - r.Top) + (part.Left - r.Left);
    const int n = part.Width();
    if (order == Order::Bgr) {
      for (int i = 0; i < n; ++i) d[i] = s[i] | 0xFF000000u;
    } else {
      for (int i = 0; i < n; ++i) {
        const std::uint32_t p = s[i];
        d[i] = 0xFF000000u | (p & 0xFF00u) | (p << 16 & 0xFF0000u) | (p >> 16 & 0xFFu);
      }
    }
  }
}

namespace {

// The table of a channel at `mask`: each 8-bit value widened (or narrowed) to the mask's bits.
void ChannelTable(std::uint32_t mask, std::uint32_t* table) {
  int shift = 0, bits = 0;
  if (mask) {
    while (!(mask >> shift & 1)) ++shift;
    while (shift + bits < 32 && (mask >> (shift + bits) & 1)) ++bits;
  }
  for (std::uint32_t v = 0; v < 256; ++v) {
    std::uint32_t wide = 0;
    // The value's bits repeated from the top down to fill `bits` (v * (2^bits - 1) / 255 for
    // the usual widths, exactly).
    for (int have = 0; have < bits; have += 8) {
      const int left = bits - have - 8;
      wide |= left >= 0 ? v << left : v >> -left;
    }
    table[v] = bits ? (wide << shift) & mask : 0;
  }
}

}  // namespace

MaskFormat::MaskFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  ChannelTable(red, red_);
  ChannelTable(green, green_);
  ChannelTable(blue, blue_);
}

void Show(const Surface& src, const TRect& r, const Surface& dst, const MaskFormat& format) {
  const TRect part = Intersect(Intersect(r, src.Bounds()),
                               {r.Left, r.Top, r.Left + dst.width, r.Top + dst.height});
  for (int y = part.Top; y < part.Bottom; ++y) {
    const std::uint32_t* s = src.Row(y) + part.Left;
    std::uint32_t* d = dst.Row(y - r.Top) + (part.Left - r.Left);
    const int n = part.Width();
    for (int i = 0; i < n; ++i) d[i] = format.Pixel(s[i]);
  }
}

void Scaler::Reduce(const Surface& src, const TRect& r, const Surface& dst, int ox, int oy,
                    Order order) const {
  if (order == Order::Bgr) {
    Average<Order::Bgr>(src, r, dst, ox, oy, cols_.taps, cols_.first, cols_.weights.data(),
                        rows_.first, rows_.weights.data(), rows_.taps);
  } else {
    Average<Order::Rgb>(src, r, dst, ox, oy, cols_.taps, cols_.first, cols_.weights.data(),
                        rows_.first, rows_.weights.data(), rows_.taps);
  }
}

std::uint64_t Fingerprint(const std::uint32_t* p, std::size_t n) {
  // Four lanes of two pixels each, mixed by multiplying and rotating, then folded together.
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15u, k2 = 0xC2B2AE3D27D4EB4Fu;
  const auto mix = [](std::uint64_t h, std::uint64_t w) {
    h ^= w * k2;
    h = (h << 31) | (h >> 33);
    return h * k1;
  };
  std::uint64_t h[4] = {k1, k2, k1 ^ k2, ~k1};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int l = 0; l < 4; ++l) {
      h[l] = mix(h[l], p[i + 2 * l] | std::uint64_t(p[i + 2 * l + 1]) << 32);
    }
  }
  std::uint64_t f = std::uint64_t(n) * k2;
  for (; i < n; ++i) f = mix(f, p[i]);
  for (const std::uint64_t l : h) f = mix(f, l);
  f ^= f >> 29;
  f *= k1;
  return f ^ (f >> 32);
}

void OverWhite(const Surface& s) {
  for (int y = 0; y < s.height; ++y) {
    std::uint32_t* p = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t c = p[x], a = c >> 24;
      if (a == 255) {
        p[x] = c & 0xFFFFFFu;
      } else if (a == 0) {
        p[x] = 0xFFFFFFu;
      } else {
        // Each channel c·a + 255·(255 − a), divided by 255 and rounded.
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t v = (c >> shift & 0xFFu) * a + 255u * (255u - a) + 127u;
          out |= ((v + (v >> 8) + 1) >> 8 & 0xFFu) << shift;
        }
        p[x] = out;
      }
    }
  }
}

TRect FitInto(int sw, int sh, int dw, int dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return {};
  int w = sw, h = sh;
  if (sw <= dw && sh <= dh) {
    const int n = std::min(dw / sw, dh / sh);
    if (n >= 2) w = sw * n, h = sh * n;
  } else if ((long long)sw * dh >= (long long)sh * dw) {
    // Wider than the page: it reaches the left and right edges.
    w = dw;
    h = int(std::max(1LL, ((long long)sh * dw * 2 + sw) / (2LL * sw)));
  } else {
    h = dh;
    w = int(std::max(1LL, ((long long)sw * dh * 2 + sh) / (2LL * sh)));
  }
  const int left = (dw - w) / 2, top = (dh - h) / 2;
  return {left, top, left + w, top + h};
}

void Fit(const Surface& src, const Surface& dst) {
  FillRect(dst, dst.Bounds(), dst.Bounds(), 0xFFFFFFFFu);
  const TRect place = FitInto(src.width, src.height, dst.width, dst.height);
  if (place.IsEmpty()) return;
  const Scaler scaler(src.width, src.height, place.Width(), place.Height());
  const Surface part{dst.Row(place.Top) + place.Left, place.Width(), place.Height(), dst.stride};
  scaler.Run(src, {0, 0, place.Width(), place.Height()}, part, Order::Bgr);
}

std::vector<unsigned char> Threshold(const Surface& s) {
  const std::size_t stride = (std::size_t(std::max(s.width, 0)) + 7) / 8;
  std::vector<unsigned char> bits(stride * std::size_t(std::max(s.height, 0)), 0);
  for (int y = 0; y < s.height; ++y) {
    const std::uint32_t* p = s.Row(y);
    unsigned char* row = bits.data() + stride * std::size_t(y);
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t c = p[x];
      const std::uint32_t luma = 299 * (c & 0xFF) + 587 * (c >> 8 & 0xFF) + 114 * (c >> 16 & 0xFF);
      if (luma >= 128 * 1000) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
  }
  return bits;
}

}  // namespace raster
