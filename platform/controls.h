// The window and its controls: pictures, panels and paint boxes, how they are composed into the
// window's frame and which of them receives each pointer event.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/types.h"

class TWinControl;
class TForm;
class TTimer;

class TControl : public TObject {
 public:
  explicit TControl(TWinControl* parent);
  ~TControl() override = default;

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  bool Visible() const { return visible_; }
  TWinControl* Parent() const { return parent_; }
  std::string Name;

  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  void SetVisible(bool visible);
  // True when the control and all its parents are visible.
  bool Showing() const;

  // The control's rectangle in window coordinates.
  TRect WindowRect() const;
  // Asks for the control, or part of it (in its own coordinates), to be composed again.
  void Invalidate();
  void Invalidate(const TRect& r);

  TNotifyEvent OnClick;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown;
  // With several touches at once (TForm::MultiTouch): each touch that comes down on the control.
  // A control without it gets a touch as a press, the moves and a click, as from the mouse.
  TTouchEvent OnTouch;

  // Panels are windows of their own and lie above the picture controls of the same parent.
  virtual bool IsWindowed() const { return false; }
  // Paints the part `clip` (window coordinates) of the control onto the window's frame.
  virtual void PaintTo(const raster::Surface& frame, const TRect& clip) = 0;
  // Whether painting it sets every pixel of its rectangle, so what lies beneath it need not be
  // painted first.
  virtual bool Opaque() const { return false; }

 protected:
  TForm* Form() const;
  // Called after the size changed.
  virtual void Resized() {}

 private:
  TWinControl* parent_;
  TRect bounds_;
  bool visible_ = true;
};

// A control that holds others.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TWinControl* parent) : TControl(parent) {}
  bool IsWindowed() const override { return true; }
  const std::vector<TControl*>& Controls() const { return children_; }
  // The topmost showing control at (x, y) in this control's coordinates; this one if no child is.
  TControl* ControlAt(int x, int y);

 protected:
  // The last child painted that is showing, opaque and covers all of clip, or nullptr: where
  // there is one, nothing beneath it shows there.
  const TControl* Covering(const TRect& clip) const;
  // Paints the children within clip, from `from` (what Covering(clip) gives) on.
  void PaintChildren(const raster::Surface& frame, const TRect& clip, const TControl* from);

 private:
  friend class TControl;
  std::vector<TControl*> children_;  // in creation order; owned by the window
};

// Shows its picture at natural size from its top-left corner.
class TImage : public TControl {
 public:
  explicit TImage(TWinControl* parent);
  TPicture* const Picture = &picture_;
  void PaintTo(const raster::Surface& frame, const TRect& clip) override;
  bool Opaque() const override;

 private:
  TPicture picture_;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle of its colour with an outer and an inner bevel.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* parent) : TWinControl(parent) {}
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
  int BevelWidth = 1;
  void PaintTo(const raster::Surface& frame, const TRect& clip) override;
  bool Opaque() const override { return true; }

 private:
  TColor color_ = 0xD8E9EC;
};

// A drawing area. It keeps what is drawn on its canvas in an image of its own size, so the
// drawing survives repaints; new parts of a growing box start in its parent's colour.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TWinControl* parent);
  TCanvas* Canvas() { return image_.Canvas; }
  const TBitmap& Image() const { return image_; }
  TBitmap& Image() { return image_; }
  // Told of every change of the picture, after it is drawn.
  std::function<void(const TRect&)> OnChange;
  void PaintTo(const raster::Surface& frame, const TRect& clip) override;
  bool Opaque() const override;

 protected:
  void Resized() override;

 private:
  TBitmap image_;
};

// Calls OnTimer every Interval milliseconds while it runs, from the window's event loop.
class TTimer : public TObject {
 public:
  explicit TTimer(TForm* form);
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval = 1000;
  TNotifyEvent OnTimer;
  bool Enabled() const { return enabled_; }
  // Starting a timer counts its first interval from now.
  void SetEnabled(bool enabled);

 private:
  friend class TForm;
  TForm* form_;
  bool enabled_ = false;
  std::chrono::steady_clock::time_point due_;
};

