// The application over SDL2: one borderless window showing the main form's frame.
// Only this folder talks to SDL; everything else runs without a display.
#include "platform/sdl/application.h"

#include <SDL.h>

#ifdef _WIN32
#include "platform/sdl/win32.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/input.h"
#include "platform/sdl/presenter.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web.h"
#endif

namespace {

TApplication theApplication;

// Why the video driver `name` did not start, for the one line the program prints: SDL's own
// reason, unless it only says that the driver is not available, which for X11 and Wayland means
// that nothing answers where the environment points.
std::string DriverFailure(std::string_view name) {
  const auto at = [](const char* variable, const char* unset) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(variable) + "=" + value : std::string(unset);
  };
  const std::string why = SDL_GetError();
  const bool unreached = why.empty() || why == std::string(name) + " not available";
  if (name == "x11") {
    const std::string server = at("DISPLAY", "DISPLAY (not set)");
    return unreached ? "no X server answers at " + server
                     : "the X server at " + server + ": " + why;
  }
  if (name == "wayland") {
    const std::string compositor = at("WAYLAND_DISPLAY", "wayland-0 (WAYLAND_DISPLAY is not set)");
    return unreached ? "no Wayland compositor answers at " + compositor
                     : "the Wayland compositor at " + compositor + ": " + why;
  }
  return why;
}

#ifndef __EMSCRIPTEN__
// The first display, as SDL reports it; a display it cannot measure is taken as one of the
// frame's own size.
TDisplay FirstDisplay(const TForm* form) {
  TDisplay display{{0, 0, form->Width(), form->Height()}, {}};
  SDL_Rect r;
  if (SDL_GetDisplayBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
    display.Bounds = Bounds(r.x, r.y, r.w, r.h);
  }
  if (SDL_GetDisplayUsableBounds(0, &r) == 0) display.Usable = Bounds(r.x, r.y, r.w, r.h);
  return display;
}

// Where the window goes on `display`, with a line on stderr when the scale asked for does not
// fit it.
TPlacement PlaceOnDisplay(const TForm* form, const TDisplay& display, const TViewRequest& request) {
  const TPlacement p = PlaceWindow(form->Width(), form->Height(), display, request);
  if (p.ScaleTooLarge) {
    const TRect& b = display.Bounds;
    if (request.FullScreen) {
      std::fprintf(sdl::Errors(),
                   "paint-kettle: scale %d does not fit the %dx%d screen; using %s\n",
                   request.Scale, b.Width(), b.Height(),
                   p.View.Scale > 0 ? std::to_string(p.View.Scale).c_str() : "a reduced frame");
    } else {
      std::fprintf(sdl::Errors(),
                   "paint-kettle: at scale %d the window (%dx%d) is larger than the %dx%d screen\n",
                   request.Scale, p.Window.Width(), p.Window.Height(), b.Width(), b.Height());
    }
  }
  return p;
}
#endif

class Window {
 public:
  Window(TForm* form, const char* title, const TViewRequest& request)
      : form_(form), request_(request) {
#ifdef __EMSCRIPTEN__
    // In the browser the page fits the canvas to its window: the canvas is the frame's size.
    (void)request;
    const TPlacement p{{0, 0, form->Width(), form->Height()},
                       FitView(form->Width(), form->Height(), form->Width(), form->Height(), 1)};
#else
    display_ = FirstDisplay(form);
    const TPlacement p = PlaceOnDisplay(form, display_, request);
#endif
    title_ = title;
    placed_ = p.Window;
    flags_ = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (request.FullScreen) flags_ |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = MakeWindow(flags_ | sdl::WindowFlags(Driver()));
    // After a change of the window's size the frame is fitted again, no larger than now, or in
    // full screen at the scale asked for.
    fitScale_ = request.FullScreen ? request.Scale : p.View.Scale;
    SetView(p.View);
    surfaceW_ = p.Window.Width();
    surfaceH_ = p.Window.Height();
    if (window_) input_ = std::make_unique<sdl::Input>(form_, window_, view_, bandAt_);
  }
  ~Window() {
    input_.reset();
    presenter_.reset();  // the presenter goes before its window
    if (window_) SDL_DestroyWindow(window_);
  }
  bool Ok() const {
    return window_ != nullptr;
  }

