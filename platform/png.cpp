#include "platform/png.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "platform/files.h"

namespace pk {

namespace {

struct SpngContext {
  spng_ctx* ctx;
  explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
  ~SpngContext() { spng_ctx_free(ctx); }
};

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A file read for libspng, its first bytes read ahead to tell a PNG file from anything else.
struct Stream {
  std::FILE* in;
  unsigned char head[8];
  std::size_t held = 0, given = 0;
};

int ReadStream(spng_ctx*, void* user, void* to, std::size_t length) {
  auto* s = static_cast<Stream*>(user);
  auto* out = static_cast<unsigned char*>(to);
  const std::size_t first = std::min(length, s->held - s->given);
  std::copy_n(s->head + s->given, first, out);
  s->given += first;
  if (first == length) return 0;
  if (std::fread(out + first, 1, length - first, s->in) == length - first) return 0;
  return std::ferror(s->in) ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

// Why a file that begins with these bytes is not a PNG file, or nothing when it may be one.
const char* NotPng(const unsigned char* head, std::size_t size) {
  if (size == 0) return "an empty file";
  if (!std::equal(head, head + std::min(size, sizeof kSignature), kSignature)) {
    return "not a PNG file";
  }
  return nullptr;
}

// What went wrong, in a few words.
std::string Complaint(int r) {
  switch (r) {
    case SPNG_ESIGNATURE:
      return "not a PNG file";
    case SPNG_IO_EOF:
    case SPNG_EOF:
      return "cut short";
    case SPNG_IO_ERROR:
      return "cannot be read";
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
      return "larger than " + std::to_string(kMaxOutsideSide) + " x " +
             std::to_string(kMaxOutsideSide) + " pixels";
    case SPNG_ECHUNK_LIMITS:
      return "a part of it too large";
    case SPNG_EMEM:
      return "not enough memory";
    default:
      return std::string("broken (") + spng_strerror(r) + ")";
  }
}

// Decodes the PNG that ctx reads, within the limits for pictures from outside the program.
bool DecodeOutside(spng_ctx* ctx, TBitmap& b, std::string& error) {
  // The limits are set before anything is read: an image larger than them is refused from its
  // header, and no chunk beside the pixels may hold more than a few megabytes.
  int r = spng_set_image_limits(ctx, kMaxOutsideSide, kMaxOutsideSide);
  if (!r) r = spng_set_chunk_limits(ctx, std::size_t(4) << 20, std::size_t(16) << 20);
  spng_ihdr ihdr{};
  if (!r) r = spng_get_ihdr(ctx, &ihdr);
  std::size_t rgba = 0, own = 0;
  if (!r) r = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &rgba);
  if (!r) r = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &own);
  if (r) {
    error = Complaint(r);
    return false;
  }
  if (rgba > kMaxOutsideBytes || own > kMaxOutsideBytes) {
    error = "its pixels would take more than " + std::to_string(kMaxOutsideBytes >> 20) + " MB";
    return false;
  }
  try {
    b.SetSize(0, 0);
    b.SetSize(int(ihdr.width), int(ihdr.height), 0);
  } catch (const std::bad_alloc&) {
    b.SetSize(0, 0);
    error = Complaint(SPNG_EMEM);
    return false;
  }
  // RGBA bytes read as little-endian 32-bit words are 0xAABBGGRR: a TColor with alpha on top.
  r = spng_decode_image(ctx, b.Pixels(), rgba, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (r) {
    b.SetSize(0, 0);
    error = Complaint(r);
    return false;
  }
  return true;
}

}  // namespace

bool DecodeOutsidePng(const unsigned char* data, std::size_t size, TBitmap& b, std::string& error) {
  if (const char* why = NotPng(data, size)) {
    error = why;
    return false;
  }
  SpngContext png(0);
  if (!png.ctx || spng_set_png_buffer(png.ctx, data, size) != 0) {
    error = Complaint(SPNG_EMEM);
    return false;
  }
  return DecodeOutside(png.ctx, b, error);
}

bool DecodeOutsidePng(std::FILE* in, TBitmap& b, std::string& error) {
  Stream stream{in, {}};
  stream.held = std::fread(stream.head, 1, sizeof stream.head, in);
  if (std::ferror(in)) {
    error = Complaint(SPNG_IO_ERROR);
    return false;
  }
  if (const char* why = NotPng(stream.head, stream.held)) {
    error = why;
    return false;
  }
  SpngContext png(0);
  if (!png.ctx || spng_set_png_stream(png.ctx, ReadStream, &stream) != 0) {
    error = Complaint(SPNG_EMEM);
    return false;
  }
  return DecodeOutside(png.ctx, b, error);
}

bool ReadPngFile(const std::string& file, TBitmap& b, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(PathOf(file), ec)) {
    error = "a folder, not a file";
    return false;
  }
  errno = 0;
  std::FILE* in = OpenForReading(file);
  if (!in) {
    error = errno ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  const bool ok = DecodeOutsidePng(in, b, error);
  std::fclose(in);
  return ok;
}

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

std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int w, int h, std::string& error,
                                     bool quick) {
  SpngContext png(SPNG_CTX_ENCODER);
  spng_ihdr ihdr = {};
  ihdr.width = std::uint32_t(w);
  ihdr.height = std::uint32_t(h);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int r = png.ctx ? 0 : SPNG_EMEM;
  if (!r) r = spng_set_option(png.ctx, SPNG_ENCODE_TO_BUFFER, 1);
  if (!r) r = spng_set_ihdr(png.ctx, &ihdr);
  if (!r && quick) r = spng_set_option(png.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  if (!r && quick) r = spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, 3);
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
