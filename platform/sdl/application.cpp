// The application over SDL2: one borderless window showing the main form's frame.
// Only this folder talks to SDL; everything else runs without a display.
#include "platform/sdl/application.h"

#include <SDL.h>

#ifdef _WIN32
#include "platform/sdl/windows.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/texture_presenter.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web.h"
#endif

namespace {

TApplication theApplication;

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
  return 0;
}

// Why the video driver `name` did not start, for the one line the program prints.
std::string DriverFailure(std::string_view name) {
  const auto at = [](const char* variable, const char* unset) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(variable) + "=" + value : std::string(unset);
  };
  if (name == "x11") return "no X server answers at " + at("DISPLAY", "DISPLAY (not set)");
  if (name == "wayland") {
    return "no Wayland compositor answers at " +
           at("WAYLAND_DISPLAY", "wayland-0 (WAYLAND_DISPLAY is not set)");
  }
  return SDL_GetError();
}

#ifndef __EMSCRIPTEN__
// Where the window goes on the first display, as SDL reports it; a display it cannot measure is
// taken as one of the frame's own size.
TPlacement PlaceOnDisplay(const TForm* form, const TViewRequest& request) {
  TDisplay display{{0, 0, form->Width(), form->Height()}, {}};
  SDL_Rect r;
  if (SDL_GetDisplayBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
    display.Bounds = Bounds(r.x, r.y, r.w, r.h);
  }
  if (SDL_GetDisplayUsableBounds(0, &r) == 0) display.Usable = Bounds(r.x, r.y, r.w, r.h);
  const TPlacement p = PlaceWindow(form->Width(), form->Height(), display, request);
  if (p.ScaleTooLarge) {
    const TRect& b = display.Bounds;
    if (request.FullScreen) {
      std::fprintf(stderr, "paint-kettle: scale %d does not fit the %dx%d screen; using %s\n",
                   request.Scale, b.Width(), b.Height(),
                   p.View.Scale > 0 ? std::to_string(p.View.Scale).c_str() : "a reduced frame");
    } else {
      std::fprintf(stderr,
                   "paint-kettle: at scale %d the window (%dx%d) is larger than the %dx%d screen\n",
                   request.Scale, p.Window.Width(), p.Window.Height(), b.Width(), b.Height());
    }
  }
  return p;
}
#endif

// The type of the event that wakes the loop for the input taken by the event filter.
Uint32 WakeEventType() {
  const Uint32 type = SDL_RegisterEvents(1);
  return type == Uint32(-1) ? Uint32(SDL_USEREVENT) : type;
}

class Window {
 public:
  Window(TForm* form, const char* title, const TViewRequest& request) : form_(form) {
#ifdef __EMSCRIPTEN__
    // In the browser the page fits the canvas to its window: the canvas is the frame's size.
    (void)request;
    const TPlacement p{{0, 0, form->Width(), form->Height()},
                       FitView(form->Width(), form->Height(), form->Width(), form->Height(), 1)};
#else
    const TPlacement p = PlaceOnDisplay(form, request);
#endif
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (request.FullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title, p.Window.Left, p.Window.Top, p.Window.Width(),
                               p.Window.Height(), flags);
    // After a change of the window's size the frame is fitted again, no larger than now, or in
    // full screen at the scale asked for.
    fitScale_ = request.FullScreen ? request.Scale : p.View.Scale;
    SetView(p.View);
    surfaceW_ = p.Window.Width();
    surfaceH_ = p.Window.Height();
  }
  ~Window() {
    if (filtering_) SDL_SetEventFilter(nullptr, nullptr);
    texture_.reset();  // the renderer goes before its window
    if (window_) SDL_DestroyWindow(window_);
  }
  bool Ok() const {
    return window_ != nullptr;
  }

