// Paint Kettle: a drawing and colouring program for young children.
#include <cstdio>
#include <cstring>

#include "app/form_main.h"
#include "platform/sdl/application.h"

#ifndef PAINT_KETTLE_VERSION
#define PAINT_KETTLE_VERSION "0"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: paint-kettle [--help] [--version]\n"
          "A drawing and colouring program for young children.\n"
          "Draw with the pencil, rub out with the eraser, pour colour with the paint kettle,\n"
          "pick colours from the palette and put down colouring pages from the thumbnails.\n"
          "Escape quits.\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("paint-kettle %s\n", PAINT_KETTLE_VERSION);
      return 0;
    }
    std::fprintf(stderr, "paint-kettle: unknown argument '%s' (try --help)\n", argv[i]);
    return 2;
  }

  if (!Application->Initialize()) return 1;
  Application->Title = "Paint Kettle";
  Application->CreateForm(FormMain);
  return Application->Run();
}
