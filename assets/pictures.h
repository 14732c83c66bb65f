// Every picture of the program, made once at start: the tiles, width bars, palette and
// thumbnails by rule, the drawings decoded from the PNG files built into the program.
#pragma once

#include <array>
#include <cstddef>

#include "assets/pages.h"
#include "platform/graphics.h"

namespace pk {

enum class Pic {
  PenUp,
  PenDown,
  EraserUp,
  EraserDown,
  KettleUp,
  KettleDown,  // 70 x 70 tool tiles
  ThinUp,
  ThinDown,
  MediumUp,
  MediumDown,
  ThickUp,
  ThickDown,                   // 70 x 30 width tiles
  Palette,                     // 70 x 200
  Page,                        // the 700 x 500 colouring pages of kPages, in its order (PagePic)
  Thumb = Page + kPageCount,   // their 70 x 50 thumbnails, in the same order (ThumbPic)
  Blank = Thumb + kPageCount,  // 70 x 50 white
  Title,                       // 786 x 22
  Info,                        // 224 x 54
  Icon32,                      // 32 x 32 program icon, alpha in the top byte
  Count
};

// The picture of page `page` of kPages, and its thumbnail.
constexpr Pic PagePic(std::size_t page) {
  return Pic(std::size_t(Pic::Page) + page);
}
constexpr Pic ThumbPic(std::size_t page) {
  return Pic(std::size_t(Pic::Thumb) + page);
}

// The picture; all of them are made on the first call.
const TBitmap& Picture(Pic p);

// Every picture, indexed by Pic.
using PictureSet = std::array<TBitmap, std::size_t(Pic::Count)>;
// Makes every picture afresh into `set`, as Picture() does once at start.
void BuildPictures(PictureSet& set);

// Makes `thumb` the thumbnail of a 700 x 500 page: the page reduced to a tenth, each 10 x 10
// block's mean luma.
void MakeThumbnail(TBitmap& thumb, const TBitmap& page);

// The tile backgrounds of the two looks.
inline constexpr TColor kTileUp = 0xE6E6E6;    // #E6E6E6
inline constexpr TColor kTileDown = 0xC29E66;  // #669EC2
// The undo and redo buttons, made only for a window that has them: a tile with a curved arrow,
// black, or grey when there is nothing to undo or redo.
inline constexpr int kUndoWidth = 110, kUndoHeight = 54;
inline constexpr TColor kArrow = clBlack;
inline constexpr TColor kArrowGrey = 0xA8A8A8;  // #A8A8A8
void MakeUndoButton(TBitmap& b, bool redo, bool greyed);

}  // namespace pk
