// pk_replay: replays pointer input on a main window without a display and prints the drawing
// area, so that a real-window test can compare what the program drew with what the same input
// must draw. Reads lines "m X Y" (a move with no button), "d X Y" (left press), "l X Y" (a move
// with the left button held), "u X Y" (left release), window coordinates, and "k KEY SHIFT" (the
// key with virtual key code KEY pressed with the keys and buttons SHIFT held, a TShiftState),
// from standard input; writes the area as a binary PPM picture to standard output.
#include <cstdio>

#include "app/main_window.h"

int main() {
  const auto made = MakeMainWindow();
  TFormMain& form = *made;
  char op = 0;
  int x = 0, y = 0;
  while (std::scanf(" %c %d %d", &op, &x, &y) == 3) {
    switch (op) {
      case 'm':
        form.MouseMove(0, x, y);
        break;
      case 'l':
        form.MouseMove(ssLeft, x, y);
        break;
      case 'd':
        form.MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        break;
      case 'u':
        form.MouseUp(TMouseButton::mbLeft, 0, x, y);
        break;
      case 'k':
        form.KeyDown(WORD(x), TShiftState(y));
        break;
      default:
        std::fprintf(stderr, "pk_replay: unknown input '%c'\n", op);
        return 2;
    }
  }
  form.Update();
  const TBitmap& area = form.AA->Image();
  std::printf("P6\n%d %d\n255\n", area.Width(), area.Height());
  for (int i = 0; i < area.Width() * area.Height(); ++i) {
    const TColor c = area.Pixels()[i];
    const unsigned char rgb[3] = {static_cast<unsigned char>(GetRValue(c)),
                                  static_cast<unsigned char>(GetGValue(c)),
                                  static_cast<unsigned char>(GetBValue(c))};
    std::fwrite(rgb, 1, 3, stdout);
  }
  return 0;
}
