// All pixel work of the program: rectangle fills, picture copies, wide lines with round ends and
// the flood fill. Everything here is clipped, takes any int coordinates and is written for speed:
// shapes are filled as one horizontal span per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/raster/geometry.h"

namespace raster {

// A view of 32-bit pixels in rows of `stride` pixels.
struct Surface {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  std::uint32_t* Row(int y) const { return pixels + y * stride; }
  TRect Bounds() const { return {0, 0, width, height}; }
};

// Fills r, clipped to clip and to the surface. Returns the rectangle changed.
TRect FillRect(const Surface& s, const TRect& clip, TRect r, TColor c);

// Copies src with its top-left corner at (x, y) of dst, clipped to clip and to dst.
// Returns the rectangle changed.
TRect Copy(const Surface& dst, const TRect& clip, int x, int y, const Surface& src);

// A two-colour picture one bit a pixel: rows `stride` bytes apart, the leftmost pixel of each
// byte in its high bit; a set bit is the colour `one`, a clear bit `zero`.
struct Bits {
  const unsigned char* bits = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  std::uint32_t zero = 0;
  std::uint32_t one = 0;
};

// Copies src widened to 32-bit pixels with its top-left corner at (x, y) of dst, clipped to clip
// and to dst. Returns the rectangle changed.
TRect Widen(const Surface& dst, const TRect& clip, int x, int y, const Bits& src);

// How many bits are set in each 10 x 10 block of src, the blocks row by row from the top-left
// corner: (src.width / 10) x (src.height / 10) counts; a part block at the right or bottom edge
// is not counted.
std::vector<int> OnesPerTenByTen(const Bits& src);

// The keyboard's pointer: an arrow with its tip at (x, y), white with a black border, so that it
// shows on any colour. Drawn within clip; the bounds are every pixel it may set.
TRect PointerMarkerBounds(int x, int y);
TRect PointerMarker(const Surface& s, const TRect& clip, int x, int y);

// A line of the given width from (x0, y0) to (x1, y1) with round ends: every pixel whose centre
// lies closer than width / 2 to the segment. Odd widths centre on the pixels of the end points,
// even widths on their top-left corners, so a line of width w is w pixels across. Returns the
// rectangle changed.
TRect WideLine(const Surface& s, const TRect& clip, int x0, int y0, int x1, int y1, int width,
               TColor c);

// Surface flood fill: paints with c every pixel joined to (x, y) through its four edge neighbours
// by pixels of exactly the colour `target`. Nothing happens when (x, y) lies outside the clip, when
// its pixel is not `target`, or when c equals `target`. Returns the rectangle changed.
TRect FloodFill(const Surface& s, const TRect& clip, int x, int y, TColor target, TColor c);

// Saved pixels, for undo: the spans of a rectangle where a picture changed, each as its row, its
// first pixel, its length and its pixels packed. Packing writes runs of one colour as a count and
// the colour, and everything else as it is, so a span costs at most one word more than its pixels.

// Appends the n pixels from p to out, packed.
void PackPixels(const std::uint32_t* p, std::ptrdiff_t n, std::vector<std::uint32_t>& out);
// Unpacks n pixels written by PackPixels from in into p; returns the word after them, or nullptr
// when in (which ends at end) does not hold n packed pixels.
const std::uint32_t* UnpackPixels(const std::uint32_t* in, const std::uint32_t* end,
                                  std::uint32_t* p, std::ptrdiff_t n);

// Appends to out the span of row y from the first to the last pixel between x = left and right
// where the row's pixels `now` differ from `before` (both pointing at the row's pixel 0), with the
// pixels of `before` there. Returns the span's rectangle, or an empty one, appending nothing, when
// they do not differ there.
TRect SaveRowChanges(const std::uint32_t* before, const std::uint32_t* now, int y, int left,
                     int right, std::vector<std::uint32_t>& out);

// Puts the spans saved in `saved` back into s and replaces them in `saved` by the pixels they
// covered, so that a second call undoes the first. Returns false, changing nothing, when `saved`
// does not fit s.
bool SwapChanges(const Surface& s, std::vector<std::uint32_t>& saved);

// A 64-bit fingerprint of n pixels, to tell pictures apart without keeping copies of them: equal
// pixels give equal fingerprints, and two different pictures the same one only by a chance of
// about one in 2^64.
std::uint64_t Fingerprint(const std::uint32_t* p, std::size_t n);

// The order of a window's 32-bit pixels: ours (0x00BBGGRR) or red and blue swapped (0x00RRGGBB).
// The top byte of every pixel shown is 0xFF, so a window with alpha shows the frame opaque.
enum class Order { Bgr, Rgb };

// Copies the part r of src into dst in the given order: dst's top-left pixel gets pixel
// (r.Left, r.Top). What lies outside src or dst is left out.
void Show(const Surface& src, const TRect& r, const Surface& dst, Order order);

// A 32-bit window pixel format given by where its red, green and blue bits lie (an X visual's
// masks), for the screens whose channels are not bytes, such as those of depth 30 (10 bits a
// channel). Each 8-bit channel is widened by repeating its top bits, so white stays white.
class MaskFormat {
 public:
  MaskFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
  // The window pixel showing our pixel p (0x00BBGGRR).
  std::uint32_t Pixel(std::uint32_t p) const {
    return red_[p & 0xFF] | green_[p >> 8 & 0xFF] | blue_[p >> 16 & 0xFF];
  }

