#pragma once
#include <cstdint>
namespace pk {
inline constexpr int kPaletteWidth = 70;
inline constexpr int kPaletteHeight = 200;
// Fills pixels[y * 70 + x] with the palette; colours are 0x00BBGGRR (red in the low byte).
void MakePalette(std::uint32_t* pixels);
// The same rule before it is bent through the telling colours, to compare the palette with.
void MakePlainPalette(std::uint32_t* pixels);
}  // namespace pk
