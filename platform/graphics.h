// Pens, brushes, canvases and pictures.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/types.h"

class TBitmap;
class TPicture;

class TPen {
 public:
  TColor Color = clBlack;
  int Width = 1;
};

class TBrush {
 public:
  TColor Color = clWhite;
};

// Fills reach over the pixels of one colour (the only style there is).
enum TFillStyle { fsSurface };

// A drawing surface over pixels it does not own. Coordinates are relative to its top-left corner
// and every operation is clipped to its rectangle. Whoever binds it hears of every change.
class TCanvas {
 public:
  using ChangeHandler = std::function<void(const TRect&)>;

  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen* const Pen = &pen_;
  TBrush* const Brush = &brush_;
  TPoint PenPos;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void FillRect(const TRect& r);
  // Fills with the brush the region of `color` that holds (x, y).
  void FloodFill(int x, int y, TColor color, TFillStyle style);
  // The colour at (x, y), or clInvalid outside the surface.
  TColor Pixels(int x, int y) const;
  void Draw(int x, int y, const TBitmap* bitmap);
  void Draw(int x, int y, const TPicture* picture);

  // The pixels drawn on, and who to tell of changes. Where the pixels are not made yet, `make`
  // makes them before the canvas is first used, and binds the canvas to them.
  void Bind(const raster::Surface& surface, ChangeHandler changed,
            std::function<void()> make = nullptr);
  // Narrows drawing to r (in canvas coordinates) on top of the surface's own bounds.
  void SetClip(const TRect& r) {
    Ready();
    clip_ = r;
  }
  void ResetClip() {
    Ready();
    clip_ = surface_.Bounds();
  }

 private:
  void Changed(const TRect& r) const;
  // Makes the pixels where they are not made yet.
  void Ready() const;

  TPen pen_;
  TBrush brush_;
  raster::Surface surface_;
  TRect clip_;
  ChangeHandler changed_;
  mutable std::function<void()> make_;
};

// A 32-bit picture in memory. Assigning one bitmap to another copies its pixels.
// A two-colour picture can be held one bit a pixel instead (SetBits): its 32-bit pixels are made
// only when they are first asked for (its pixels, its surface, or its own canvas used), and
// drawing it on a canvas widens it straight into that canvas.
class TBitmap : public TObject {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  TCanvas* const Canvas = &canvas_;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizes, keeping what is inside both sizes; new pixels get `fill`.
  void SetSize(int width, int height, TColor fill = clWhite);
  void Assign(const TBitmap* other);
  // Takes the other bitmap's pixels without copying them; the other is left empty.
  void Take(TBitmap& other);
  std::uint32_t* Pixels() { return Widened().data(); }
  const std::uint32_t* Pixels() const { return Widened().data(); }
  raster::Surface Surface() const;
  // Holds the picture one bit a pixel as raster::Bits describes them (rows of (width + 7) / 8
  // bytes); a set bit is `one`, a clear bit `zero`.
  void SetBits(int width, int height, std::vector<unsigned char> bits, TColor zero, TColor one);
  // The bits while the picture is held one bit a pixel, otherwise nullptr.
  const raster::Bits* Bits() const { return bits_.empty() ? nullptr : &packed_; }

  std::function<void(const TRect&)> OnChange;

 private:
  void Rebind();
  // The 32-bit pixels, made from the bits first where the picture is held that way.
  std::vector<std::uint32_t>& Widened() const;

  int width_ = 0, height_ = 0;
  mutable std::vector<std::uint32_t> pixels_;
  mutable std::vector<unsigned char> bits_;  // empty unless held one bit a pixel
  raster::Bits packed_;
  TCanvas canvas_;
};

// What a picture control shows: one bitmap. Assignment copies.
class TPicture : public TObject {
 public:
  TPicture();
  TBitmap* const Bitmap = &bitmap_;
  void Assign(const TPicture* other) { bitmap_.Assign(other->Bitmap); }
  void Assign(const TBitmap* other) { bitmap_.Assign(other); }
  void Take(TBitmap& other) { bitmap_.Take(other); }

  std::function<void(const TRect&)> OnChange;

 private:
  TBitmap bitmap_;
};
