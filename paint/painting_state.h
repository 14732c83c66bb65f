// What all painting shares: the last pointer positions, the tool and the pencil's width.
// The current colour is the swatch's own colour.
#pragma once

#include <string>

struct TPaintingState {
  int LastX = 0;  // last pointer position reported to the drawing area, in its coordinates
  int LastY = 0;
  // Whether LastX, LastY hold a position at all: false until the first one is recorded. A flag
  // of its own rather than (0, 0) standing for "none", so a position of (0, 0) is an ordinary
  // point and a stroke through the area's top-left pixel keeps no gap there.
  bool HasLast = false;
  int PalX = 0;  // last pointer position that fell inside the palette
  int PalY = 0;
  std::string CurrentTool;  // "pen", "eraser" or "kettle"
  int LineWidth = 0;        // the pencil's width: 2, 5 or 10
};
