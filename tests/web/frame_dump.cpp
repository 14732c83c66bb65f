// Writes the main window's composed frame, as the desktop program shows it, to a binary PPM
// file after the given pointer input: the browser tests compare the page's canvas with it.
//   pk_frame_dump OUT.ppm [move X Y | down X Y | up X Y]...
// Positions are window coordinates; down and up are the left button, as the back end reports
// them (the button held is in the shift state of the moves between them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_window.h"

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: pk_frame_dump OUT.ppm [move|down|up X Y]...\n");
    return 2;
  }
  const auto form = MakeMainWindow();
  TShiftState held = 0;
  for (int i = 2; i + 2 < argc; i += 3) {
    const std::string what = argv[i];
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
    } else {
      std::fprintf(stderr, "pk_frame_dump: unknown step '%s'\n", what.c_str());
      return 2;
    }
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
