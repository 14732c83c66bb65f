// A libFuzzer target for the page loader: each input is read as a PNG file from outside the
// program, as --pages reads a teacher's files. What must always hold: a file is either refused
// with a reason, leaving the page as it was, or made a whole 700 x 500 page of pure black and
// white held one bit a pixel, whose thumbnail can be made.
// Built by the PK_FUZZ configuration with clang; tests/fuzz/pages_corpus holds the seeds
// (tests/fuzz/make_page_seeds.py writes them).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/page_files.h"
#include "assets/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap page;
  page.SetSize(3, 3, 0x123456);
  std::string error;
  if (!pk::LoadPage(data, size, page, error)) {
    if (error.empty() || page.Width() != 3 || page.Pixels()[4] != 0x123456) std::abort();
    return 0;
  }
  const raster::Bits* bits = page.Bits();
  if (!bits || page.Width() != pk::kPageWidth || page.Height() != pk::kPageHeight ||
      bits->zero != clBlack || bits->one != clWhite) {
    std::abort();
  }
  TBitmap thumb;
  pk::MakeThumbnail(thumb, page);
  if (thumb.Width() != 70 || thumb.Height() != 50) std::abort();
  return 0;
}