  // Chooses how the frame reaches the screen: the window's own framebuffer where the driver and
  // the screen have one (X11 at depths 15, 16 and 24), otherwise an SDL renderer. False, with one
  // line on stderr saying why, when neither can be had: a window that shows nothing is no use.
  bool ChoosePresenter() {
    if (!SDL_GetWindowSurface(window_)) {
      const std::string noSurface = SDL_GetError();
      std::string why;
      texture_ =
          sdl::TexturePresenter::Create(window_, view_.Area.Width(), view_.Area.Height(), why);
      if (!texture_) {
        std::fprintf(stderr,
                     "paint-kettle: cannot show the picture with the %s video driver: no window "
                     "surface (%s) and %s\n",
                     SDL_GetCurrentVideoDriver(), noSurface.c_str(), why.c_str());
        return false;
      }
    }
    // Set here, as making the renderer may have made the window again.
#ifdef _WIN32
    // The window's icon is the executable's own, in all its sizes.
    sdl::windows::PrepareWindow(window_);
#else
    if (const TBitmap& icon = form_->Icon; icon.Width() > 0) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(icon.Pixels()), icon.Width(), icon.Height(), 32,
          icon.Width() * 4, SDL_PIXELFORMAT_ABGR8888);
      if (s) {
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
      }
    }
