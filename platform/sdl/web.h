// The back end's part for the browser (built with emscripten only): the browser's own frame loop
// in place of the blocking one, pointer input from the page's Pointer Events, and the changed
// parts of the frame sent to the page's canvas.
#pragma once

#include <functional>
#include <vector>

#include "platform/controls.h"

namespace sdl::web {

// Hands the pointer to the page for `form` and runs `step` once for each frame the browser
// draws, until it returns false; then the page is told that the program has ended. Does not
// return to its caller, whose stack stays as it is.
void RunLoop(TForm* form, std::function<bool()> step);

// Undo and redo buttons of the page's own, beside the frame on a touch screen: the page is told
// what can be undone and redone, its buttons are Ctrl+Z and Ctrl+Y to the program, and where it
// has no room for them it asks for the window's own (`inFrame`) through the handler.
void TellUndoState(bool canUndo, bool canRedo);
void OnUndoButtonsInFrame(std::function<void(bool inFrame)> handler);

// Sends the parts `parts` of `frame` to the page's canvas.
void Present(const TBitmap& frame, const std::vector<TRect>& parts);

}  // namespace sdl::web
