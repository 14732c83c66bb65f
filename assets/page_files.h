// A teacher's own colouring pages: PNG files from a folder made into pages like the built-in
// ones (700 x 500, pure black and white, held one bit a pixel).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/pages.h"
#include "platform/graphics.h"

namespace pk {

inline constexpr int kPageWidth = 700, kPageHeight = 500;

// Makes a decoded picture (alpha in the top byte) a colouring page: laid over white, fitted into
// the page centred and keeping its proportions, and made black and white (darker than the middle
// grey black, all else white). The picture is changed on the way.
void MakePage(TBitmap& picture, TBitmap& page);
// The same from a PNG file, or from one held in memory; false, `error` set and `page` unchanged
// when it cannot be read.
bool LoadPage(const std::string& file, TBitmap& page, std::string& error);
bool LoadPage(const unsigned char* data, std::size_t size, TBitmap& page, std::string& error);

// The files of a folder that become pages: its PNG files (a name ending in .png, in any case, not
// starting with a dot), in byte order of their names, the first `places` of them. Paths and names
// are UTF-8, as everywhere in the program.
struct TPageFiles {
  std::vector<std::string> files;    // the paths of the first `places`
  std::vector<std::string> leftOut;  // the names of the PNG files after them
  std::string error;                 // set when the folder cannot be read
};
TPageFiles ListPageFiles(const std::string& folder, std::size_t places = kPageCount);

// Puts the pages from `folder` into the places: pages[i] (with its thumbnail thumbs[i]) becomes
// the i-th PNG file of the folder. A file that cannot be read, the folder itself, an empty folder
// and the files left out each give one line on err, and a place without a page keeps what it
// holds. Returns how many pages were put in.
std::size_t LoadPages(const std::string& folder, TBitmap* const* pages, TBitmap* const* thumbs,
                      std::size_t places, std::FILE* err);

}  // namespace pk