#endif
    return true;
  }

  void Show() {
    // From here on input comes through the filter (which also empties SDL's queue of what came
    // before).
    SDL_SetEventFilter(&Window::Filter, this);
    filtering_ = true;
    sdl::DropX11KeyReleases(window_);
    form_->Show();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    form_->Update();
    PresentAll();
  }

  // One round of the loop: the event `first` that woke it, when there is one, and every event
  // waiting after it; then the timers that are due, and what changed is shown.
  void HandlePending(const SDL_Event* first) {
    if (first) Handle(*first);
    SDL_Event e;
    while (!form_->Closed() && SDL_PollEvent(&e)) Handle(e);
    Drain();
    if (!form_->Closed()) form_->RunTimers(std::chrono::steady_clock::now());
    if (!form_->Closed()) Present();
    // After the present: taking or giving back the pointer is a round trip to the window system,
    // which the picture need not wait for. A click that came and went in one turn takes none.
    if (!form_->Closed()) CaptureWhilePressed();
    if (!form_->Closed() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) form_->Idle();
  }

  // Input is taken as SDL reads it from the window system, through this event filter, into a
  // queue of our own, and handled in the order it came whenever the loop wakes. SDL's queue,
  // which drops whatever does not fit in 65 535 events, so never holds input: no move of a
  // flood is lost, and a quit is never dropped. One event in it wakes the loop for all the input
  // taken since. The filter itself does little, so that SDL empties the window system's queue
  // quickly: SDL looks through all of that queue at every key release.
  static int SDLCALL Filter(void* window, SDL_Event* e) {
    return static_cast<Window*>(window)->Filtered(*e);
  }
  int Filtered(SDL_Event& e) {
    if (SDL_ThreadID() != thread_) return 1;  // the loop handles it, on its own thread
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_KEYDOWN:
        if (form_->Closed()) return 0;
        if (Input in; Capture(e, in)) {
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
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        return 0;  // never used: they would only fill the queue
      default:
        // The input before it is handled first, and the input after it only once the loop has
        // handled it (a change of the window's size changes where the pointer falls).
        Drain();
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
          pointerKnown_ = false;
        }
        return 1;
    }
    if (wakePending_) return 0;
    wakePending_ = true;
    e.type = wake_;
    return 1;
  }

  // Handles the input taken so far, unless events the filter let through before it still wait
  // in SDL's queue (or `now`).
  void Drain(bool now = false) {
    if (pending_.empty()) return;
    if (!now &&
        (SDL_HasEvents(SDL_FIRSTEVENT, wake_ - 1) || SDL_HasEvents(wake_ + 1, SDL_LASTEVENT))) {
      return;
    }
    for (std::size_t i = 0; i < pending_.size() && !form_->Closed(); ++i) Apply(pending_[i]);
    pending_.clear();
  }

  void Handle(const SDL_Event& e) {
    if (e.type == wake_) wakePending_ = false;
    switch (e.type) {
      case SDL_QUIT:
        form_->Close();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) form_->Close();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          presentAll_ = true;
        }
        // The frame fitted to the new size at once, so the pointer events after it map right.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FitToWindow();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
      case SDL_KEYDOWN:
        if (Input in; Capture(e, in)) Apply(in);
        break;
      default:
        break;
    }
    Drain();
  }

  // A pointer or key event with the keys and buttons held when it came and, for the pointer,
  // its place in the window.
  struct Input {
    Uint32 type;
    TPoint at;
    TShiftState shift;
    TMouseButton button;
    WORD key;
  };
  bool Capture(const SDL_Event& e, Input& in) {
    in = {e.type, {}, 0, TMouseButton::mbLeft, 0};
    switch (e.type) {
      case SDL_MOUSEMOTION:
        pointerKnown_ = true;
        in.at = {e.motion.x, e.motion.y};
        in.shift = ModifierState() | ButtonState(e.motion.state);
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (!ToButton(e.button.button, in.button)) return false;
        in.at = ButtonAt(e.button);  // in the window
        in.shift = ModifierState() | ButtonState(SDL_GetMouseState(nullptr, nullptr));
        // SDL counts a press within the double-click time and radius of the one before; the form
        // decides whether it is the second press of a double click.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.clicks >= 2) in.shift |= ssDouble;
        return true;
      case SDL_KEYDOWN:
        in.key = VirtualKey(e.key.keysym.sym);
        in.shift = ModifierState(SDL_Keymod(e.key.keysym.mod));
        return true;
      default:
        return false;
    }
  }
  void Apply(const Input& window) {
    Input in = window;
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
        form_->KeyDown(in.key, in.shift);
        break;
      default:
        break;
    }
  }

  // Where a press or release happens, in the window. SDL gives a button event the last pointer
  // position it has had, which is wrong before the first move where the system reports none when
  // the window appears under a resting pointer or a tap comes without a move. Until a move comes,
  // the position is the one the system gives for the pointer at the press, where SDL asks it.
  TPoint ButtonAt(const SDL_MouseButtonEvent& e) const {
    if (pointerKnown_ || !SystemKnowsPointer()) return {e.x, e.y};
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &left, &top);
    return {x - left, y - top};
  }

  // Sends what changed to the screen: only the composed parts, unless the window was exposed.
  void Present() {
    const std::vector<TRect> parts = form_->Update();
    if (parts.empty() && !presentAll_) return;
#ifdef __EMSCRIPTEN__
    // The page's canvas takes the frame's own parts; the page scales it.
    if (presentAll_) {
      presentAll_ = false;
      sdl::web::Present(form_->Frame(), {{0, 0, form_->Width(), form_->Height()}});
    } else {
      sdl::web::Present(form_->Frame(), parts);
    }
    return;
#endif
    FitToWindow();  // may find the window resized, and everything to show anew
    if (texture_) {
      // An exposed window needs only the texture drawn again.
      if (presentAll_) {
        parts_.assign(1, view_.Area);
      } else {
        WindowParts(parts);
      }
      texture_->Present(form_->Frame(), view_, scaler_, parts_, form_->Color);
      presentAll_ = false;
      return;
    }
    if (presentAll_) {
      PresentAll();
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    rects_.clear();
    for (const TRect& w : WindowParts(parts)) {
      if (Copy(s, w)) rects_.push_back({w.Left, w.Top, w.Width(), w.Height()});
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  }

 private:
  void PresentAll() {
    presentAll_ = false;
#ifdef __EMSCRIPTEN__
    sdl::web::Present(form_->Frame(), {{0, 0, form_->Width(), form_->Height()}});
    return;
#endif
    if (texture_) {
      texture_->Present(form_->Frame(), view_, scaler_, {view_.Area}, form_->Color);
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    FillAround(s);
    Copy(s, view_.Area);
    SDL_UpdateWindowSurface(window_);
  }

  bool Copy(SDL_Surface* s, TRect r) {
    r = Intersect(r, {0, 0, s->w, s->h});
    if (r.IsEmpty()) return false;
    return sdl::CopyView(form_->Frame(), view_, scaler_, r, s->format->format, s->pixels, s->pitch);
  }

  // ---- The frame's size on the screen ----

  // The window pixels that show the frame's changed parts.
  const std::vector<TRect>& WindowParts(const std::vector<TRect>& parts) {
    parts_.clear();
    for (const TRect& r : parts) {
      const TRect w = view_.ToWindow(r);
      if (!w.IsEmpty()) parts_.push_back(w);
    }
    return parts_;
  }

  void SetView(const TView& view) {
    view_ = view;
    scaler_ =
        raster::Scaler(view.FrameWidth, view.FrameHeight, view.Area.Width(), view.Area.Height());
    presentAll_ = true;
  }

  // When the window's size is not the one the view was made for, fits the frame to it again;
  // everything is then shown anew.
  void FitToWindow() {
    int w = 0, h = 0;
    if (texture_) {
      texture_->OutputSize(w, h);
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
      w = s->w;
      h = s->h;
    }
    if (w <= 0 || h <= 0 || (w == surfaceW_ && h == surfaceH_)) return;
    SetView(FitView(form_->Width(), form_->Height(), w, h, fitScale_));
    surfaceW_ = w;
    surfaceH_ = h;
    if (texture_) texture_->Resize(view_.Area.Width(), view_.Area.Height());
  }

  // The window around the frame, where it is larger (in full screen), in the frame's colour.
  void FillAround(SDL_Surface* s) {
    const TRect a = view_.Area;
    if (a.Left <= 0 && a.Top <= 0 && a.Right >= s->w && a.Bottom >= s->h) return;
    const TColor c = form_->Color;
    const Uint32 pixel =
        SDL_MapRGB(s->format, Uint8(GetRValue(c)), Uint8(GetGValue(c)), Uint8(GetBValue(c)));
    const SDL_Rect bands[] = {{0, 0, s->w, a.Top},
                              {0, a.Bottom, s->w, s->h - a.Bottom},
                              {0, a.Top, a.Left, a.Height()},
                              {a.Right, a.Top, s->w - a.Right, a.Height()}};
    for (const SDL_Rect& b : bands) {
      if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, pixel);
    }
  }

  // Keeps the pointer's moves and release coming while a press holds a control, even from
  // outside the window.
  void CaptureWhilePressed() {
    const bool capture = form_->Capturing();
    if (capture != captured_) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    captured_ = capture;
  }

  TForm* form_;
  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> rects_;
  bool presentAll_ = false;
  // Whether SDL has had the pointer's position since it last came into the window.
  bool pointerKnown_ = false;
  bool filtering_ = false;
  const SDL_threadID thread_ = SDL_ThreadID();
  const Uint32 wake_ = WakeEventType();
  bool wakePending_ = false;
  // At most this many events wait (768 KB); more are handled as they come.
  static constexpr std::size_t kMaxPending = 1 << 15;
  std::vector<Input> pending_;
  std::unique_ptr<sdl::TexturePresenter> texture_;  // only where there is no window surface
  bool captured_ = false;
  TView view_;
  raster::Scaler scaler_;
  std::vector<TRect> parts_;
  int fitScale_ = 1;
  int surfaceW_ = 0, surfaceH_ = 0;  // the window's size the view was made for
};

}  // namespace

