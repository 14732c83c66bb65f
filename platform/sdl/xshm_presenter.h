// Shows a window's frame on an X screen that SDL has no window surface for (depth 30, with 10
// bits a channel, and any other true-colour depth of 32-bit pixels) through an image of our own
// in shared memory (MIT-SHM), converted by our own code into the visual's pixel format: no
// OpenGL. Only the changed parts are converted and sent. On a display across the network, where
// no memory can be shared, the image goes through the connection instead.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/sdl/presenter.h"

namespace sdl {

// Null, with the reason in `why`, where the window is not on X or its visual is not one this
// presenter converts to.
std::unique_ptr<Presenter> MakeXShmPresenter(SDL_Window* window, std::string& why);

}  // namespace sdl
