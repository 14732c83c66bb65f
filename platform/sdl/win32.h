// What the program does differently on Windows, kept to the back end: the window's pen and
// touch settings, the command line's answers in a console or a message box, and the wide
// command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct SDL_Window;

namespace sdl::windows {

// Turns the pen's and the finger's press-and-hold (a right click after holding still) and the
// pen's flicks (quick strokes taken as Back and Forward) off for the window.
void PrepareWindow(SDL_Window* window);

// sdl::Arguments, sdl::Output, sdl::Errors and sdl::Finish on Windows
// (platform/sdl/application.h).
std::vector<std::string> Arguments(int argc, char** argv);
std::FILE* Output();
std::FILE* Errors();
int Finish(int status);

}  // namespace sdl::windows
