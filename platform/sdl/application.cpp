// The application over SDL2: one borderless window showing the main form's frame.
// Only this folder talks to SDL; everything else runs without a display.
#include "platform/sdl/application.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/texture_presenter.h"

namespace {

TApplication theApplication;

TShiftState ModifierState() {
  const SDL_Keymod m = SDL_GetModState();
  TShiftState s = 0;
  if (m & KMOD_SHIFT) s |= ssShift;
  if (m & KMOD_ALT) s |= ssAlt;
  if (m & KMOD_CTRL) s |= ssCtrl;
  return s;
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

class Window {
 public:
  Window(TForm* form, const char* title) : form_(form) {
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, form->Width(),
                               form->Height(), SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  }
  ~Window() {
    texture_.reset();  // the renderer goes before its window
    if (window_) SDL_DestroyWindow(window_);
  }
  bool Ok() const { return window_ != nullptr; }

  // Chooses how the frame reaches the screen: the window's own framebuffer where the driver and
  // the screen have one (X11 at depths 15, 16 and 24), otherwise an SDL renderer. False, with one
  // line on stderr saying why, when neither can be had: a window that shows nothing is no use.
  bool ChoosePresenter() {
    if (!SDL_GetWindowSurface(window_)) {
      const std::string noSurface = SDL_GetError();
      std::string why;
      texture_ = sdl::TexturePresenter::Create(window_, form_->Width(), form_->Height(), why);
      if (!texture_) {
        std::fprintf(stderr,
                     "paint-kettle: cannot show the picture with the %s video driver: no window "
                     "surface (%s) and %s\n",
                     SDL_GetCurrentVideoDriver(), noSurface.c_str(), why.c_str());
        return false;
      }
    }
    // Set here, as making the renderer may have made the window again.
    if (const TBitmap& icon = form_->Icon; icon.Width() > 0) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<std::uint32_t*>(icon.Pixels()), icon.Width(), icon.Height(), 32,
          icon.Width() * 4, SDL_PIXELFORMAT_ABGR8888);
      if (s) {
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
      }
    }
    return true;
  }

  void Show() {
    form_->Show();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    form_->Update();
    PresentAll();
  }

  void Handle(const SDL_Event& e) {
    TMouseButton b;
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
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (!ToButton(e.button.button, b)) break;
        if (b == TMouseButton::mbLeft) SDL_CaptureMouse(SDL_TRUE);
        form_->MouseDown(b,
                         ModifierState() | ButtonState(SDL_GetMouseState(nullptr, nullptr)) |
                             (e.button.clicks % 2 == 0 ? ssDouble : 0),
                         e.button.x, e.button.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (!ToButton(e.button.button, b)) break;
        form_->MouseUp(b, ModifierState() | ButtonState(SDL_GetMouseState(nullptr, nullptr)),
                       e.button.x, e.button.y);
        if (b == TMouseButton::mbLeft) SDL_CaptureMouse(SDL_FALSE);
        break;
      case SDL_MOUSEMOTION:
        form_->MouseMove(ModifierState() | ButtonState(e.motion.state), e.motion.x, e.motion.y);
        break;
      case SDL_KEYDOWN:
        form_->KeyDown(VirtualKey(e.key.keysym.sym), ModifierState());
        break;
      default:
        break;
    }
  }

  // Sends what changed to the screen: only the composed parts, unless the window was exposed.
  void Present() {
    const std::vector<TRect> parts = form_->Update();
    if (texture_) {
      // An exposed window needs only the texture drawn again.
      if (!parts.empty() || presentAll_) texture_->Present(form_->Frame(), parts);
      presentAll_ = false;
      return;
    }
    if (presentAll_) {
      PresentAll();
      return;
    }
    if (parts.empty()) return;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    rects_.clear();
    for (const TRect& r : parts) {
      if (Copy(s, r)) rects_.push_back({r.Left, r.Top, r.Width(), r.Height()});
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  }

 private:
  void PresentAll() {
    presentAll_ = false;
    if (texture_) {
      texture_->Present(form_->Frame(), {{0, 0, form_->Width(), form_->Height()}});
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;
    Copy(s, {0, 0, form_->Width(), form_->Height()});
    SDL_UpdateWindowSurface(window_);
  }

  bool Copy(SDL_Surface* s, TRect r) {
    r = Intersect(r, {0, 0, s->w, s->h});
    r = Intersect(r, {0, 0, form_->Frame().Width(), form_->Frame().Height()});
    if (r.IsEmpty()) return false;
    return sdl::CopyFrame(form_->Frame(), r, s->format->format, s->pixels, s->pitch);
  }

  TForm* form_;
  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> rects_;
  bool presentAll_ = false;
  std::unique_ptr<sdl::TexturePresenter> texture_;  // only where there is no window surface
};

}  // namespace

namespace sdl {

std::uint32_t FormatXRGB8888() {
  return SDL_PIXELFORMAT_XRGB8888;
}

bool CopyFrame(const TBitmap& frame, const TRect& r, std::uint32_t format, void* pixels,
               int pitch) {
  const std::uint32_t* src = frame.Pixels() + std::size_t(r.Top) * frame.Width() + r.Left;
  auto* dst = static_cast<Uint8*>(pixels) + std::size_t(r.Top) * pitch +
              std::size_t(r.Left) * SDL_BYTESPERPIXEL(format);
  return SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_XBGR8888, src, frame.Width() * 4,
                           format, dst, pitch) == 0;
}

}  // namespace sdl

TApplication* Application = &theApplication;

namespace {

// What the video driver needs once it is started.
void Started() {
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") sdl::OnLostX11Display();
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
  // The window has no border, so Wayland needs no decorations drawn by the program.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "paint-kettle: cannot start: %s\n", SDL_GetError());
    return false;
  }
  ready_ = true;
  // A driver asked for by name is used as it is; an empty name counts as none. Otherwise only a
  // real display will do: SDL would fall back to drawing off screen, where nobody sees the window.
  if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return Started(), true;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return Started(), true;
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
  SDL_Quit();
  ready_ = false;
  return status;
}

int TApplication::Loop() {
  Window window(mainForm_, Title);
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
        return 1;
      }
      got = true;
    } else {
      got = SDL_WaitEventTimeout(&e, wait) != 0;
    }
    if (got) {
      window.Handle(e);
      while (!mainForm_->Closed() && SDL_PollEvent(&e)) window.Handle(e);
    }
    if (!mainForm_->Closed()) mainForm_->RunTimers(std::chrono::steady_clock::now());
    if (!mainForm_->Closed()) window.Present();
  }
  return 0;
}