  // Chooses how the frame reaches the screen: the first of the ways for this video driver that
  // works. False, with one line on stderr saying why, when none can be had: a window that shows
  // nothing is no use.
  bool ChoosePresenter() {
    std::string whyNot;
    const char* asked = std::getenv("PAINT_KETTLE_PRESENTER");
    for (const sdl::Way way : sdl::PresenterOrder(Driver(), asked ? asked : "")) {
      std::string why;
      if (way == sdl::Way::Renderer && (SDL_GetWindowFlags(window_) & SDL_WINDOW_VULKAN)) {
        // The renderer makes an OpenGL window of its own: the window made for the presenters
        // before it is made again as a plain one.
        input_.reset();
        SDL_DestroyWindow(window_);
        window_ = MakeWindow(flags_);
        if (!window_) {
          whyNot += (whyNot.empty() ? "" : " and ") + std::string("no window: ") + SDL_GetError();
          break;
        }
        input_ = std::make_unique<sdl::Input>(form_, window_, view_, bandAt_);
      }
      presenter_ = sdl::MakePresenter(way, window_, view_.Area.Width(), view_.Area.Height(), why);
      if (presenter_) break;
      whyNot += (whyNot.empty() ? "" : " and ") + why;
    }
    if (!presenter_) {
      std::fprintf(sdl::Errors(),
                   "paint-kettle: cannot show the picture with the %s video driver: %s\n",
                   SDL_GetCurrentVideoDriver(), whyNot.c_str());
      return false;
    }
    waitsOnDisplay_ = presenter_->WaitsOnDisplay();
    // Set here, as making the presenter may have made the window again.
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
    input_->Start();
    PlaceBand();
    form_->Show();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    form_->Update();
    presenter_->Present(Shown(), {}, true);
    presentAll_ = false;
  }

  // Waits for the next event, at most `timeout` ms (without end when negative): true with it in
  // `e`, false when none came in time or (with `lost` set) the display is gone.
  //
  // Where the presenter waits on the window system itself (Wayland), the loop waits there and
  // takes what came with one SDL_PumpEvents: SDL 2, when an event is queued while it waits,
  // wakes itself with a round trip to the compositor, one for each move of a stroke. What SDL
  // has queued already is taken without reading the display again.
  bool Wait(SDL_Event& e, int timeout, bool& lost) {
    lost = false;
    if (!waitsOnDisplay_) {
      if (timeout >= 0) return SDL_WaitEventTimeout(&e, timeout) != 0;
      lost = !SDL_WaitEvent(&e);
      return !lost;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
      if (Queued(e)) return true;
      int left = -1;
      if (timeout >= 0) {
        const auto rest =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (rest.count() <= 0) return false;
        left = int(rest.count());
      }
      // SDL makes the repeats of a held key (Ctrl+Z held down) as it reads the display: while a
      // key is held the loop looks again every 10 ms.
      int keys = 0;
      const Uint8* state = SDL_GetKeyboardState(&keys);
      if (std::any_of(state, state + keys, [](Uint8 down) { return down != 0; })) {
        left = left < 0 ? 10 : std::min(left, 10);
      }
      const int got = presenter_->WaitForDisplay(left);
      SDL_PumpEvents();
      if (got < 0) {
        // SDL has read the broken connection once more, and may have made a quit of it.
        if (Queued(e)) return true;
        SDL_SetError("the connection to the display is broken");
        lost = true;
        return false;
      }
    }
  }

  // One round of the loop: the event `first` that woke it, when there is one, and every event
  // waiting after it; then the timers that are due, and what changed is shown.
  void HandlePending(const SDL_Event* first) {
    if (first) Handle(*first);
    SDL_Event e;
    bool more = true;
    // Where the loop waits on the display itself, the pump that woke it has read everything
    // that came.
    while (!form_->Closed() && (more = waitsOnDisplay_ ? Queued(e) : SDL_PollEvent(&e))) Handle(e);
    if (!more) input_->QueueEmpty();
    input_->Drain();
    if (!form_->Closed() && (input_->ScreenChanged() || displayChanged_)) FollowScreen();
    if (!form_->Closed()) form_->RunTimers(std::chrono::steady_clock::now());
    if (!form_->Closed()) Present();
    // After the present: taking or giving back the pointer is a round trip to the window system,
    // which the picture need not wait for. A click that came and went in one turn takes none.
    if (!form_->Closed()) CaptureWhilePressed();
    if (!form_->Closed() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
      form_->Idle();
      // What the idle work changed on screen (the undo buttons' looks) is shown before the
      // loop sleeps; nothing, when it changed nothing.
      if (!form_->Closed()) Present();
    }
  }

