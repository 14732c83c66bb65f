#include "platform/sdl/input.h"

#include <cmath>
#include <string_view>

#include "platform/sdl/application.h"

namespace sdl {

namespace {

// The Shift, Alt and Ctrl keys held: as SDL knows them now, or as a key event carried them (SDL
// reads a whole batch of X events before the first is handled, so by then a quick chord's
// releases may already be counted).
TShiftState ModifierState(SDL_Keymod m = SDL_GetModState()) {
  TShiftState s = 0;
  if (m & KMOD_SHIFT) s |= ssShift;
  if (m & KMOD_ALT) s |= ssAlt;
  if (m & KMOD_CTRL) s |= ssCtrl;
  return s;
}

// Whether SDL asks the system itself for the pointer on the desktop (SDL_GetGlobalMouseState);
// elsewhere it answers with what it has already had.
bool SystemKnowsPointer() {
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  return driver == "x11" || driver == "windows" || driver == "cocoa";
}

TShiftState ButtonState(Uint32 buttons) {
  TShiftState s = 0;
  if (buttons & SDL_BUTTON_LMASK) s |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) s |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) s |= ssMiddle;
  return s;
}

bool ToButton(Uint8 b, TMouseButton& out) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      out = TMouseButton::mbLeft;
      return true;
    case SDL_BUTTON_RIGHT:
      out = TMouseButton::mbRight;
      return true;
    case SDL_BUTTON_MIDDLE:
      out = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

// The virtual key code of a key: letters and digits as their upper-case characters.
WORD VirtualKey(SDL_Keycode k) {
  if (k == SDLK_ESCAPE) return VK_ESCAPE;
  if (k >= SDLK_a && k <= SDLK_z) return WORD('A' + (k - SDLK_a));
  if ((k >= SDLK_0 && k <= SDLK_9) || k == SDLK_SPACE || k == SDLK_RETURN) return WORD(k);
  switch (k) {
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    default:
      return 0;
  }
}

}  // namespace

// The type of the event that wakes the loop for the input taken by the event filter.
Uint32 Input::WakeEventType() {
  const Uint32 type = SDL_RegisterEvents(1);
  return type == Uint32(-1) ? Uint32(SDL_USEREVENT) : type;
}

Input::~Input() {
  if (filtering_) SDL_SetEventFilter(nullptr, nullptr);
}

void Input::Start() {
  SDL_SetEventFilter(&Input::Filter, this);
  filtering_ = true;
  onX_ = TakeX11Input(window_);
}

// Input is taken as SDL reads it from the window system, through this event filter, into a queue
// of our own, and handled in the order it came whenever the loop wakes. SDL's queue, which drops
// whatever does not fit in 65 535 events, so never holds input: no move of a flood is lost, and
// a quit is never dropped. One event in it wakes the loop for all the input taken since. The
// filter itself does little, so that SDL empties the window system's queue quickly, and lets
// into SDL's queue only what the loop needs, so that nothing piles up there in a storm.
int SDLCALL Input::Filter(void* input, SDL_Event* e) {
  return static_cast<Input*>(input)->Filtered(*e);
}

int Input::Filtered(SDL_Event& e) {
  if (SDL_ThreadID() != thread_) return Pass();  // the loop handles it, on its own thread
  switch (e.type) {
    case SDL_SYSWMEVENT:
      // On X, each pointer or key event comes first as this, with the keys held; a change of
      // the screen wakes the loop.
      if (!onX_) return 0;
      if (X11EventInput(*e.syswm.msg, xShift_, xRepeat_)) return 0;
      if (!X11ScreenChanged(*e.syswm.msg)) return 0;
      screenChanged_ = true;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      if (!form_->MultiTouch) return 0;  // SDL makes the first touch the mouse
      [[fallthrough]];
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_KEYDOWN:
      if (form_->Closed()) return 0;
      if (Event in; Capture(e, in)) {
        // A bounded backlog: past this the input is handled here and now.
        if (pending_.size() >= kMaxPending) Drain(true);
        pending_.push_back(in);
      }
      break;
    case SDL_QUIT:
      Drain(true);
      form_->Close();
      break;
    case SDL_KEYUP:
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT:
    case SDL_MOUSEWHEEL:
      return 0;  // never used: they would only fill the queue
    case SDL_WINDOWEVENT:
      // The loop needs only a close, an exposure and a change of size; the others (the pointer
      // entering and leaving, moves, focus) can come in storms and would only fill the queue.
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointerKnown_ = false;
      if (e.window.event != SDL_WINDOWEVENT_CLOSE && e.window.event != SDL_WINDOWEVENT_EXPOSED &&
          e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) {
        return 0;
      }
      [[fallthrough]];
    default:
      // The input before it is handled first, and the input after it only once the loop has
      // handled it (a change of the window's size changes where the pointer falls).
      Drain();
      return Pass();
  }
  if (wakePending_) return 0;
  wakePending_ = true;
  e.type = wake_;
  return 1;
}