 private:
  std::uint32_t red_[256], green_[256], blue_[256];
};

// Copies the part r of src into dst in that format, as Show does.
void Show(const Surface& src, const TRect& r, const Surface& dst, const MaskFormat& format);

// Shows a picture of sw × sh in dw × dh pixels. Where dw × dh is n times the picture's size,
// every picture pixel becomes a block of n × n; otherwise (smaller) each shown pixel is the
// average of the picture pixels it covers, weighted by how much of each it covers, so thin lines
// stay visible as lighter ones and one colour stays exactly that colour.
class Scaler {
 public:
  Scaler() = default;
  Scaler(int sw, int sh, int dw, int dh);
  // The whole factor, or 0 when the picture is reduced.
  int Factor() const { return factor_; }
  // Writes the part r of the shown picture from src, which must be sw × sh, into dst in the
  // given order: dst's top-left pixel shows pixel (r.Left, r.Top). What lies outside dw × dh or
  // outside dst is left out.
  void Run(const Surface& src, const TRect& r, const Surface& dst, Order order) const;

 private:
  // One shown column or row: the first picture pixel it covers and its weights (in 256ths) for
  // that pixel and the next taps - 1.
  struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::uint16_t> weights;  // taps for each shown pixel
    void Make(int from, int to);
  };
  void Reduce(const Surface& src, const TRect& r, const Surface& dst, int ox, int oy,
              Order order) const;

  int sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0, factor_ = 1;
  Axis cols_, rows_;
};

// Pictures from outside the program made into colouring pages: laid over white, fitted into the
// page and made black and white.

// Lays every pixel of s, its alpha in the top byte, over white; they come out opaque (top byte 0).
void OverWhite(const Surface& s);

// Where a picture of sw × sh goes when it is fitted into dw × dh, centred and keeping its
// proportions: enlarged by the largest whole factor that fits when that is 2 or more, as it is
// when it fits otherwise, and reduced to reach two opposite edges when it is larger (at least one
// pixel across). Empty when either size is not positive.
TRect FitInto(int sw, int sh, int dw, int dh);

// Fits src into dst where FitInto places it: enlarged in whole blocks or reduced by averaging as
// Scaler shows pictures; the rest of dst white. Pixels come out with the top byte 0xFF.
void Fit(const Surface& src, const Surface& dst);

// Black and white, one bit a pixel as Bits holds them (rows of (width + 7) / 8 bytes): a clear
// bit where the pixel is darker than the middle grey (its Rec. 601 luma below 128), a set bit
// everywhere else.
std::vector<unsigned char> Threshold(const Surface& s);

}  // namespace raster
