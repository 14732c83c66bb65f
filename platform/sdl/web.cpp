// The back end in the browser. The browser owns the loop: the program's events are handled once
// for each frame it draws. The page (platform/sdl/web/index.html) turns Pointer Events into
// calls of pk_web_pointer in frame coordinates; keys still come through SDL. Only the parts of
// the frame that changed are put on the page's canvas.
#include "platform/sdl/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <spawn.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

TForm* theForm = nullptr;
std::function<void(bool)> undoButtonsInFrame;
std::function<bool()> theStep;
bool firstFrame = true;
// An idle page costs nothing: the loop pauses after a frame with no input, nothing shown and no
// timer, until input comes again.
bool paused = false;
bool woken = false;
bool presented = false;

// The frame as the canvas wants it: red, green, blue and an opaque alpha byte.
std::vector<std::uint32_t> staging;

// A press of the same button within this time and distance of the one before comes with
// ssDouble, as SDL counts them on the desktop; the form decides whether it is the second press
// of a double click.
constexpr double kDoubleClickMs = 500;
constexpr int kDoubleClickRadius = 2;
struct ClickState {
  double time = -1e9;
  int x = 0, y = 0, count = 0;
};
ClickState clicks[3];
TShiftState buttonsHeld = 0;

void Wake() {
  woken = true;
  if (!paused) return;
  paused = false;
  emscripten_resume_main_loop();
}

void Frame() {
  const bool input = woken;
  woken = false;
  presented = false;
  if (theStep && theStep()) {
    if (!input && !presented && theForm->TimeToNextTimer(std::chrono::steady_clock::now()) < 0) {
      paused = true;
      emscripten_pause_main_loop();
    }
    return;
  }
  emscripten_cancel_main_loop();
  theStep = nullptr;
  theForm = nullptr;
  buttonsHeld = 0;
  EM_ASM({
    if (Module["onProgramEnd"]) Module["onProgramEnd"]();
  });
}

// SDL listens to the canvas for mouse and touch input; the page gives us Pointer Events
// instead, so that mouse, pen and touch make the same strokes.
void TakePointerFromSDL() {
  const char* canvas = "#canvas";
  emscripten_set_mousedown_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, 0, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_mouseenter_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_mouseleave_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, 0, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, 0, nullptr);
}

}  // namespace

// Puts the part (x, y, w, h) of the RGBA frame at `pixels`, width x height, on the canvas
// (platform/sdl/web/library.js).
extern "C" void pk_web_put(const void* pixels, int width, int height, int x, int y, int w, int h);