 private:
  static const char* Driver() {
#ifdef __EMSCRIPTEN__
    return "emscripten";
#else
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "";
#endif
  }

  SDL_Window* MakeWindow(Uint32 flags) const {
    return SDL_CreateWindow(title_, placed_.Left, placed_.Top, placed_.Width(), placed_.Height(),
                            flags);
  }

  void Handle(const SDL_Event& e) {
    if (!input_->Handle(e)) {
      switch (e.type) {
        case SDL_QUIT:
          form_->Close();
          break;
        case SDL_DISPLAYEVENT:
          displayChanged_ = true;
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
        default:
          break;
      }
    }
    input_->Drain();
  }

  // The next event SDL has queued, without reading the window system for more.
  static bool Queued(SDL_Event& e) {
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  }

  sdl::Picture Shown() const {
    return {form_->Frame(), view_, scaler_, form_->Color, &band_};
  }

  // Sends what changed to the screen: only the composed parts, unless the window was exposed.
  void Present() {
    // A presenter that cannot show before the screen's next frame has what changed composed
    // then, once.
    if (form_->Changed() && presenter_->Hold()) return;
    const std::vector<TRect> parts = form_->Update();
    if (!parts.empty() && BandLooksChanged()) presentAll_ = true;
    if (parts.empty() && !presentAll_ && !presenter_->Waiting()) return;
    FitToWindow();  // may find the window resized, and everything to show anew
    presenter_->Present(Shown(), presentAll_ ? parts_ : WindowParts(parts), presentAll_);
    presentAll_ = false;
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

  // The screen may have changed (its size, or a display come or gone): when the first display is
  // no longer the one the window was placed on, the window is placed and the frame scaled again
  // exactly as at the start. In full screen the window covers the display.
  void FollowScreen() {
    displayChanged_ = false;
#ifndef __EMSCRIPTEN__
    TDisplay display;
    if (!sdl::X11Display(window_, display)) display = FirstDisplay(form_);
    if (display.Bounds == display_.Bounds && display.Usable == display_.Usable) return;
    display_ = display;
    const TPlacement p = PlaceOnDisplay(form_, display, request_);
    placed_ = p.Window;
    if (request_.FullScreen) {
      // SDL would keep the size of the display it found at its start.
      sdl::CoverX11Screen(window_, placed_);
    } else {
      SDL_SetWindowSize(window_, placed_.Width(), placed_.Height());
      SDL_SetWindowPosition(window_, placed_.Left, placed_.Top);
    }
    fitScale_ = request_.FullScreen ? request_.Scale : p.View.Scale;
    SetView(p.View);
    surfaceW_ = placed_.Width();
    surfaceH_ = placed_.Height();
    presenter_->Resize(view_.Area.Width(), view_.Area.Height());
    PlaceBand();
#endif
  }

  // When the window's size is not the one the view was made for, fits the frame to it again;
  // everything is then shown anew.
  void FitToWindow() {
    int w = 0, h = 0;
    presenter_->OutputSize(w, h);
    if (w <= 0 || h <= 0 || (w == surfaceW_ && h == surfaceH_)) return;
    SetView(FitView(form_->Width(), form_->Height(), w, h, fitScale_));
    surfaceW_ = w;
    surfaceH_ = h;
    presenter_->Resize(view_.Area.Width(), view_.Area.Height());
    PlaceBand();
  }

  // ---- The controls in the band around the frame ----

  // Shows the form's band controls in the band where it has room for them, in full screen with a
  // presenter that draws them; tells the form when that changes.
  void PlaceBand() {
    const std::vector<TImage*>& controls = form_->BandControls;
    std::vector<TRect> at;
    if (request_.FullScreen && presenter_ && presenter_->ShowsBand() && controls.size() == 2 &&
        controls[0] && controls[1]) {
      at = PlaceBandControls(view_, surfaceW_, surfaceH_, controls[0]->Width(),
                             controls[0]->Height());
    }
    band_.clear();
    for (std::size_t i = 0; i < at.size(); ++i)
      band_.push_back({controls[i]->Picture->Bitmap, at[i]});
    bandAt_ = at;
    BandLooksChanged();
    presentAll_ = true;
    const bool inBand = !at.empty();
    if (inBand != inBand_) {
      inBand_ = inBand;
      if (form_->OnBand) form_->OnBand(inBand);
    }
  }

  // Whether a band control's look has changed since it was last shown; from now on it counts as
  // shown.
  bool BandLooksChanged() {
    bandLooks_.resize(band_.size());
    bool changed = false;
    for (std::size_t i = 0; i < band_.size(); ++i) {
      const TBitmap& look = *band_[i].look;
      const std::uint32_t* p = look.Pixels();
      const std::size_t n = std::size_t(look.Width()) * look.Height();
      if (bandLooks_[i].size() == n && std::equal(p, p + n, bandLooks_[i].begin())) continue;
      bandLooks_[i].assign(p, p + n);
      changed = true;
    }
    return changed;
  }

  // Keeps the pointer's moves and release coming while a press holds a control, even from
  // outside the window.
  void CaptureWhilePressed() {
    const bool capture = form_->Capturing();
    if (capture != captured_) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    captured_ = capture;
  }

  TForm* form_;
  const TViewRequest request_;
  const char* title_ = "";
  TRect placed_;
  // The display the window was placed on, and whether SDL has told of a display's change since.
  TDisplay display_;
  bool displayChanged_ = false;
  Uint32 flags_ = 0;
  SDL_Window* window_ = nullptr;
  bool presentAll_ = false;
  std::unique_ptr<sdl::Input> input_;
  std::unique_ptr<sdl::Presenter> presenter_;
  bool waitsOnDisplay_ = false;  // the presenter waits on the window system for the loop
  bool captured_ = false;
  TView view_;
  raster::Scaler scaler_;
  std::vector<TRect> parts_;
  int fitScale_ = 1;
  std::vector<sdl::BandControl> band_;
  std::vector<TRect> bandAt_;                          // where they show, for the input
  std::vector<std::vector<std::uint32_t>> bandLooks_;  // their looks as last shown
  bool inBand_ = false;
  int surfaceW_ = 0, surfaceH_ = 0;  // the window's size the view was made for
};

}  // namespace

