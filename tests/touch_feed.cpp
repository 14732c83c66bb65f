// The program with touches fed to it as SDL finger events through the back end's own event
// filter (SDL_PushEvent runs it, as SDL's reading of the window system does), for
// tests/access_window.py: Xvfb has no touch. Takes the program's options and reads lines
// "down|move|up ID X Y" on stdin, X and Y from 0 to 1 across the window, as SDL gives them.
// With --fullscreen, the undo buttons as the program has them there.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/form_main.h"
#include "app/options.h"
#include "platform/sdl/application.h"

namespace {

// Pushes the finger event of one line; false for a line that is not one.
bool Push(const std::string& line) {
  char kind[8] = {};
  long long id = 0;
  float x = 0, y = 0;
  if (std::sscanf(line.c_str(), "%7s %lld %f %f", kind, &id, &x, &y) != 4) return false;
  SDL_Event e{};
  const std::string k = kind;
  e.type = k == "down" ? SDL_FINGERDOWN : k == "up" ? SDL_FINGERUP : SDL_FINGERMOTION;
  e.tfinger.timestamp = SDL_GetTicks();
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1;
  return SDL_PushEvent(&e) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLine command = ReadCommandLine(argc, argv, stdout, stderr);
  if (!command.Start) return command.Status;
  if (!Application->Initialize()) return 1;
  Application->Title = "Paint Kettle";
  const TOptions& options = command.Options;
  Application->View = {options.Scale, options.FullScreen};
  Application->CreateForm(FormMain);
  FormMain->MultiTouch = options.MultiTouch;
  if (options.FullScreen) {
    // The undo buttons as the program puts them in full screen: beside the frame where it can.
    FormMain->PutUndoButtons();
    FormMain->BandControls = {FormMain->ImageUNDO, FormMain->ImageREDO};
    FormMain->OnBand = [](bool inBand) { FormMain->PutUndoButtons(!inBand); };
  }
  TTimer feed(FormMain);
  feed.Interval = 5;
  std::string buffer;
  feed.OnTimer = [&](TObject*) {
    pollfd p{0, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      char chunk[512];
      const ssize_t n = read(0, chunk, sizeof chunk);
      if (n <= 0) {
        feed.SetEnabled(false);
        break;
      }
      buffer.append(chunk, std::size_t(n));
    }
    for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
      if (!Push(buffer.substr(0, end))) std::fprintf(stderr, "touch_feed: bad line\n");
      buffer.erase(0, end + 1);
    }
  };
  feed.SetEnabled(true);
  return Application->Run();
}
