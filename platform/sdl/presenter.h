// How a window's frame reaches the screen: one presenter for each way there (the SDL window
// surface, the browser's canvas, an SDL renderer as the last resort), behind one interface, and
// the copy of the frame into a window's pixels that they share.
//
// The contract between the window (platform/sdl/application.cpp) and a presenter:
//  1. The window makes its SDL window hidden, with the flags WindowFlags gives, then asks the
//  presenters in the order
//     PresenterOrder gives for the video driver, each through its Make function, which returns
//     null (with the reason) when that way to the screen is not there. The first that works is
//     the window's until it closes; none working ends the program with one line and status 1.
//     Making a presenter may make SDL's window again, so the icon is set and the window shown
//     only afterwards.
//  2. Before each present the window asks OutputSize(). When that is not the size its view was
//     made for, it fits a new view to it, calls Resize with the view's area size, and shows
//     everything at the next present.
//  3. Present(picture, parts, all) shows the window parts `parts` (window coordinates, each
//     inside the view's area) of the frame, composed since the last present; with `all` it shows
//     the whole window, the frame where the view puts it and the rest in the background colour
//     with the picture's band controls on it (the window was shown, exposed or resized, or a
//     band control's look changed), and `parts` is ignored. It returns false when
//     the way to the screen failed (SDL's error says why); the window goes on, and shows
//     everything again after the next change of size or exposure.
//  4. A presenter that paces its presents to the screen's frames may keep parts to show later:
//     it then answers Waiting() with true and wakes the window's loop with an SDL event of its
//     own when it can show them; the window calls Present (with the parts composed since, maybe
//     none) whenever it wakes while the presenter is waiting.
//     Such a presenter may also answer Hold() with true while a present now would not reach
//     the screen before its next frame: the window then leaves what changed uncomposed in the
//     form, and the presenter wakes the loop (as above) when it can show, where the window
//     composes and presents all of it at once.
//  5. The window calls Present only from the thread that runs its loop, and destroys the
//     presenter before its SDL window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/raster/raster.h"
#include "platform/view.h"

struct SDL_Window;

namespace sdl {

// A control shown in the band around the frame: its look, enlarged by a whole factor to fill
// `at` (window pixels).
struct BandControl {
  const TBitmap* look;
  TRect at;
};

// What a present shows: the form's frame, where and how large the view puts it in the window
// (with `scaler` made for the view's size), the colour of the window around it and the controls
// shown on that (none where the presenter does not ShowsBand).
struct Picture {
  const TBitmap& frame;
  const TView& view;
  const raster::Scaler& scaler;
  TColor background;
  const std::vector<BandControl>* band = nullptr;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The size of the window's pixels it shows into; 0 × 0 where it cannot tell.
  virtual void OutputSize(int& width, int& height) = 0;
  // The view's area is now width × height window pixels.
  virtual void Resize(int width, int height) = 0;
  // Shows the parts of the window, or all of it (see the contract above).
  virtual bool Present(const Picture& picture, const std::vector<TRect>& parts, bool all) = 0;
  // Whether it holds parts it has not shown yet (see the contract above).
  virtual bool Waiting() const { return false; }
  // Whether the window holds what changed for now, uncomposed (see the contract above).
  virtual bool Hold() { return false; }
  // For a loop that waits on the window system itself instead of in SDL_WaitEvent (Wayland):
  // waits at most `timeout` ms (without end when negative) until the window system has
  // something for the window, which SDL_PumpEvents then reads. 1 when something came (or had
  // come and waits to be handled), 0 when the time ran out or a signal came, -1 when the
  // connection is broken.
  virtual int WaitForDisplay(int) { return -1; }
  // Whether the loop waits in WaitForDisplay (see above).
  virtual bool WaitsOnDisplay() const { return false; }
  // Its name, for messages and measurements: "surface", "renderer (opengl)", ...
  virtual std::string Name() const = 0;
  // Whether it draws the picture's band controls when it shows everything.
  virtual bool ShowsBand() const { return false; }
};

// The ways to the screen, in the order they are tried.
enum class Way { Surface, Wayland, XShm, Renderer, Web };
// Which ways to try for the video driver `driver` (SDL's name for it, or "emscripten" in the
// browser), best first. `asked` (PAINT_KETTLE_PRESENTER in the environment, for measuring and
// comparing the ways) names one of them to use alone: "surface", "wayland", "xshm" or
// "renderer"; a name that is not one of the driver's ways is ignored.
std::vector<Way> PresenterOrder(std::string_view driver, std::string_view asked = {});

// The flags SDL_CreateWindow needs for the presenters of the video driver `driver`.
std::uint32_t WindowFlags(std::string_view driver);

// Makes the presenter of that way on `window`, whose view's area is width × height; null, with
// the reason in `why`, where it cannot be had.
std::unique_ptr<Presenter> MakePresenter(Way way, SDL_Window* window, int width, int height,
                                         std::string& why);

// SDL's number for the window pixel format most X and Windows screens have (XRGB8888).
std::uint32_t FormatXRGB8888();
// Copies the part r of the frame into pixels of a window's format (SDL's number for it), whose
// top-left pixel is at `pixels`, rows `pitch` bytes apart. False where SDL cannot convert.
bool CopyFrame(const TBitmap& frame, const TRect& r, std::uint32_t format, void* pixels, int pitch);
// Shows the part r (window coordinates) of a window showing `frame` as `view` says, with
// `scaler` made for the view's size, in pixels of a window's format as for CopyFrame.
bool CopyView(const TBitmap& frame, const TView& view, const raster::Scaler& scaler, const TRect& r,
              std::uint32_t format, void* pixels, int pitch);
// Writes the part `part` (window coordinates, inside the control's place) of a band control into
// dst, whose top-left pixel shows window pixel (part.Left, part.Top), in the given order.
void ScaleBandControl(const BandControl& control, const TRect& part, const raster::Surface& dst,
                      raster::Order order);
// Shows the band controls' parts inside r (window coordinates) in pixels of a window's format,
// as for CopyFrame, over what is there. False where SDL cannot convert.
bool CopyBand(const Picture& picture, const TRect& r, std::uint32_t format, void* pixels,
              int pitch);

}  // namespace sdl
