// What the program does differently on Windows, kept to the back end: the window's pen and
// touch settings, and the console for the command line's answers.
#pragma once

struct SDL_Window;

namespace sdl::windows {

// Turns the pen's and the finger's press-and-hold (a right click after holding still) and the
// pen's flicks (quick strokes taken as Back and Forward) off for the window.
void PrepareWindow(SDL_Window* window);

}  // namespace sdl::windows
