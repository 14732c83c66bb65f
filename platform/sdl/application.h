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
struct SDL_SysWMmsg;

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
// For a window on X, part of the input is read from the X events themselves, where SDL's
// handling of them would cost more and more under a flood: SDL reports each X event as a
// window-system event (SDL_SYSWMEVENT, to the event filter) just before the events it makes of
// it, and X11EventInput reads from those the Shift, Ctrl and Alt held and whether a key press
// repeats a held key. Key releases, the pointer entering or leaving the window with a button
// held, and the keys' state sent after an entry are dropped as they are read from the server:
// SDL looks through the whole queue of X events at every key release, so under a flood with keys
// in it the queue would grow and each release cost more, without end; and it answers each
// crossing of the window's edge with several round trips to the server. Changes of the screen
// (RandR) are listened for too (X11ScreenChanged). False, and nothing changed, for a window
// elsewhere.
bool TakeX11Input(SDL_Window* window);
// The Shift, Ctrl and Alt held at the X pointer or key event of a window-system event and, for a
// key press, whether it repeats the key held down; false for any other event.
bool X11EventInput(const SDL_SysWMmsg& msg, TShiftState& shift, bool& repeat);
// Whether a window-system event tells of a change of the X screen's size or of its outputs.
bool X11ScreenChanged(const SDL_SysWMmsg& msg);
// The first display of the window's X screen as it is now, measured as SDL measures it when it
// starts (and keeps from then on): false where the window is not on X.
bool X11Display(SDL_Window* window, TDisplay& display);
// Moves and sizes a window on X to r (screen coordinates), also in full screen, where SDL would
// keep the size of the screen it found at its start.
void CoverX11Screen(SDL_Window* window, const TRect& r);
// From now on SIGHUP (a closed terminal, the end of a session), SIGQUIT, SIGUSR1 and SIGUSR2 end
// the program as SIGTERM and SIGINT do, through SDL's quit event: the window closes and the
// picture is kept first. Their default would end the process on the spot; one the program was
// started with ignored stays ignored. SIGPIPE is ignored. They are taken by a thread of the back
// end's, which wakes the loop wherever it waits. Called once SDL's events have started; nothing
// where there are no such signals.
void EndOnSignals();
// No signal asks for SDL's quit any more: called before SDL is shut down.
void StopSignals();
// For a loop that waits on the display itself: a file descriptor (not blocking) that becomes
// readable when a signal has asked for the quit, or -1. The waiter reads what it holds.
int SignalWakeHandle();

}  // namespace sdl