void Input::Drain(bool now) {
  if (pending_.empty()) return;
  if (!now && passed_ > 0) return;
  for (std::size_t i = 0; i < pending_.size() && !form_->Closed(); ++i) Apply(pending_[i]);
  pending_.clear();
}

bool Input::Handle(const SDL_Event& e) {
  if (e.type == wake_) {
    wakePending_ = false;
    return true;
  }
  if (passed_ > 0) --passed_;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_KEYDOWN:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      if (Event in; Capture(e, in)) Apply(in);
      return true;
    default:
      return false;
  }
}

bool Input::Capture(const SDL_Event& e, Event& in) {
  in = {e.type, {}, 0, TMouseButton::mbLeft, 0, false, 0};
  // With several touches each comes as itself, not also as the mouse.
  const bool touchAsMouse = (e.type == SDL_MOUSEMOTION && e.motion.which == SDL_TOUCH_MOUSEID) ||
                            ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
                             e.button.which == SDL_TOUCH_MOUSEID);
  if (touchAsMouse && form_->MultiTouch) return false;
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      in.at = {int(std::lround(e.tfinger.x * w)), int(std::lround(e.tfinger.y * h))};
      in.finger = e.tfinger.fingerId;
      return true;
    }
    case SDL_MOUSEMOTION:
      pointerKnown_ = true;
      in.at = {e.motion.x, e.motion.y};
      in.shift = Modifiers() | ButtonState(e.motion.state);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!ToButton(e.button.button, in.button)) return false;
      in.at = ButtonAt(e.button);  // in the window
      in.shift = Modifiers() | ButtonState(SDL_GetMouseState(nullptr, nullptr));
      // SDL counts a press within the double-click time and radius of the one before; the form
      // decides whether it is the second press of a double click.
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks >= 2) in.shift |= ssDouble;
      return true;
    case SDL_KEYDOWN:
      in.key = VirtualKey(e.key.keysym.sym);
      in.shift = onX_ ? xShift_ : ModifierState(SDL_Keymod(e.key.keysym.mod));
      in.repeat = onX_ ? xRepeat_ : e.key.repeat != 0;
      return true;
    default:
      return false;
  }
}

bool Input::OnBand(const Event& e) {
  const bool finger =
      e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_FINGERMOTION;
  const std::int64_t by = finger ? e.finger : std::int64_t(e.button);
  if (bandPressed_ >= 0) {
    if (e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION) return true;
    if (e.type != bandRelease_ || by != bandBy_) return e.type != SDL_KEYDOWN;
    const int pressed = std::exchange(bandPressed_, -1);
    if (BandControlAt(band_, e.at.X, e.at.Y) == pressed) form_->ClickBand(std::size_t(pressed));
    return true;
  }
  const bool left = e.button == TMouseButton::mbLeft || form_->AnyButtonIsLeft;
  if ((e.type != SDL_MOUSEBUTTONDOWN || !left) && e.type != SDL_FINGERDOWN) return false;
  if (form_->Pressing() || (finger && !form_->MultiTouch)) return false;
  bandPressed_ = BandControlAt(band_, e.at.X, e.at.Y);
  bandRelease_ = finger ? SDL_FINGERUP : SDL_MOUSEBUTTONUP;
  bandBy_ = by;
  return bandPressed_ >= 0;
}

void Input::Apply(const Event& window) {
  if (!band_.empty() && OnBand(window)) return;
  Event in = window;
  in.at = view_.ToFrame(window.at.X, window.at.Y);
  switch (in.type) {
    case SDL_MOUSEMOTION:
      form_->MouseMove(in.shift, in.at.X, in.at.Y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      form_->MouseDown(in.button, in.shift, in.at.X, in.at.Y);
      break;
    case SDL_MOUSEBUTTONUP:
      form_->MouseUp(in.button, in.shift, in.at.X, in.at.Y);
      break;
    case SDL_KEYDOWN:
      form_->KeyDown(in.key, in.shift, in.repeat);
      break;
    case SDL_FINGERDOWN:
      form_->TouchDown(in.finger, in.at.X, in.at.Y);
      break;
    case SDL_FINGERMOTION:
      form_->TouchMove(in.finger, in.at.X, in.at.Y);
      break;
    case SDL_FINGERUP:
      form_->TouchUp(in.finger, in.at.X, in.at.Y);
      break;
    default:
      break;
  }
}

TShiftState Input::Modifiers() const {
  return onX_ ? xShift_ : ModifierState();
}

// Where a press or release happens, in the window. SDL gives a button event the last pointer
// position it has had, which is wrong before the first move where the system reports none when
// the window appears under a resting pointer or a tap comes without a move. Until a move comes,
// the position is the one the system gives for the pointer at the press, where SDL asks it.
TPoint Input::ButtonAt(const SDL_MouseButtonEvent& e) const {
  if (pointerKnown_ || !SystemKnowsPointer()) return {e.x, e.y};
  int x = 0, y = 0, left = 0, top = 0;
  SDL_GetGlobalMouseState(&x, &y);
  SDL_GetWindowPosition(window_, &left, &top);
  return {x - left, y - top};
}

}  // namespace sdl
