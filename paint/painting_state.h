// What all painting shares: the last pointer positions, the tool and the pencil's width.
// The current colour is the swatch's own colour.
#pragma once

#include <string>

struct TPaintingState {
  int LastX = 0;  // last pointer position reported to the drawing area, in its coordinates
  int LastY = 0;
  bool HasLast = false;  // false until a first position is recorded
  int PalX = 0;          // last pointer position that fell inside the palette
  int PalY = 0;
  std::string CurrentTool;  // "pen", "eraser" or "kettle"
  int LineWidth = 0;        // the pencil's width: 2, 5 or 10
};
