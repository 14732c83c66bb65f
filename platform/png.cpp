#include "platform/png.h"

#include <spng.h>

#include <cstdlib>
#include <utility>

namespace pk {

namespace {

struct SpngContext {
  spng_ctx* ctx;
  explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
  ~SpngContext() { spng_ctx_free(ctx); }
};

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, TBitmap& b) {
  // The pictures are built into the program, so their zlib checksums need no second check.
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
  if (!ctx) return false;
  bool ok = false;
  spng_ihdr ihdr{};
  std::size_t bytes = 0;
  if (spng_set_png_buffer(ctx, data, size) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      ihdr.width <= 4096 && ihdr.height <= 4096 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &bytes) == 0) {
    const int w = int(ihdr.width), h = int(ihdr.height);
    const std::size_t n = std::size_t(w) * h;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && ihdr.bit_depth == 1) {
      // The colouring pages, one bit a pixel: decoded and held as they are stored (a set bit is
      // white), and widened only where they are put down or their pixels are asked for.
      std::vector<unsigned char> bits((std::size_t(w) + 7) / 8 * h);
      ok = spng_decode_image(ctx, bits.data(), bits.size(), SPNG_FMT_PNG, 0) == 0;
      if (ok) {
        b.SetBits(w, h, std::move(bits), 0xFF000000u, 0xFFFFFFFFu);
      } else {
        b.SetSize(w, h);
      }
    } else {
      b.SetSize(w, h);
      // RGBA bytes read as little-endian 32-bit words are 0xAABBGGRR: a TColor with alpha on top.
      if (bytes == n * 4) ok = spng_decode_image(ctx, b.Pixels(), bytes, SPNG_FMT_RGBA8, 0) == 0;
    }
  }
  spng_ctx_free(ctx);
  return ok;
}

std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int w, int h,
                                     std::string& error) {
  SpngContext png(SPNG_CTX_ENCODER);
  spng_ihdr ihdr = {};
  ihdr.width = std::uint32_t(w);
  ihdr.height = std::uint32_t(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int r = png.ctx ? 0 : SPNG_EMEM;
  if (!r) r = spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
  if (!r) r = spng_set_ihdr(png.ctx, &ihdr);
  // Row by row, so that no copy of the whole picture is made for it.
  if (!r) {
    r = spng_encode_image(png.ctx, nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
  }
  std::vector<unsigned char> rgb(std::size_t(w) * 3);
  for (int y = 0; !r && y < h; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      rgb[3 * x] = static_cast<unsigned char>(row[x]);
      rgb[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
      rgb[3 * x + 2] = static_cast<unsigned char>(row[x] >> 16);
    }
    r = spng_encode_row(png.ctx, rgb.data(), rgb.size());
    if (r == SPNG_EOI) r = y == h - 1 ? 0 : SPNG_EOI;
  }
  std::size_t size = 0;
  void* buffer = r ? nullptr : spng_get_png_buffer(png.ctx, &size, &r);
  if (!buffer) {
    error = r ? spng_strerror(r) : "cannot encode the picture";
    return {};
  }
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::vector<unsigned char> out(bytes, bytes + size);
  std::free(buffer);
  return out;
}

}  // namespace pk
