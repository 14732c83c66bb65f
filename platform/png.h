// PNG files, both ways, with libspng: the program's built-in pictures are decoded and the
// children's pictures encoded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace pk {

// Decodes a PNG held in memory into b, alpha kept in the top byte; false if it is not one.
bool DecodePng(const unsigned char* data, std::size_t size, TBitmap& b);

// Pictures from outside the program (a teacher's pages, kept pictures read back) are checked
// before they are decoded: wider or taller than this, or with pixels that would take more than
// kMaxOutsideBytes, at the file's own depth or as 8-bit RGBA, they are refused.
inline constexpr int kMaxOutsideSide = 8192;
inline constexpr std::size_t kMaxOutsideBytes = std::size_t(256) << 20;

// Decodes a PNG from outside the program into b, transparency applied and alpha kept in the top
// byte, with every checksum checked. False, with `error` saying why in a few words ("not a PNG
// file", "cut short", "larger than 8192 x 8192", ...), when it cannot.
bool DecodeOutsidePng(const unsigned char* data, std::size_t size, TBitmap& b, std::string& error);
bool DecodeOutsidePng(std::FILE* in, TBitmap& b, std::string& error);
// The same from a file (a UTF-8 path), read as it is decoded.
bool ReadPngFile(const std::string& file, TBitmap& b, std::string& error);

// Encodes w × h pixels laid out 0x00BBGGRR, rows w pixels apart, as an 8-bit RGB PNG. Empty,
// with `error` set, when it cannot. `quick` is for a picture encoded again after each change (the
// drawing the browser keeps): rows unfiltered and less compression, several times quicker for a
// somewhat larger file (docs/measurements.md).
std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int w, int h, std::string& error,
                                     bool quick = false);

}  // namespace pk