namespace sdl {

std::uint32_t FormatXRGB8888() {
  return SDL_PIXELFORMAT_XRGB8888;
}

namespace {

// Our own order of the 32-bit window formats of nearly every screen; false for any other format.
bool OrderOf(std::uint32_t format, raster::Order& order) {
  switch (format) {
    case SDL_PIXELFORMAT_XRGB8888:
    case SDL_PIXELFORMAT_ARGB8888:
      order = raster::Order::Rgb;
      return true;
    case SDL_PIXELFORMAT_XBGR8888:
    case SDL_PIXELFORMAT_ABGR8888:
      order = raster::Order::Bgr;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CopyFrame(const TBitmap& frame, const TRect& r, std::uint32_t format, void* pixels,
               int pitch) {
  const std::uint32_t* src = frame.Pixels() + std::size_t(r.Top) * frame.Width() + r.Left;
  auto* dst = static_cast<Uint8*>(pixels) + std::size_t(r.Top) * pitch +
              std::size_t(r.Left) * SDL_BYTESPERPIXEL(format);
  // The 32-bit formats of nearly every screen are copied by our own loop, several times faster
  // than SDL's general conversion; the others are converted by SDL.
  raster::Order order;
  if (OrderOf(format, order) && pitch % 4 == 0) {
    raster::Show(frame.Surface(), r,
                 {reinterpret_cast<std::uint32_t*>(dst), r.Width(), r.Height(), pitch / 4}, order);
    return true;
  }
  return SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_XBGR8888, src, frame.Width() * 4,
                           format, dst, pitch) == 0;
}

bool CopyView(const TBitmap& frame, const TView& view, const raster::Scaler& scaler,
              const TRect& r0, std::uint32_t format, void* pixels, int pitch) {
  const TRect r = Intersect(r0, view.Area);
  if (r.IsEmpty()) return false;
  auto* base = static_cast<Uint8*>(pixels);
  if (scaler.Factor() == 1) {
    // The frame as it is, at the area's place in the window.
    base += std::ptrdiff_t(view.Area.Top) * pitch +
            std::ptrdiff_t(view.Area.Left) * SDL_BYTESPERPIXEL(format);
    return CopyFrame(frame, r.Offset(-view.Area.Left, -view.Area.Top), format, base, pitch);
  }
  const TRect shown = r.Offset(-view.Area.Left, -view.Area.Top);
  raster::Order order;
  if (!OrderOf(format, order)) {
    // Any other format: scaled in our own order first, then converted by SDL.
    std::vector<std::uint32_t> part(std::size_t(r.Width()) * r.Height());
    scaler.Run(frame.Surface(), shown, {part.data(), r.Width(), r.Height(), r.Width()},
               raster::Order::Bgr);
    Uint8* dst =
        base + std::ptrdiff_t(r.Top) * pitch + std::ptrdiff_t(r.Left) * SDL_BYTESPERPIXEL(format);
    return SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_XBGR8888, part.data(),
                             r.Width() * 4, format, dst, pitch) == 0;
  }
  if (pitch % 4 != 0) return false;
  auto* row = reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(r.Top) * pitch) + r.Left;
  scaler.Run(frame.Surface(), shown, {row, r.Width(), r.Height(), pitch / 4}, order);
  return true;
}

}  // namespace sdl

