// Basic types shared by the window, control and canvas classes.
#pragma once

#include <cstdint>
#include <functional>

// A colour laid out 0x00BBGGRR: red in the low byte. Pixels are stored in this layout.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBtnShadow = 0x808080;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;
// What Pixels returns for a point that is not on the surface.
inline constexpr TColor clInvalid = 0xFFFFFFFF;

constexpr TColor RGB(int r, int g, int b) {
  return TColor(r & 0xFF) | TColor(g & 0xFF) << 8 | TColor(b & 0xFF) << 16;
}
constexpr int GetRValue(TColor c) {
  return int(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
  return int(c >> 8 & 0xFF);
}
constexpr int GetBValue(TColor c) {
  return int(c >> 16 & 0xFF);
}

// A rectangle whose right and bottom edges are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(int x, int y) const {
    return x >= Left && x < Right && y >= Top && y < Bottom;
  }
  constexpr TRect Offset(int dx, int dy) const {
    return {Left + dx, Top + dy, Right + dx, Bottom + dy};
  }
  constexpr bool operator==(const TRect&) const = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) {
  return {left, top, right, bottom};
}
constexpr TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
// The common part of two rectangles; empty ones come out as {0,0,0,0}.
TRect Intersect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
TRect Union(const TRect& a, const TRect& b);

// The keys and buttons held with a pointer or key event, one bit each.
using TShiftState = std::uint32_t;
inline constexpr TShiftState ssShift = 1 << 0;
inline constexpr TShiftState ssAlt = 1 << 1;
inline constexpr TShiftState ssCtrl = 1 << 2;
inline constexpr TShiftState ssLeft = 1 << 3;
inline constexpr TShiftState ssRight = 1 << 4;
inline constexpr TShiftState ssMiddle = 1 << 5;
inline constexpr TShiftState ssDouble = 1 << 6;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using WORD = std::uint16_t;
inline constexpr WORD VK_ESCAPE = 27;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
