// The colouring pages: the one table that the pictures, the window's thumbnails, the painting's
// holders and the check for an uncoloured drawing are all made from.
//
// Adding a page is its drawing, assets/src/<file>.svg (rendered into assets/png by
// assets/render.sh), and one line here. The bottom row of the window has room for five
// thumbnails beside the information picture.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace pk {

struct PageEntry {
  const char* holder;     // the window's hidden control that holds the page
  const char* thumbnail;  // the thumbnail that puts it down, and the panel framing it
  const char* panel;
  const char* file;  // the drawing built into the program (assets/png/<file>.png)
};

// In the order of the thumbnails, left to right.
inline constexpr PageEntry kPages[] = {
    {"DRAKON", "Image1", "Panel3", "page_drakon"},  // the dragon
    {"MASH", "Image2", "Panel4", "page_mash"},      // the mushroom
    {"BUG", "Image3", "Panel5", "page_bug"},        // the ladybird
    {"BIRD", "Image4", "Panel6", "page_bird"},      // the bird
    {"SNAIL", "Image5", "Panel7", "page_snail"},    // the snail
};
inline constexpr std::size_t kPageCount = std::size(kPages);

// The index in kPages of the page whose holder, thumbnail or panel has that name; a name not in
// the table does not compile.
consteval std::size_t PageNamed(std::string_view name) {
  for (std::size_t i = 0; i < kPageCount; ++i) {
    if (name == kPages[i].holder || name == kPages[i].thumbnail || name == kPages[i].panel) {
      return i;
    }
  }
  throw "no page of that name";
}

}  // namespace pk
