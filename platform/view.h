// How the window's frame shows on a screen: enlarged by a whole factor, or reduced on a screen
// smaller than the frame; in a window placed on the desktop or centred in full screen; and which
// frame pixel each window pixel shows, so pointer positions come back exactly. No display is
// needed: a back end measures the screen and hands the numbers in.
#pragma once

#include <vector>

#include "platform/raster/geometry.h"

inline constexpr int kMaxScale = 8;

// What the command line asks of the view.
struct TViewRequest {
  // Each frame pixel a Scale × Scale block of screen pixels, 1 to kMaxScale; 0: the largest
  // factor that fits the screen.
  int Scale = 0;
  // The window covers the whole screen, the frame centred on the window's colour.
  bool FullScreen = false;
};

// A display, in device pixels, as its window system reports it.
struct TDisplay {
  TRect Bounds;  // the whole screen
  TRect Usable;  // where windows may go, without panels and docks; empty when unknown
};

// A display measured in logical units at `dpi` dots per inch (96: one device pixel a unit), as a
// browser gives its window in CSS pixels (dpi = 96 × devicePixelRatio) or Windows a desktop to
// a program that is not aware of DPI: the same display in device pixels, which PlaceWindow
// takes. The frame's blocks are then device pixels, never stretched again by the system, and
// pointer positions must be handed to TView::ToFrame in device pixels too. A dpi of 0 or less
// counts as 96.
TDisplay InDevicePixels(const TDisplay& logical, int dpi);

// The frame shown in a window.
struct TView {
  int FrameWidth = 0, FrameHeight = 0;
  // Where the frame shows, in window pixels: Scale times the frame's size, or less when reduced.
  TRect Area;
  // The whole factor, or 0 when the frame is reduced to fit a screen smaller than itself.
  int Scale = 1;

  // The frame pixel shown at window pixel (x, y): the one under the window pixel's centre.
  // Outside the frame's area the answer lies outside the frame, continued at the same factor,
  // so a drag that leaves the frame goes on in the same direction. Any int is taken.
  TPoint ToFrame(int x, int y) const;
  // The window pixels whose look depends on frame rectangle r: those to show again after it
  // changed. Clipped to the frame's area.
  TRect ToWindow(const TRect& r) const;
};

// The frame of fw × fh in a window of ww × wh, centred: at `scale` where that fits, else at the
// largest whole factor that fits (scale 0 asks for that), else reduced to fit.
TView FitView(int fw, int fh, int ww, int wh, int scale);

// The largest whole factor, up to kMaxScale, at which fw × fh leaves at least a tenth of the
// width and of the height of `space` free; 1 when none does.
int ScaleWithRoom(int fw, int fh, const TRect& space);

// Where the window goes and how the frame shows in it.
struct TPlacement {
  TRect Window;  // screen coordinates
  TView View;
  // The scale asked for is larger than the screen: in a window it is kept (the window reaches
  // past the screen's edge), in full screen the largest that fits is used instead.
  bool ScaleTooLarge = false;
};

// The window for a frame of fw × fh on `display`. Without a scale asked for: the largest whole
// factor that fits the usable desktop with room to spare, at least 1; on a screen smaller than
// the frame, the frame reduced to fit the usable desktop. The window is centred on the usable
// desktop and moved to lie on the screen as far as it can, its top-left corner never above or
// left of the screen's.
TPlacement PlaceWindow(int fw, int fh, const TDisplay& display, const TViewRequest& request);

// Controls shown in the band around the frame (the window beyond the view's area), beside the
// frame's lower corners: at least kMinBandControl window pixels each way, kBandGap window pixels
// from the frame.
inline constexpr int kMinBandControl = 48;
inline constexpr int kBandGap = 8;

// Where two controls of w × h frame pixels go in the band of a window of ww × wh around `view`,
// shown at the view's factor: the first left of the frame's lower-left corner and the second
// right of its lower-right corner, their bottoms on the frame's; where the sides have no room,
// below those corners, their outer edges on the frame's. Empty where the band has no room for
// them (a reduced frame has none).
std::vector<TRect> PlaceBandControls(const TView& view, int ww, int wh, int w, int h);
// Which of `controls` (window rectangles) holds window pixel (x, y); -1 when none does.
int BandControlAt(const std::vector<TRect>& controls, int x, int y);
