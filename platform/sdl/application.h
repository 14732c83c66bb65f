// The back end over SDL2: the application object, which starts the window system, creates the
// main window and runs the loop. The window's input is in input.h, the ways of showing its frame
// in presenter.h and the presenters beside it. Only the files of this folder include SDL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/raster/raster.h"
#include "platform/view.h"

class TApplication {
 public:
  // Connects to the display; false, with a message on stderr, when there is none.
  bool Initialize();
  // Creates a window; the first one created becomes the main window.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>();
    ref = form.get();
    if (form->OnCreate) form->OnCreate(form.get());
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
  }
  // Shows the main window and handles events until it closes. Returns the exit status: 0, or 1
  // when the window could not be made.
  int Run();
  // The title the desktop shows in its task switcher.
  const char* Title = "";
  // How large the main window's frame shows and whether it covers the screen; set before Run.
  TViewRequest View;

  ~TApplication();

  // The display is gone: the main window is closed at once (its OnClose runs, without a display)
  // before the program ends.
  void DisplayLost();

 private:
  int Loop();

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool ready_ = false;
};

extern TApplication* Application;

struct SDL_Window;

namespace sdl {

// The command line's words in UTF-8: argv itself, except on Windows, where they are read from the
// system's wide command line (argv there holds them in the code page, which loses letters).
std::vector<std::string> Arguments(int argc, char** argv);
// Where the program's answers (--help, --version) and its complaints go: stdout and stderr,
// except on Windows in a program started without a console (from a shortcut, by Explorer)
// whose output goes nowhere: there, files of their own that Finish shows.
std::FILE* Output();
std::FILE* Errors();
// Returns `status`, the program's exit status. First, on Windows, a program started without a
// console shows in a message box what nobody would see otherwise: its complaint when it fails,
// the answer to --help or --version when it does not.
int Finish(int status);

// From now on a broken X connection (the server gone, or the connection closed by it) ends the
// program at once with one line on stderr and status 1, after calling `before` (which must not
// talk to the display). Nothing where Xlib is not built in.
void OnLostX11Display(void (*before)());
// X errors reach Xlib's own handler through ours, which SDL keeps as the one to put back when it
// ends; called before SDL starts its video. Once OnX11WindowGone is called they are ignored: SDL
// wakes its own loop through a second connection, whose last message may reach the server after
// the window was destroyed, and Xlib's handler would then end a clean close with status 1.
void HandleX11Errors();
void OnX11WindowGone();
// For a window on X: the releases of keys other than the modifiers, the arrows, Space and Enter
// are dropped as they are read from the server. SDL looks through the whole queue of X events at
// every key release, so under a flood of input with keys in it the queue grows and each release
// costs more, without end; the program uses releases only through SDL's state of Shift, Ctrl and
// Alt, and of the keys of the keyboard's pointer (--keyboard), whose presses after a release
// are fresh ones, not repeats.
void DropX11KeyReleases(SDL_Window* window);
// From now on SIGHUP (a closed terminal, the end of a session), SIGQUIT, SIGUSR1 and SIGUSR2 end
// the program as SIGTERM does, through SDL's handler of SIGTERM, which asks for SDL's quit event:
// the window closes and the picture is kept first. Their default would end the process on the
// spot; one the program was started with ignored stays ignored. SIGPIPE is ignored. Called once
// SDL's events have started; nothing where there are no such signals.
void EndOnSignals();

}  // namespace sdl
