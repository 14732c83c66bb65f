// The drawing the browser keeps between starts of the page: a reload, a tab the browser put away
// and brought back, the installed app or the browser closed and opened again. The page
// (platform/sdl/web/index.html) keeps it in IndexedDB as a PNG and hands it over at the start.
#pragma once

#include "platform/graphics.h"

namespace sdl::web {

// The drawing kept when the page started, into `picture`, opaque; false when there is none or
// what was kept is no picture.
bool KeptDrawing(TBitmap& picture);

// Hands `picture` to the page to keep, as PNG, in place of what it kept before. Nothing is shown
// when that fails, and nothing else is lost.
void KeepDrawing(const TBitmap& picture);

}  // namespace sdl::web
