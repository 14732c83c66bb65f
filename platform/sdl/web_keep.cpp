#include "platform/sdl/web_keep.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/png.h"

// platform/sdl/web/library.js: the size of the PNG the page kept (0 for none) and a copy of it.
extern "C" int pk_web_kept_size();
extern "C" void pk_web_kept_copy(unsigned char* to);
// Hands the page `size` bytes of PNG at `data` to keep.
extern "C" void pk_web_keep(const unsigned char* data, int size);

namespace sdl::web {

bool KeptDrawing(TBitmap& picture) {
  const int size = pk_web_kept_size();
  if (size <= 0) return false;
  std::vector<unsigned char> png(std::size_t(size), 0);
  pk_web_kept_copy(png.data());
  // Whatever the browser hands back is checked as any picture from outside is.
  std::string error;
  if (!pk::DecodeOutsidePng(png.data(), png.size(), picture, error)) {
    picture.SetSize(0, 0);
    return false;
  }
  std::uint32_t* p = picture.Pixels();
  for (std::size_t i = 0, n = std::size_t(picture.Width()) * picture.Height(); i < n; ++i) {
    p[i] &= 0xFFFFFF;
  }
  return true;
}

void KeepDrawing(const TBitmap& picture) {
  std::string error;
  const std::vector<unsigned char> png =
      pk::EncodePng(picture.Pixels(), picture.Width(), picture.Height(), error, true);
  if (!png.empty()) pk_web_keep(png.data(), int(png.size()));
}

}  // namespace sdl::web
