// The window's input: pointer and key events as SDL reads them from the window system, taken by
// SDL's event filter into a queue of our own and turned, in the order they came, into the form's
// MouseDown, MouseMove, MouseUp, KeyDown and (with several touches)
// TouchDown, TouchMove and TouchUp calls in frame coordinates.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/view.h"

namespace sdl {

class Input {
 public:
  // The input of `window` goes to `form`, through `view` (the window's, kept up to date by it)
  // to frame coordinates; a press on one of the form's band controls, shown at `band` (window
  // coordinates, kept up to date by the window), goes to that control.
  Input(TForm* form, SDL_Window* window, const TView& view, const std::vector<TRect>& band)
      : form_(form), window_(window), view_(view), band_(band) {}
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // From here on input comes through the filter (which also empties SDL's queue of what came
  // before).
  void Start();
  // Handles an event taken from SDL's queue: a pointer or key event that came before the filter
  // or past it, or the event that wakes the loop for the input taken. False for every other
  // event, which the window handles.
  bool Handle(const SDL_Event& e);
  // SDL's queue has been found empty: nothing the filter let through waits in it.
  void QueueEmpty() { passed_ = 0; }
  // Whether the screen may have changed (its size, what its outputs show) since this was last
  // asked; the loop was woken for it.
  bool ScreenChanged() { return std::exchange(screenChanged_, false); }
  // Handles the input taken so far, unless events the filter let through before it still wait
  // in SDL's queue (or `now`).
  void Drain(bool now = false);

 private:
  // A pointer or key event with the keys and buttons held when it came and, for the pointer,
  // its place in the window.
  struct Event {
    Uint32 type;
    TPoint at;
    TShiftState shift;
    TMouseButton button;
    WORD key;
    bool repeat;          // a key held down, repeating
    std::int64_t finger;  // which touch, with several at once (TForm::MultiTouch)
  };

  static int SDLCALL Filter(void* input, SDL_Event* e);
  int Filtered(SDL_Event& e);
  bool Capture(const SDL_Event& e, Event& in);
  // An event the filter lets through into SDL's queue, for the loop.
  int Pass() {
    ++passed_;
    return 1;
  }
  // The Shift, Ctrl and Alt held at the event being taken.
  TShiftState Modifiers() const;
  void Apply(const Event& in);
  // Whether the event belongs to a press on a band control: a press of the left button (or of a
  // touch) there, the moves while it is held and its release, which clicks the control when it
  // comes on the same one. Nothing of such a press reaches the frame.
  bool OnBand(const Event& in);
  TPoint ButtonAt(const SDL_MouseButtonEvent& e) const;

  TForm* form_;
  SDL_Window* window_;
  const TView& view_;
  const std::vector<TRect>& band_;
  int bandPressed_ = -1;     // the band control pressed
  Uint32 bandRelease_ = 0;   // the event type that ends its press
  std::int64_t bandBy_ = 0;  // the button or touch that pressed it
  // Whether SDL has had the pointer's position since it last came into the window.
  bool pointerKnown_ = false;
  bool filtering_ = false;
  const SDL_threadID thread_ = SDL_ThreadID();
  const Uint32 wake_ = WakeEventType();
  bool wakePending_ = false;
  // The events let through by the filter that the loop has not had yet, counted so that the
  // input after them waits without a look through SDL's queue; 0 again whenever the loop finds
  // the queue empty, whatever SDL dropped from it.
  std::atomic<int> passed_ = 0;
  // On X, the Shift, Ctrl and Alt held and whether a key press repeats, as the X event being
  // taken says (X11EventInput), not as SDL counts presses and releases, of which it is given
  // only the presses.
  bool onX_ = false;
  TShiftState xShift_ = 0;
  bool xRepeat_ = false;
  bool screenChanged_ = false;
  // At most this many events wait (1 MB); more are handled as they come.
  static constexpr std::size_t kMaxPending = 1 << 15;
  std::vector<Event> pending_;

  static Uint32 WakeEventType();
};

}  // namespace sdl
