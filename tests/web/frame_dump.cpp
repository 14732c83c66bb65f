// Writes the main window's composed frame, as the desktop program shows it, to a binary PPM
// file after the given pointer input: the browser tests compare the page's canvas with it.
//   pk_frame_dump OUT.ppm [move X Y | down X Y | up X Y | tdown|tmove|tup ID X Y |
//                          key|ctrl CODE REPEAT | option NAME 0 | wait MS 0]...
// Positions are window coordinates; down and up are the left button, as the back end reports
// them (the button held is in the shift state of the moves between them). tdown, tmove and tup
// are touch ID of several (with option multi-touch); key is a virtual key code, REPEAT 1 for a
// repeat, ctrl the same with Ctrl held; option is multi-touch, keyboard, sticky or undo-buttons,
// set from there on; wait moves the window's clock on by MS milliseconds (it stands still
// otherwise). The window is idle after each step, as the page is between frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pk_frame_dump OUT.ppm [STEP]...\n");
    return 2;
  }
  const auto form = MakeMainWindow();
  auto now = std::chrono::steady_clock::now();
  form->Clock = [&now] { return now; };
  TShiftState held = 0;
  for (int i = 2; i < argc; i += 3) {
    std::string what = argv[i];
    long id = 0;
    if (what == "tdown" || what == "tmove" || what == "tup") {
      if (i + 1 < argc) id = std::strtol(argv[++i], nullptr, 10);
    }
    if (i + 2 >= argc) {
      std::fprintf(stderr, "pk_frame_dump: step '%s' needs two values\n", what.c_str());
      return 2;
    }
    if (what == "option") {
      const std::string name = argv[i + 1];
      if (name == "multi-touch") form->MultiTouch = true;
      if (name == "keyboard") form->KeyboardPointer = true;
      if (name == "sticky") form->StickyPress = true;
      if (name == "undo-buttons") form->PutUndoButtons();
      form->Update();
      continue;
    }
    char* end1 = nullptr;
    char* end2 = nullptr;
    const long x = std::strtol(argv[i + 1], &end1, 10), y = std::strtol(argv[i + 2], &end2, 10);
    if (*end1 || *end2) {
      std::fprintf(stderr, "pk_frame_dump: bad position '%s %s'\n", argv[i + 1], argv[i + 2]);
      return 2;
    }
    if (what == "move") {
      form->MouseMove(held, int(x), int(y));
    } else if (what == "down") {
      held |= ssLeft;
      form->MouseDown(TMouseButton::mbLeft, held, int(x), int(y));
    } else if (what == "up") {
      held &= ~ssLeft;
      form->MouseUp(TMouseButton::mbLeft, held, int(x), int(y));
    } else if (what == "tdown") {
      form->TouchDown(id, int(x), int(y));
    } else if (what == "tmove") {
      form->TouchMove(id, int(x), int(y));
    } else if (what == "tup") {
      form->TouchUp(id, int(x), int(y));
    } else if (what == "wait") {
      now += std::chrono::milliseconds(x);
    } else if (what == "key") {
      form->KeyDown(WORD(x), 0, y != 0);
    } else if (what == "ctrl") {
      form->KeyDown(WORD(x), ssCtrl);
    } else {
      std::fprintf(stderr, "pk_frame_dump: unknown step '%s'\n", what.c_str());
      return 2;
    }
    form->Update();
    form->Idle();
    form->Update();
  }
  form->Update();
  const TBitmap& f = form->Frame();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", f.Width(), f.Height());
  for (int i = 0; i < f.Width() * f.Height(); ++i) {
    const TColor c = f.Pixels()[i];
    const unsigned char rgb[3] = {static_cast<unsigned char>(c & 0xFF),
                                  static_cast<unsigned char>((c >> 8) & 0xFF),
                                  static_cast<unsigned char>((c >> 16) & 0xFF)};
    std::fwrite(rgb, 1, 3, out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
