/*
 * Draws on pixels owned elsewhere and keeps pictures as 32-bit pixels or, for two colours, one bit
 * a pixel. Drawing calls pass the surface and clip to the raster functions, and the rectangle
 * these return goes to the change handler, which leads to the bitmap's OnChange and on to the
 * picture's. A bitmap holds its pixels in one form at a time, and bits_ being non-empty marks the
 * packed one. Code that replaces the pixel storage must call Rebind, or the canvas keeps a stale
 * pointer.
 */
#include "platform/graphics.h"

#include <algorithm>

void TCanvas::Bind(const raster::Surface& surface, ChangeHandler changed,
                   std::function<void()> make) {
  surface_ = surface;
  // Binding drops an earlier clip, so one set before a resize is gone after it.
  clip_ = surface.Bounds();
  changed_ = std::move(changed);
  make_ = std::move(make);
}

void TCanvas::Ready() const {
  if (!make_) return;
  // Taken out first: making the pixels binds this canvas again.
  const std::function<void()> make = std::move(make_);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly for the test
  // above.
  make_ = nullptr;
  make();
}

void TCanvas::Changed(const TRect& r) const {
  if (changed_ && !r.IsEmpty()) changed_(r);
}

void TCanvas::MoveTo(int x, int y) {
  PenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  Ready();
  Changed(raster::WideLine(surface_, clip_, PenPos.X, PenPos.Y, x, y, pen_.Width, pen_.Color));
  PenPos = {x, y};
}

void TCanvas::FillRect(const TRect& r) {
  Ready();
  Changed(raster::FillRect(surface_, clip_, r, brush_.Color));
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle) {
  Ready();
  Changed(raster::FloodFill(surface_, clip_, x, y, color, brush_.Color));
}

TColor TCanvas::Pixels(int x, int y) const {
  Ready();
  if (!surface_.Bounds().Contains(x, y)) return clInvalid;
  return surface_.Row(y)[x];
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  if (!bitmap) return;
  // Comes before Bits() is asked for: a packed bitmap drawn on its own canvas is widened here,
  // which empties its bits.
  Ready();
  if (const raster::Bits* bits = bitmap->Bits()) {
    Changed(raster::Widen(surface_, clip_, x, y, *bits));
  } else {
    Changed(raster::Copy(surface_, clip_, x, y, bitmap->Surface()));
  }
}

void TCanvas::Draw(int x, int y, const TPicture* picture) {
  if (picture) Draw(x, y, picture->Bitmap);
}

TBitmap::TBitmap() {
  Rebind();
}

void TBitmap::SetSize(int width, int height, TColor fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  Widened();
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, fill);
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y) {
    // Rows are copied singly because the strides differ: going from 4x3 to 6x2, row 1 moves from
    // offset 4 to offset 6.
    std::copy_n(pixels_.data() + std::size_t(y) * width_, w,
                pixels.data() + std::size_t(y) * width);
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  Rebind();
  if (OnChange) OnChange({0, 0, width_, height_});
}

void TBitmap::Assign(const TBitmap* other) {
  if (!other || other == this) return;
  if (!other->bits_.empty()) {
    SetBits(other->width_, other->height_, other->bits_, other->packed_.zero, other->packed_.one);
    return;
  }
  if (!bits_.empty()) {
    // Held one bit a pixel: its own pixels are not made, as all of them are replaced.
    bits_.clear();
    width_ = height_ = 0;
  }
  if (other->width_ != width_ || other->height_ != height_) {
    width_ = other->width_;
    height_ = other->height_;
    pixels_ = other->pixels_;
    Rebind();
  } else {
    // With equal sizes the buffer stays where it is, so the canvas needs no new binding and keeps
    // its clip.
    std::copy(other->pixels_.begin(), other->pixels_.end(), pixels_.begin());
  }
  if (OnChange) OnChange({0, 0, width_, height_});
}

void TBitmap::Take(TBitmap& other) {
  if (&other == this) return;
  pixels_ = std::move(other.pixels_);
  bits_ = std::move(other.bits_);
  packed_ = other.packed_;
  packed_.bits = bits_.data();
  width_ = other.width_;
  height_ = other.height_;
  other.pixels_.clear();
  other.bits_.clear();
  other.width_ = other.height_ = 0;
  Rebind();
  other.Rebind();
  if (OnChange) OnChange({0, 0, width_, height_});
}

raster::Surface TBitmap::Surface() const {
  return {Widened().data(), width_, height_, width_};
}

void TBitmap::SetBits(int width, int height, std::vector<unsigned char> bits, TColor zero,
                      TColor one) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Rounds up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes a row.
  const std::size_t stride = (std::size_t(width) + 7) / 8;
  // Missing bytes are added as 0, so those pixels show the `zero` colour.
  if (bits.size() < stride * height) bits.resize(stride * height);
  if (width == 0 || height == 0) bits.clear();
  bits_ = std::move(bits);
  packed_ = {bits_.data(), width, height, std::ptrdiff_t(stride), zero, one};
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = width;
  height_ = height;
  Rebind();
  if (OnChange) OnChange({0, 0, width_, height_});
}

std::vector<std::uint32_t>& TBitmap::Widened() const {
  if (!bits_.empty()) {
    pixels_.resize(std::size_t(width_) * height_);
    raster::Widen({pixels_.data(), width_, height_, width_}, {0, 0, width_, height_}, 0, 0,
                  packed_);
    // Emptied after the widening has read them and before Rebind, which picks the canvas's binding
    // by whether bits are left.
    bits_.clear();
    bits_.shrink_to_fit();
    // Nothing changes for those who watch: the picture is the same, only held otherwise.
    const_cast<TBitmap*>(this)->Rebind();
  }
  return pixels_;
}

void TBitmap::Rebind() {
  // While the picture is held one bit a pixel, the canvas widens it before it is first used.
  auto changed = [this](const TRect& r) {
    if (OnChange) OnChange(r);
  };
  if (bits_.empty()) {
    canvas_.Bind({pixels_.data(), width_, height_, width_}, changed);
  } else {
    canvas_.Bind({}, changed, [this] { Widened(); });
  }
}

TPicture::TPicture() {
  bitmap_.OnChange = [this](const TRect& r) {
    if (OnChange) OnChange(r);
  };
}
