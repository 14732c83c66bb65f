// PNG files made byte by byte for the tests: any header, the pixels stored without compression,
// and room to break them (a wrong checksum, a file cut short).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngmaker {

using Bytes = std::vector<unsigned char>;

inline std::uint32_t Crc(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void Chunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, std::uint32_t(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32(out, Crc(typed.data(), typed.size()));
}

// The zlib stream of `raw` in stored blocks; a wrong Adler-32 checksum when `badAdler`.
inline Bytes Stored(const Bytes& raw, bool badAdler = false) {
  Bytes z = {0x78, 0x01};
  std::size_t done = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - done);
    z.push_back(done + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(done), raw.begin() + std::ptrdiff_t(done + n));
    done += n;
  } while (done < raw.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16 | a) ^ (badAdler ? 1u : 0u));
  return z;
}

struct Header {
  std::uint32_t width = 1, height = 1;
  int depth = 8;
  int colour = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
};

// A PNG of that header whose rows (each without its filter byte) are `rows`, laid out one after
// the other; `extra` chunks (already made) go before the pixels.
inline Bytes Png(const Header& h, const Bytes& rows, const Bytes& extra = {},
                 bool badAdler = false) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, h.width);
  Put32(ihdr, h.height);
  ihdr.insert(ihdr.end(),
              {static_cast<unsigned char>(h.depth), static_cast<unsigned char>(h.colour), 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  out.insert(out.end(), extra.begin(), extra.end());
  const std::size_t row = h.height ? rows.size() / h.height : 0;
  Bytes raw;
  raw.reserve(rows.size() + h.height);
  for (std::uint32_t y = 0; y < h.height && row; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + std::ptrdiff_t(y * row),
               rows.begin() + std::ptrdiff_t((y + 1) * row));
  }
  Chunk(out, "IDAT", Stored(raw, badAdler));
  Chunk(out, "IEND", {});
  return out;
}

// An 8-bit RGBA PNG of w x h pixels given as 0xAABBGGRR words.
inline Bytes Rgba(int w, int h, const std::vector<std::uint32_t>& pixels) {
  Bytes rows;
  rows.reserve(pixels.size() * 4);
  for (std::uint32_t p : pixels) {
    for (int shift = 0; shift < 32; shift += 8)
      rows.push_back(static_cast<unsigned char>(p >> shift));
  }
  return Png({std::uint32_t(w), std::uint32_t(h), 8, 6}, rows);
}

}  // namespace pngmaker
