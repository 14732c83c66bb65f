// floor_sdl: the least an SDL2 window can do for what the program does, to measure it against.
// Built the way the program's back end is (borderless, the plain framebuffer, changed
// rectangles only), it shows a first frame like the program's (grey, a black border, a white
// 700 x 500 area, a navy swatch); while the left button is held each move paints a black
// 50 x 50 square around the pointer; a click in the area without a move fills the area with the
// next of four colours; Escape quits. A stand-alone measuring program: it includes none of the
// program's headers.
#include <SDL.h>

#include <vector>

namespace {

constexpr int kW = 800, kH = 600;
constexpr SDL_Rect kArea{90, 32, 700, 500};
constexpr Uint32 kFills[] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFFFF};

Uint32 Map(SDL_Surface* s, Uint32 rgb) {
  return SDL_MapRGB(s->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
}

void Fill(SDL_Surface* s, SDL_Rect r, Uint32 rgb) {
  SDL_FillRect(s, &r, Map(s, rgb));
}

void FirstFrame(SDL_Surface* s) {
  Fill(s, {0, 0, kW, kH}, 0x000000);
  Fill(s, {2, 2, kW - 4, kH - 4}, 0xD5D2D0);
  Fill(s, kArea, 0xFFFFFF);
  Fill(s, {13, 543, 62, 46}, 0x000080);
}

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("floor_sdl: %s", SDL_GetError());
    return 1;
  }
  SDL_Window* w =
      SDL_CreateWindow("Bare SDL window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!w) return 1;
  SDL_ShowWindow(w);
  SDL_RaiseWindow(w);
  SDL_Surface* s = SDL_GetWindowSurface(w);
  if (!s) return 1;
  FirstFrame(s);
  SDL_UpdateWindowSurface(w);

  std::vector<SDL_Rect> changed;
  bool held = false, moved = false, quit = false, all = false;
  int fill = 0;
  SDL_Event e;
  while (!quit && SDL_WaitEvent(&e)) {
    do {
      switch (e.type) {
        case SDL_QUIT:
          quit = true;
          break;
        case SDL_KEYDOWN:
          quit = e.key.keysym.sym == SDLK_ESCAPE;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED) all = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT) held = true, moved = false;
          break;
        case SDL_MOUSEMOTION:
          if (held) {
            SDL_Rect r{e.motion.x - 25, e.motion.y - 25, 50, 50}, in;
            moved = true;
            if (SDL_IntersectRect(&r, &kArea, &in)) {
              Fill(s, in, 0x000000);
              changed.push_back(in);
            }
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button != SDL_BUTTON_LEFT) break;
          if (held && !moved) {
            const SDL_Point p{e.button.x, e.button.y};
            if (SDL_PointInRect(&p, &kArea)) {
              Fill(s, kArea, kFills[fill++ % 4]);
              changed.push_back(kArea);
            }
          }
          held = false;
          break;
        default:
          break;
      }
    } while (!quit && SDL_PollEvent(&e));
    if (all) {
      SDL_UpdateWindowSurface(w);
      all = false;
    } else if (!changed.empty()) {
      SDL_UpdateWindowSurfaceRects(w, changed.data(), int(changed.size()));
    }
    changed.clear();
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