// The one window: owns its controls, composes them into its frame and routes events to them.
class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;

  TColor Color = 0xD8E9EC;
  std::string Caption;
  // The window's icon, alpha in the top byte of each pixel; none when empty.
  TBitmap Icon;
  TCanvas* Canvas() { return frame_.Canvas; }

  TNotifyEvent OnCreate, OnShow, OnPaint;
  TKeyEvent OnKeyDown;

  // Creates a control owned by this window.
  template <class T>
  T* Make(TWinControl* parent, const char* name) {
    auto c = std::make_unique<T>(parent);
    c->Name = name;
    T* p = c.get();
    owned_.push_back(std::move(c));
    return p;
  }

  void Show();
  // Closes the window: OnClose runs once, before the event loop ends.
  void Close();
  bool Closed() const { return closed_; }
  TNotifyEvent OnClose;
  // Runs when the event loop has handled every waiting event and shown what changed, before it
  // sleeps: for work that must not hold up the screen.
  TNotifyEvent OnIdle;
  void Idle() {
    if (OnIdle && !closed_) OnIdle(this);
  }

  // The timers: how long until the next one is due (in milliseconds, -1 when none is running),
  // and running those that are due.
  int TimeToNextTimer(std::chrono::steady_clock::time_point now) const;
  void RunTimers(std::chrono::steady_clock::time_point now);

  // Pointer and key input, in window coordinates. A press with ssDouble came within the
  // double-click time of the press before it; it is the second press of a double click (no click
  // for it, and ssDouble for its handler) only when both lie within 2 pixels each way on the same
  // control and the press before was not itself such a second press.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TShiftState shift, int x, int y);
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // A key press; `repeat` when it repeats a key held down.
  void KeyDown(WORD key, TShiftState shift, bool repeat = false);
  // When set, the right and middle buttons act as the left one everywhere: the first button
  // pressed is a left press, moves with any button held have the left one held, and the press
  // ends when the last button held is released.
  bool AnyButtonIsLeft = false;
  // True while a press has the pointer captured for a control: a back end keeps the pointer's
  // moves and release coming to the window so long, even from outside it.
  // While a sticky press is held (StickyPress) no button is, and the pointer is not captured.
  bool Capturing() const { return capture_ != nullptr && !latched_; }
  // True while a press, a sticky press or a touch is held on a control.
  bool Pressing() const { return capture_ != nullptr || !touches_.empty(); }

  // Click to start, click to end: a left click on a control that HoldsPress accepts (when it is
  // pressed) leaves the press held, with the moves after it reported with the left button held,
  // until the next press and release end it, wherever they happen.
  bool StickyPress = false;
  std::function<bool(const TControl*)> HoldsPress;

  // The arrow keys move a pointer of the window's own, drawn in the frame: one pixel a press,
  // one more each time the key repeats, up to kMaxKeyStep. Space or Enter presses the left
  // button there and, pressed again, releases it (with StickyPress each is a click). The mouse
  // moves the same pointer.
  bool KeyboardPointer = false;
  static constexpr int kMaxKeyStep = 20;
  TPoint KeyboardPointerAt() const { return pointer_; }

  // Several touches at once, each going to the control it came down on (OnTouch, or as a press,
  // moves and a click). Palm rejection: while a press of the mouse or pen is held, and for
  // kPalmMs after it ends, touches are ignored, and those under way are cancelled. Without
  // MultiTouch touches are ignored here (the back end then makes the first touch the mouse).
  bool MultiTouch = false;
  static constexpr int kPalmMs = 500;
  void TouchDown(std::int64_t id, int x, int y);
  void TouchMove(std::int64_t id, int x, int y);
  void TouchUp(std::int64_t id, int x, int y);
  // The clock that palm rejection reads.
  std::function<std::chrono::steady_clock::time_point()> Clock = std::chrono::steady_clock::now;

  // Controls a back end may show in the band around the frame instead (the first beside the
  // frame's lower-left corner, the second beside its lower-right), where the band has room for
  // them; OnBand tells whether they are shown there from now on. A click on one there reaches
  // the window as ClickBand with its index.
  std::vector<TImage*> BandControls;
  std::function<void(bool inBand)> OnBand;
  void ClickBand(std::size_t i);

  // Marks part of the window (window coordinates) as needing to be composed again.
  void InvalidateWindow(const TRect& r);
  // Composes every part marked since the last call and returns those parts.
  std::vector<TRect> Update();
  // Whether parts are marked to be composed.
  bool Changed() const { return !dirty_.empty(); }
  const TBitmap& Frame() const { return frame_; }

  void PaintTo(const raster::Surface& frame, const TRect& clip) override;

 protected:
  void Resized() override;

 private:
  std::vector<std::unique_ptr<TControl>> owned_;
  TBitmap frame_;
  std::vector<TRect> dirty_;
  // For AnyButtonIsLeft: whether an event goes on as the left button's, and as what.
  bool AsLeftButton(TMouseButton& button, TShiftState& shift, bool down);
  void AsLeftButton(TShiftState& shift);

  // The keyboard's pointer: moves it, invalidating where its marker was and will be.
  void MovePointer(int x, int y);
  bool KeyboardKey(WORD key, TShiftState shift, bool repeat);
  TPoint pointer_{400, 300};
  int keyStep_ = 0;
  bool keyPressed_ = false;  // a press made with Space or Enter is held

  struct Touch {
    std::int64_t id;
    TControl* control;  // null once cancelled
  };
  std::vector<Touch> touches_;
  bool pressEnded_ = false;  // a press has ended, at pressEndedAt_
  std::chrono::steady_clock::time_point pressEndedAt_{};
  bool PalmRests() const;
  void CancelTouches();
  Touch* FindTouch(std::int64_t id);

  TControl* capture_ = nullptr;
  bool latched_ = false;    // the press on capture_ is a sticky one
  bool endsLatch_ = false;  // the press under way ends the sticky one
  TShiftState held_ = 0;    // the buttons held, with AnyButtonIsLeft
  bool clickArmed_ = false;
  // The last left press: its control (only compared, never used), where, and whether it was the
  // second press of a double click.
  const TControl* lastPress_ = nullptr;
  TPoint lastPressAt_;
  bool lastWasDouble_ = false;
  bool closed_ = false;
  std::vector<TTimer*> timers_;
  friend class TTimer;
  bool painting_ = false;
  friend class TControl;
};
