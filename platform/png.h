// PNG files, both ways, with libspng: the program's built-in pictures are decoded and the
// children's pictures encoded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace pk {

// Decodes a PNG held in memory into b, alpha kept in the top byte; false if it is not one.
bool DecodePng(const unsigned char* data, std::size_t size, TBitmap& b);

// Encodes w × h pixels laid out 0x00BBGGRR, rows w pixels apart, as an 8-bit RGB PNG. Empty,
// with `error` set, when it cannot.
std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int w, int h, std::string& error);

}  // namespace pk