TApplication* Application = &theApplication;

namespace sdl {

#ifdef _WIN32
std::vector<std::string> Arguments(int argc, char** argv) {
  return windows::Arguments(argc, argv);
}

std::FILE* Output() {
  return windows::Output();
}

std::FILE* Errors() {
  return windows::Errors();
}

int Finish(int status) {
  return windows::Finish(status);
}
#else
std::vector<std::string> Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

std::FILE* Output() {
  return stdout;
}

std::FILE* Errors() {
  return stderr;
}

int Finish(int status) {
  return status;
}
#endif

}  // namespace sdl

namespace {

// Starts SDL's video with the driver of that name. The program reads keys, never text: for X11,
// libX11 would parse the locale's whole compose table when SDL opens its input method (about
// 10 ms of the start and half a megabyte), so it gets an empty one. A table the user names is
// still read.
bool StartVideo(std::string_view driver) {
  SDL_ClearError();  // so that the reason for a failure is its own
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
  sdl::EndOnSignals();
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
    std::fprintf(sdl::Errors(), "paint-kettle: cannot start: %s\n", SDL_GetError());
    return false;
  }
  ready_ = true;
  // A driver asked for by name is used as it is; an empty name counts as none. Otherwise only a
  // real display will do: SDL would fall back to drawing off screen, where nobody sees the window.
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
    if (StartVideo(asked)) return Started(), true;
    std::fprintf(sdl::Errors(),
                 "paint-kettle: cannot open a window with the video driver '%s': %s\n", asked,
                 DriverFailure(asked).c_str());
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
  std::fprintf(sdl::Errors(), "paint-kettle: cannot open a window: no display found (%s)\n",
               failures.c_str());
  return false;
}

int TApplication::Run() {
  if (!ready_ || !mainForm_) return 1;
  const int status = Loop();
  sdl::OnX11WindowGone();
  sdl::StopSignals();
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
    std::fprintf(sdl::Errors(), "paint-kettle: cannot open a window: %s\n", SDL_GetError());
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
    std::fprintf(sdl::Errors(), "paint-kettle: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  if (!window.ChoosePresenter()) return 1;
  window.Show();
  SDL_Event e;
  while (!mainForm_->Closed()) {
    // Without a running timer the loop sleeps until an event comes.
    const int wait = mainForm_->TimeToNextTimer(std::chrono::steady_clock::now());
    bool lost = false;
    const bool got = window.Wait(e, wait, lost);
    if (lost) {
      std::fprintf(sdl::Errors(), "paint-kettle: lost the display: %s\n", SDL_GetError());
      DisplayLost();
      return 1;
    }
    window.HandlePending(got ? &e : nullptr);
  }
  return 0;
}
#endif