TApplication* Application = &theApplication;

namespace {

// Starts SDL's video with the driver of that name. The program reads keys, never text: for X11,
// libX11 would parse the locale's whole compose table when SDL opens its input method (about
// 10 ms of the start and half a megabyte), so it gets an empty one. A table the user names is
// still read.
bool StartVideo(std::string_view driver) {
#ifdef _WIN32
  (void)driver;  // Windows' own driver, which has no compose table
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
#else
  const bool noCompose = driver == "x11" && !std::getenv("XCOMPOSEFILE");
  if (noCompose) setenv("XCOMPOSEFILE", "/dev/null", 1);
  const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (noCompose) unsetenv("XCOMPOSEFILE");
  return ok;
#endif
}

// What the video driver needs once it is started.
void Started() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    sdl::OnLostX11Display([] { Application->DisplayLost(); });
  }
  // No text is read, so no text input events are made for the keys.
  SDL_StopTextInput();
}

}  // namespace

// SDL is shut down at the end of Run, not here: this runs at exit, also from inside a library
// that is leaving the process, when the display may be gone.
TApplication::~TApplication() {
  forms_.clear();
}

bool TApplication::Initialize() {
  // The plain software framebuffer: where the only OpenGL is a software renderer, the
  // accelerated one costs many times more for every present.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A pen or finger on a window without focus still draws at once.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Two presses make a double click only within 2 pixels each way (SDL's default is 32), so quick
  // clicks on neighbouring controls each count.
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
  // A finger on the screen is the left button at the point it touches: SDL makes one press there
  // from each touch (and drops the mouse messages Windows makes from it), and a mouse makes no
  // touches of its own. SDL's defaults, stated as the program relies on them.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The window has no border, so Wayland needs no decorations drawn by the program.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  sdl::HandleX11Errors();
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "paint-kettle: cannot start: %s\n", SDL_GetError());
    return false;
  }
  ready_ = true;
  // A driver asked for by name is used as it is; an empty name counts as none. Otherwise only a
  // real display will do: SDL would fall back to drawing off screen, where nobody sees the window.
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
    if (StartVideo(asked)) return Started(), true;
    std::fprintf(stderr, "paint-kettle: cannot open a window with the video driver '%s': %s\n",
                 asked, DriverFailure(asked).c_str());
    return false;
  }
  std::string failures;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "x11" && !std::getenv("DISPLAY")) continue;
    if (name == "wayland" && !std::getenv("WAYLAND_DISPLAY")) continue;
    // Above an empty SDL_VIDEODRIVER in the environment, which SDL would read first.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, SDL_GetVideoDriver(i), SDL_HINT_OVERRIDE);
    if (StartVideo(name)) return Started(), true;
    failures += "; " + std::string(name) + ": " + DriverFailure(name);
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    failures = "neither DISPLAY nor WAYLAND_DISPLAY is set" + failures;
  } else {
    failures.erase(0, 2);
  }
  std::fprintf(stderr, "paint-kettle: cannot open a window: no display found (%s)\n",
               failures.c_str());
  return false;
}

