/*
 * Composes the window from its tree of controls and turns pointer, touch, key and timer input into
 * calls of the controls' handlers. A change anywhere ends in InvalidateWindow, which gathers
 * rectangles in dirty_; Update takes that list and paints each part from the form down through the
 * panels into frame_. A mouse press finds its control with ControlAt and keeps it in capture_, so
 * the moves and the release go there wherever the pointer is. Touches keep their own list and
 * leave capture_ alone, which lets several run side by side. The keyboard's pointer goes through
 * the same mouse methods as a real mouse.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

// ---- TControl ----

TControl::TControl(TWinControl* parent) : parent_(parent) {
  // The order of creation is also the stacking order: painting walks this list forwards and
  // ControlAt walks it backwards.
  if (parent_) parent_->children_.push_back(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const TRect b = Bounds(left, top, std::max(width, 0), std::max(height, 0));
  if (b == bounds_) return;
  const bool resized = b.Width() != bounds_.Width() || b.Height() != bounds_.Height();
  // Marked twice on purpose: here the old rectangle, so what lay beneath it is repainted, and
  // below the new one, after Resized has fitted the contents to it.
  Invalidate();
  bounds_ = b;
  if (resized) Resized();
  Invalidate();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Form()->InvalidateWindow(WindowRect());
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

TRect TControl::WindowRect() const {
  TRect r = {0, 0, Width(), Height()};
  // Stops short of the root, whose own position is not added, since window coordinates start at
  // its corner. A picture at (10, 5) in a panel at (100, 50) gives (110, 55).
  for (const TControl* c = this; c->parent_; c = c->parent_) r = r.Offset(c->Left(), c->Top());
  return r;
}

TForm* TControl::Form() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  // The cast relies on the topmost parent being a TForm, so any other control needs a parent
  // before it is invalidated or shown.
  return static_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::Invalidate() {
  Invalidate({0, 0, Width(), Height()});
}

void TControl::Invalidate(const TRect& r) {
  // A hidden control shows nothing, but hiding one must still repaint what lies beneath.
  const TRect w = WindowRect();
  Form()->InvalidateWindow(Intersect(r.Offset(w.Left, w.Top), w));
}

// ---- TWinControl ----

TControl* TWinControl::ControlAt(int x, int y) {
  // Windowed children lie above picture controls; later ones above earlier ones.
  for (bool windowed : {true, false}) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      TControl* c = *it;
      if (c->IsWindowed() != windowed || !c->Visible()) continue;
      const TRect b = Bounds(c->Left(), c->Top(), c->Width(), c->Height());
      if (!b.Contains(x, y)) continue;
      // A panel answers for its whole area: the search goes on inside it in its own coordinates
      // and gives the panel itself when no child is hit, so pictures under a panel get no events.
      if (windowed) return static_cast<TWinControl*>(c)->ControlAt(x - c->Left(), y - c->Top());
      return c;
    }
  }
  return this;
}

// Walks the children in the same order as PaintChildren, so the last match is the topmost one. A
// child counts only if it contains the whole of clip; two that cover it between them do not.
const TControl* TWinControl::Covering(const TRect& clip) const {
  const TControl* last = nullptr;
  for (bool windowed : {false, true}) {
    for (const TControl* c : children_) {
      if (c->IsWindowed() != windowed || !c->Visible() || !c->Opaque()) continue;
      if (Intersect(clip, c->WindowRect()) == clip) last = c;
    }
  }
  return last;
}

void TWinControl::PaintChildren(const raster::Surface& frame, const TRect& clip,
                                const TControl* from) {
  // What an opaque child covers whole is painted from that child on.
  for (bool windowed : {false, true}) {
    for (TControl* c : children_) {
      // Skips children until the covering one turns up, then clears `from` so that it and all
      // later ones are painted. When it is a panel, the entire first pass over the pictures is
      // skipped.
      if (from && c != from) continue;
      from = nullptr;
      if (c->IsWindowed() != windowed || !c->Visible()) continue;
      const TRect r = Intersect(clip, c->WindowRect());
      if (!r.IsEmpty()) c->PaintTo(frame, r);
    }
  }
}

// ---- TImage ----

TImage::TImage(TWinControl* parent) : TControl(parent) {
  picture_.OnChange = [this](const TRect& r) { Invalidate(r); };
}

bool TImage::Opaque() const {
  // A picture smaller than the control leaves a strip unpainted at the right or bottom, where what
  // lies beneath must show, so it may not count as opaque.
  return picture_.Bitmap->Width() >= Width() && picture_.Bitmap->Height() >= Height();
}

void TImage::PaintTo(const raster::Surface& frame, const TRect& clip) {
  const TRect w = WindowRect();
  raster::Copy(frame, clip, w.Left, w.Top, picture_.Bitmap->Surface());
}

// ---- TPanel ----

void TPanel::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Invalidate();
}

namespace {

// One ring of a bevel: the top row and left column in `light`, the right column and bottom row
// in `dark`, which also takes the top-right and bottom-left corners.
void BevelRing(const raster::Surface& s, const TRect& clip, TRect r, int width, TColor light,
               TColor dark) {
  // Each turn draws a ring one pixel thick and moves in by one pixel; a bevel too wide for its
  // panel ends when nothing is left of the rectangle.
  for (int i = 0; i < width && !r.IsEmpty(); ++i) {
    raster::FillRect(s, clip, {r.Left, r.Top, r.Right - 1, r.Top + 1}, light);
    raster::FillRect(s, clip, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, light);
    raster::FillRect(s, clip, {r.Right - 1, r.Top, r.Right, r.Bottom}, dark);
    raster::FillRect(s, clip, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, dark);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
}

}  // namespace

void TPanel::PaintTo(const raster::Surface& frame, const TRect& clip) {
  const TControl* covering = Covering(clip);
  if (!covering) {
    TRect r = WindowRect();
    raster::FillRect(frame, clip, r, color_);
    for (TBevelCut cut : {BevelOuter, BevelInner}) {
      if (cut == bvNone) continue;
      const bool raised = cut == bvRaised;
      BevelRing(frame, clip, r, BevelWidth, raised ? clBtnHighlight : clBtnShadow,
                raised ? clBtnShadow : clBtnHighlight);
      // The inner bevel starts where the outer one ends. A cut of bvNone takes up no room, so the
      // inner one then lies at the very edge.
      r = {r.Left + BevelWidth, r.Top + BevelWidth, r.Right - BevelWidth, r.Bottom - BevelWidth};
    }
  }
  PaintChildren(frame, clip, covering);
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(TWinControl* parent) : TControl(parent) {
  image_.OnChange = [this](const TRect& r) {
    Invalidate(r);
    if (OnChange) OnChange(r);
  };
}

void TPaintBox::Resized() {
  // Only a panel gives its colour to the new parts; with any other parent, the form included, they
  // start white.
  const auto* panel = dynamic_cast<const TPanel*>(Parent());
  image_.SetSize(Width(), Height(), panel ? panel->Color() : clWhite);
}

bool TPaintBox::Opaque() const {
  return image_.Width() >= Width() && image_.Height() >= Height();
}

void TPaintBox::PaintTo(const raster::Surface& frame, const TRect& clip) {
  const TRect w = WindowRect();
  raster::Copy(frame, clip, w.Left, w.Top, image_.Surface());
}

// ---- TForm ----

TForm::TForm() : TWinControl(nullptr) {
  frame_.OnChange = [this](const TRect& r) {
    // Without this guard, what OnPaint draws would mark the window again during Update, and each
    // update would ask for another.
    if (!painting_) InvalidateWindow(r);
  };
}

TForm::~TForm() = default;

void TForm::Resized() {
  frame_.SetSize(Width(), Height(), Color);
}

void TForm::Show() {
  if (OnShow) OnShow(this);
  Invalidate();
}

void TForm::ClickBand(std::size_t i) {
  if (closed_ || i >= BandControls.size() || !BandControls[i]) return;
  if (TImage* c = BandControls[i]; c->OnClick) c->OnClick(c);
}

void TForm::InvalidateWindow(const TRect& r0) {
  const TRect r = Intersect(r0, {0, 0, Width(), Height()});
  if (r.IsEmpty()) return;
  // Merge with a part it overlaps or touches when that costs little; keep the list short.
  for (TRect& d : dirty_) {
    const TRect u = Union(d, r);
    const long long area = (long long)u.Width() * u.Height();
    const long long parts = (long long)d.Width() * d.Height() + (long long)r.Width() * r.Height();
    // The parts need not touch: the union may take half as much again as both, plus 256 pixels.
    // Two 100x100 squares with a gap of 50 make 25000 against a limit of 30256 and merge; with a
    // gap of 110 they make 31000 and stay apart.
    if (area <= parts + parts / 2 + 256) {
      d = u;
      return;
    }
  }
  // A full list collapses into one rectangle around everything, which may compose more pixels but
  // bounds the length of the list.
  if (dirty_.size() >= 32) {
    TRect all = r;
    for (const TRect& d : dirty_) all = Union(all, d);
    dirty_.assign(1, all);
    return;
  }
  dirty_.push_back(r);
}

std::vector<TRect> TForm::Update() {
  std::vector<TRect> done;
  // The list is emptied before painting, so a part marked while painting waits for the next call
  // instead of changing the list being walked.
  done.swap(dirty_);
  for (const TRect& r : done) PaintTo(frame_.Surface(), r);
  return done;
}

void TForm::PaintTo(const raster::Surface& frame, const TRect& clip) {
  // The window's own background and what its OnPaint draws, unless a child hides all of it.
  const TControl* covering = Covering(clip);
  if (!covering) {
    painting_ = true;
    raster::FillRect(frame, clip, clip, Color);
    frame_.Canvas->SetClip(clip);
    if (OnPaint) OnPaint(this);
    frame_.Canvas->ResetClip();
    painting_ = false;
  }
  PaintChildren(frame, clip, covering);
  // Drawn last so that no control hides it.
  if (KeyboardPointer) raster::PointerMarker(frame, clip, pointer_.X, pointer_.Y);
}

namespace {

// A window position in the control's own coordinates. In 64 bits: a corrupt position far
// outside must not overflow.
TPoint ToControl(const TControl* c, int x, int y) {
  const TRect w = c->WindowRect();
  return {int(std::clamp<long long>((long long)x - w.Left, INT32_MIN, INT32_MAX)),
          int(std::clamp<long long>((long long)y - w.Top, INT32_MIN, INT32_MAX))};
}

}  // namespace

namespace {

constexpr TShiftState kButtons = ssLeft | ssRight | ssMiddle;

}  // namespace

// Returns whether the event counts as the left button's. Right down goes on, middle down then does
// not, right up does not because middle is still held, and middle up does, ending the press. A
// release whose press was not seen is dropped.
bool TForm::AsLeftButton(TMouseButton& button, TShiftState& shift, bool down) {
  const TShiftState flag = ButtonFlag(button);
  const bool wasHeld = held_ & flag;
  bool goesOn;
  if (down) {
    // A press of a button thought held means its release was missed: start afresh.
    goesOn = held_ == 0 || wasHeld;
    held_ = wasHeld ? flag : held_ | flag;
    shift |= ssLeft;
  } else {
    held_ &= ~flag;
    goesOn = wasHeld && held_ == 0;
  }
  button = TMouseButton::mbLeft;
  return goesOn;
}

void TForm::AsLeftButton(TShiftState& shift) {
  if (shift & kButtons) {
    shift |= ssLeft;
  } else {
    held_ = 0;  // no button is held, whatever releases were missed
  }
}

void TForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (AnyButtonIsLeft && !AsLeftButton(button, shift, true)) return;
  if (button != TMouseButton::mbLeft) return;
  if (KeyboardPointer) MovePointer(x, y);
  if (latched_) {
    // The stroke goes on to where the press is; its release ends the sticky press.
    MouseMove(shift & ~ssDouble, x, y);
    // MouseUp ends a sticky press only when this is set, so the release that follows must belong
    // to a press seen here.
    endsLatch_ = true;
    return;
  }
  TControl* c = ControlAt(x, y);
  const bool near =
      std::abs((long long)x - lastPressAt_.X) <= 2 && std::abs((long long)y - lastPressAt_.Y) <= 2;
  // Of four quick presses on one spot, the second and fourth count as second presses: the third
  // cannot, as lastWasDouble_ is set by then.
  const bool second = (shift & ssDouble) && c == lastPress_ && near && !lastWasDouble_;
  shift = second ? shift | ssDouble : shift & ~ssDouble;
  lastPress_ = c;
  lastPressAt_ = {x, y};
  lastWasDouble_ = second;
  capture_ = c;
  clickArmed_ = !second;
  const TPoint p = ToControl(c, x, y);
  if (c->OnMouseDown) c->OnMouseDown(c, button, shift, p.X, p.Y);
}

void TForm::MouseMove(TShiftState shift, int x, int y) {
  if (AnyButtonIsLeft) AsLeftButton(shift);
  // No button is down during a sticky press, so the handlers would otherwise take these moves for
  // plain hovering.
  if (latched_) shift |= ssLeft;
  if (KeyboardPointer) MovePointer(x, y);
  TControl* c = capture_ ? capture_ : ControlAt(x, y);
  const TPoint p = ToControl(c, x, y);
  if (c->OnMouseMove) c->OnMouseMove(c, shift, p.X, p.Y);
}

void TForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (AnyButtonIsLeft && !AsLeftButton(button, shift, false)) return;
  if (button != TMouseButton::mbLeft || !capture_) return;
  if (latched_ && !endsLatch_) return;  // a release missed its press: the sticky press goes on
  TControl* c = capture_;
  const TPoint p = ToControl(c, x, y);
  const bool inside = TRect{0, 0, c->Width(), c->Height()}.Contains(p.X, p.Y);
  // Keeps capture_ and gives no click yet; the click, if armed, comes with the release that ends
  // the sticky press. A release outside the control ends the press in the usual way.
  if (StickyPress && !latched_ && inside && HoldsPress && HoldsPress(c)) {
    latched_ = true;
    return;
  }
  // The press is cleared before OnClick runs, so a handler that asks Pressing() no longer finds
  // this one held.
  capture_ = nullptr;
  latched_ = endsLatch_ = false;
  pressEnded_ = true;
  pressEndedAt_ = Clock();
  if (clickArmed_ && inside && c->Showing() && c->OnClick) c->OnClick(c);
}

// ---- Several touches ----

bool TForm::PalmRests() const {
  // pressEnded_ keeps the unset pressEndedAt_ from counting before the first press has ended. A
  // touch 499 ms after a release is still ignored, one at 500 ms is not.
  return capture_ || (pressEnded_ && Clock() - pressEndedAt_ < std::chrono::milliseconds(kPalmMs));
}

TForm::Touch* TForm::FindTouch(std::int64_t id) {
  for (Touch& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

void TForm::CancelTouches() {
  for (Touch& t : touches_) {
    // The control is cleared first, so each touch is cancelled once. Its entry stays until the
    // finger lifts, which keeps its later moves ignored. The position (0, 0) sent along is no real
    // one.
    TControl* c = std::exchange(t.control, nullptr);
    if (c && c->OnTouch) c->OnTouch(c, t.id, TTouchPhase::Cancel, 0, 0);
  }
}

void TForm::TouchDown(std::int64_t id, int x, int y) {
  if (!MultiTouch || FindTouch(id)) return;
  TControl* c = PalmRests() ? nullptr : ControlAt(x, y);
  // A touch rejected as a palm is recorded too, without a control, so it stays ignored even if it
  // outlasts the waiting time.
  touches_.push_back({id, c});
  if (!c) return;
  const TPoint p = ToControl(c, x, y);
  if (c->OnTouch) {
    c->OnTouch(c, id, TTouchPhase::Down, p.X, p.Y);
  } else if (c->OnMouseDown) {
    c->OnMouseDown(c, TMouseButton::mbLeft, ssLeft, p.X, p.Y);
  }
}

void TForm::TouchMove(std::int64_t id, int x, int y) {
  Touch* t = FindTouch(id);
  if (!t || !t->control) return;
  if (PalmRests()) return CancelTouches();
  TControl* c = t->control;
  const TPoint p = ToControl(c, x, y);
  if (c->OnTouch) {
    c->OnTouch(c, id, TTouchPhase::Move, p.X, p.Y);
  } else if (c->OnMouseMove) {
    c->OnMouseMove(c, ssLeft, p.X, p.Y);
  }
}

void TForm::TouchUp(std::int64_t id, int x, int y) {
  Touch* t = FindTouch(id);
  if (!t) return;
  if (t->control && PalmRests()) CancelTouches();
  // Read after a possible cancellation, which leaves it null, and before the erase, after which t
  // may no longer be used.
  TControl* c = t->control;
  std::erase_if(touches_, [id](const Touch& u) { return u.id == id; });
  if (!c) return;
  const TPoint p = ToControl(c, x, y);
  if (c->OnTouch) {
    c->OnTouch(c, id, TTouchPhase::Up, p.X, p.Y);
    return;
  }
  const bool inside = TRect{0, 0, c->Width(), c->Height()}.Contains(p.X, p.Y);
  if (inside && c->Showing() && c->OnClick) c->OnClick(c);
}

void TForm::Close() {
  if (closed_) return;
  // Set before the handler runs, so a Close from within OnClose returns at once.
  closed_ = true;
  if (OnClose) OnClose(this);
}

int TForm::TimeToNextTimer(std::chrono::steady_clock::time_point now) const {
  long long wait = -1;
  for (const TTimer* t : timers_) {
    if (!t->enabled_) continue;
    // Rounded up so the loop does not wake just before the timer is due: 0.4 ms left gives 1. An
    // overdue timer gives 0.
    const long long ms = std::chrono::ceil<std::chrono::milliseconds>(t->due_ - now).count();
    wait = std::clamp<long long>(wait < 0 ? ms : std::min(wait, ms), 0, INT32_MAX);
  }
  return int(wait);
}

// With an interval of 100, a timer due at 1000 and run at 1030 is next due at 1100; run only at
// 1250, it is next due at 1250, so missed turns do not pile up.
void TForm::RunTimers(std::chrono::steady_clock::time_point now) {
  // A handler may stop or start timers: look at a copy of the list.
  const std::vector<TTimer*> timers = timers_;
  for (TTimer* t : timers) {
    if (!t->enabled_ || now < t->due_) continue;
    // The next one is an interval after this one was due, or after now if several were missed.
    t->due_ = std::max(t->due_ + std::chrono::milliseconds(std::max(t->Interval, 1)), now);
    if (t->OnTimer) t->OnTimer(t);
  }
}

// ---- TTimer ----

TTimer::TTimer(TForm* form) : form_(form) {
  form_->timers_.push_back(this);
}

TTimer::~TTimer() {
  // Uses the form, which must therefore outlive its timers.
  std::erase(form_->timers_, this);
}

// Enabling a timer that already runs restarts its interval. A changed Interval takes effect here
// or when the timer next fires.
void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled) {
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(Interval, 1));
  }
}

void TForm::KeyDown(WORD key, TShiftState shift, bool repeat) {
  if (KeyboardPointer && KeyboardKey(key, shift, repeat)) return;
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

// ---- The keyboard's pointer ----

void TForm::MovePointer(int x, int y) {
  // The inner max keeps the upper bound from falling below 0 in a window of no size, as clamp
  // requires.
  const TPoint to{std::clamp(x, 0, std::max(Width() - 1, 0)),
                  std::clamp(y, 0, std::max(Height() - 1, 0))};
  if (to.X == pointer_.X && to.Y == pointer_.Y) return;
  InvalidateWindow(raster::PointerMarkerBounds(pointer_.X, pointer_.Y));
  pointer_ = to;
  InvalidateWindow(raster::PointerMarkerBounds(pointer_.X, pointer_.Y));
}

// Whether the key is one of the pointer's (arrows, Space, Enter without Ctrl or Alt), acting on
// it if so.
bool TForm::KeyboardKey(WORD key, TShiftState shift, bool repeat) {
  // Leaves shortcuts with Ctrl or Alt to OnKeyDown.
  if (shift & (ssCtrl | ssAlt)) return false;
  const TShiftState keys = shift & ssShift;
  int dx = 0, dy = 0;
  switch (key) {
    case VK_LEFT:
      dx = -1;
      break;
    case VK_RIGHT:
      dx = 1;
      break;
    case VK_UP:
      dy = -1;
      break;
    case VK_DOWN:
      dy = 1;
      break;
    case VK_SPACE:
    case VK_RETURN: {
      // A held key is taken but does nothing more; otherwise its repeats would press and release
      // in turn.
      if (repeat) return true;
      const TPoint p = pointer_;
      // Without StickyPress, keyPressed_ picks one of the two calls: the first key press goes
      // down, the next comes up. With it both run, and the sticky press holds the stroke between
      // them.
      if (StickyPress || !keyPressed_) MouseDown(TMouseButton::mbLeft, keys | ssLeft, p.X, p.Y);
      if (StickyPress || keyPressed_) MouseUp(TMouseButton::mbLeft, keys, p.X, p.Y);
      keyPressed_ = !StickyPress && !keyPressed_;
      return true;
    }
    default:
      return false;
  }
  keyStep_ = repeat ? std::min(keyStep_ + 1, kMaxKeyStep) : 1;
  const TShiftState held = keyPressed_ ? ssLeft : 0;
  // MouseMove moves pointer_ itself and clamps it, but the control gets the unclamped position: at
  // x = 0 a left step of 5 reports -5, so a stroke can run off the edge.
  MouseMove(keys | held, pointer_.X + dx * keyStep_, pointer_.Y + dy * keyStep_);
  return true;
}