extern "C" {

// A pointer event from the page, in frame coordinates: kind 0 a press, 1 a move, 2 a release;
// button as the DOM numbers it (0 left, 1 middle, 2 right) for a press or release; mods the
// Shift, Alt and Ctrl keys as bits 0, 1 and 2.
EMSCRIPTEN_KEEPALIVE void pk_web_pointer(int kind, int button, int mods, int x, int y) {
  if (!theForm || theForm->Closed()) return;
  Wake();
  const TShiftState keys = TShiftState(mods) & (ssShift | ssAlt | ssCtrl);
  if (kind == 1) {
    theForm->MouseMove(keys | buttonsHeld, x, y);
    return;
  }
  TMouseButton b;
  switch (button) {
    case 0:
      b = TMouseButton::mbLeft;
      break;
    case 1:
      b = TMouseButton::mbMiddle;
      break;
    case 2:
      b = TMouseButton::mbRight;
      break;
    default:
      return;
  }
  if (kind == 0) {
    if (buttonsHeld & ButtonFlag(b)) return;
    buttonsHeld |= ButtonFlag(b);
    ClickState& c = clicks[button];
    const double now = emscripten_get_now();
    if (now - c.time > kDoubleClickMs || std::abs(x - c.x) > kDoubleClickRadius ||
        std::abs(y - c.y) > kDoubleClickRadius) {
      c.count = 0;
    }
    c.time = now;
    c.x = x;
    c.y = y;
    ++c.count;
    theForm->MouseDown(b, keys | buttonsHeld | (c.count >= 2 ? ssDouble : 0), x, y);
  } else if (kind == 2) {
    if (!(buttonsHeld & ButtonFlag(b))) return;
    buttonsHeld &= ~ButtonFlag(b);
    theForm->MouseUp(b, keys | buttonsHeld, x, y);
  }
}

// A touch of several at once (with --multi-touch), in frame coordinates: kind 0 down, 1 a move,
// 2 up; id tells the touches apart.
EMSCRIPTEN_KEEPALIVE void pk_web_touch(int kind, int id, int x, int y) {
  if (!theForm || theForm->Closed()) return;
  Wake();
  if (kind == 0) theForm->TouchDown(id, x, y);
  if (kind == 1) theForm->TouchMove(id, x, y);
  if (kind == 2) theForm->TouchUp(id, x, y);
}

// The page's undo (0) or redo (1) button.
EMSCRIPTEN_KEEPALIVE void pk_web_undo(int redo) {
  if (!theForm || theForm->Closed()) return;
  Wake();
  theForm->KeyDown(redo ? 'Y' : 'Z', ssCtrl);
}

// The page has room for its own undo buttons (0) or not (1).
EMSCRIPTEN_KEEPALIVE void pk_web_undo_buttons(int inFrame) {
  if (!theForm || theForm->Closed() || !undoButtonsInFrame) return;
  Wake();
  undoButtonsInFrame(inFrame != 0);
}

// A key went down or up: SDL has it, and the loop handles it in the next frame.
EMSCRIPTEN_KEEPALIVE void pk_web_wake() {
  if (theForm) Wake();
}

// A browser page has no files and starts no programs: the asking of the desktop for its pictures
// folder (for --save, which the page never passes) is told so and falls back to its default.
int pipe(int[2]) {
  errno = ENOSYS;
  return -1;
}
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const[], char* const[]) {
  return ENOSYS;
}

}  // extern "C"

namespace sdl::web {

void TellUndoState(bool canUndo, bool canRedo) {
  EM_ASM(
      {
        if (Module["onUndoState"]) Module["onUndoState"]($0 != 0, $1 != 0);
      },
      canUndo, canRedo);
}

void OnUndoButtonsInFrame(std::function<void(bool)> handler) {
  undoButtonsInFrame = std::move(handler);
}

void RunLoop(TForm* form, std::function<bool()> step) {
  theForm = form;
  theStep = std::move(step);
  TakePointerFromSDL();
  EM_ASM({
    if (Module["onProgramStart"]) Module["onProgramStart"]();
  });
  emscripten_set_main_loop(Frame, 0, 1);
}

void Present(const TBitmap& frame, const std::vector<TRect>& parts) {
  const int w = frame.Width(), h = frame.Height();
  if (w <= 0 || h <= 0) return;
  if (staging.size() != std::size_t(w) * h) staging.assign(std::size_t(w) * h, 0xFF000000u);
  for (const TRect& part : parts) {
    const TRect r = Intersect(part, {0, 0, w, h});
    if (r.IsEmpty()) continue;
    for (int y = r.Top; y < r.Bottom; ++y) {
      const std::uint32_t* src = frame.Pixels() + std::size_t(y) * w;
      std::uint32_t* dst = staging.data() + std::size_t(y) * w;
      for (int x = r.Left; x < r.Right; ++x) dst[x] = src[x] | 0xFF000000u;
    }
    pk_web_put(staging.data(), w, h, r.Left, r.Top, r.Width(), r.Height());
    presented = true;
  }
  if (firstFrame) {
    firstFrame = false;
    EM_ASM({
      if (Module["onFirstFrame"]) Module["onFirstFrame"]();
    });
  }
}

}  // namespace sdl::web
