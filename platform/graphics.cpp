#include "platform/graphics.h"

#include <algorithm>

void TCanvas::Bind(const raster::Surface& surface, ChangeHandler changed) {
  surface_ = surface;
  clip_ = surface.Bounds();
  changed_ = std::move(changed);
}

void TCanvas::Changed(const TRect& r) const {
  if (changed_ && !r.IsEmpty()) changed_(r);
}

void TCanvas::MoveTo(int x, int y) {
  PenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  Changed(raster::WideLine(surface_, clip_, PenPos.X, PenPos.Y, x, y, pen_.Width, pen_.Color));
  PenPos = {x, y};
}

void TCanvas::FillRect(const TRect& r) {
  Changed(raster::FillRect(surface_, clip_, r, brush_.Color));
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle) {
  Changed(raster::FloodFill(surface_, clip_, x, y, color, brush_.Color));
}

TColor TCanvas::Pixels(int x, int y) const {
  if (!surface_.Bounds().Contains(x, y)) return clInvalid;
  return surface_.Row(y)[x];
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  if (bitmap) Changed(raster::Copy(surface_, clip_, x, y, bitmap->Surface()));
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
  std::vector<std::uint32_t> pixels(std::size_t(width) * height, fill);
  const int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y) {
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
  if (other->width_ != width_ || other->height_ != height_) {
    width_ = other->width_;
    height_ = other->height_;
    pixels_ = other->pixels_;
    Rebind();
  } else {
    std::copy(other->pixels_.begin(), other->pixels_.end(), pixels_.begin());
  }
  if (OnChange) OnChange({0, 0, width_, height_});
}

void TBitmap::Take(TBitmap& other) {
  if (&other == this) return;
  pixels_ = std::move(other.pixels_);
  width_ = other.width_;
  height_ = other.height_;
  other.pixels_.clear();
  other.width_ = other.height_ = 0;
  Rebind();
  other.Rebind();
  if (OnChange) OnChange({0, 0, width_, height_});
}

raster::Surface TBitmap::Surface() const {
  return {const_cast<std::uint32_t*>(pixels_.data()), width_, height_, width_};
}

void TBitmap::Rebind() {
  canvas_.Bind(Surface(), [this](const TRect& r) {
    if (OnChange) OnChange(r);
  });
}

TPicture::TPicture() {
  bitmap_.OnChange = [this](const TRect& r) {
    if (OnChange) OnChange(r);
  };
}
