// What the window and control classes share: the shift state, keys and event handlers.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/raster/geometry.h"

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

// The bit of the shift state that a held button sets.
constexpr TShiftState ButtonFlag(TMouseButton b) {
  switch (b) {
    case TMouseButton::mbLeft:
      return ssLeft;
    case TMouseButton::mbRight:
      return ssRight;
    case TMouseButton::mbMiddle:
      return ssMiddle;
  }
  return 0;
}

using WORD = std::uint16_t;
inline constexpr WORD VK_RETURN = 13;
inline constexpr WORD VK_ESCAPE = 27;
inline constexpr WORD VK_SPACE = 32;
inline constexpr WORD VK_LEFT = 37;
inline constexpr WORD VK_UP = 38;
inline constexpr WORD VK_RIGHT = 39;
inline constexpr WORD VK_DOWN = 40;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// One touch of several at once: it comes down, moves, and lifts, or is cancelled (it will draw
// nothing more). Id tells the touches apart while they last.
enum class TTouchPhase { Down, Move, Up, Cancel };
using TTouchEvent =
    std::function<void(TObject* Sender, std::int64_t Id, TTouchPhase Phase, int X, int Y)>;