int TApplication::Run() {
  if (!ready_ || !mainForm_) return 1;
  const int status = Loop();
  sdl::OnX11WindowGone();
  SDL_Quit();
  ready_ = false;
  return status;
}

void TApplication::DisplayLost() {
  if (mainForm_) mainForm_->Close();
}

#ifdef __EMSCRIPTEN__
int TApplication::Loop() {
  auto window = std::make_shared<Window>(mainForm_, Title, View);
  if (!window->Ok()) {
    std::fprintf(stderr, "paint-kettle: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  if (!window->ChoosePresenter()) return 1;
  window->Show();
  // The browser calls back once a frame, and this never returns. When the window has closed,
  // the window and SDL go, and the page offers to start again.
  sdl::web::RunLoop(mainForm_, [this, w = std::move(window)]() mutable {
    if (!mainForm_->Closed()) w->HandlePending(nullptr);
    if (!mainForm_->Closed()) return true;
    w.reset();
    SDL_Quit();
    ready_ = false;
    return false;
  });
  return 0;
}
#else
int TApplication::Loop() {
  Window window(mainForm_, Title, View);
  if (!window.Ok()) {
    std::fprintf(stderr, "paint-kettle: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  if (!window.ChoosePresenter()) return 1;
  window.Show();
  SDL_Event e;
  while (!mainForm_->Closed()) {
    // Without a running timer the loop sleeps until an event comes.
    const int wait = mainForm_->TimeToNextTimer(std::chrono::steady_clock::now());
    bool got = false;
    if (wait < 0) {
      if (!SDL_WaitEvent(&e)) {
        std::fprintf(stderr, "paint-kettle: lost the display: %s\n", SDL_GetError());
        DisplayLost();
        return 1;
      }
      got = true;
    } else {
      got = SDL_WaitEventTimeout(&e, wait) != 0;
    }
    window.HandlePending(got ? &e : nullptr);
  }
  return 0;
}
#endif
