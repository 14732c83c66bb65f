// The signals that end a program on Linux, made to end this one through its close, so that the
// picture is kept.
//
// They are taken by a thread of their own (sigwait), with every other thread keeping them
// blocked, instead of by a handler: a handler only sets SDL's flag, and a signal that comes
// while the loop is between looking at that flag and going to sleep would be seen only at the
// next event, which with nothing to do may never come. The thread sets the same flag and then
// wakes the loop, whatever it was doing.
#include "platform/sdl/application.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

void (*quit)(int) = nullptr;  // SDL's handler of SIGTERM
sigset_t ending;
int wake[2] = {-1, -1};  // written once for each signal, for a loop that waits on the display
// While SDL runs: events may be queued. The program's end clears it before SDL_Quit.
std::mutex* running = new std::mutex;  // never destroyed: the thread may use it during exit
bool accepting = false;

// Does what SIGTERM does: SDL's flag set as its own handler sets it, then the loop woken. The
// event queued is one the loop passes over; SDL, seeing the flag as it wakes, sends its quit.
void Watch() {
  for (;;) {
    int sig = 0;
    if (sigwait(&ending, &sig) != 0) continue;
    std::lock_guard<std::mutex> lock(*running);
    if (!accepting) continue;
    quit(SIGTERM);
    const char byte = 0;
    if (wake[1] >= 0 && write(wake[1], &byte, 1) < 0) {
      // A full pipe already wakes the loop.
    }
    SDL_Event e = {};
    e.type = SDL_USEREVENT;
    SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);  // wakes a loop waiting in SDL
  }
}

}  // namespace

void sdl::EndOnSignals() {
  struct sigaction term;
  if (sigaction(SIGTERM, nullptr, &term) != 0 || (term.sa_flags & SA_SIGINFO) ||
      term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) {
    return;  // SDL does not turn SIGTERM into a close here either
  }
  quit = term.sa_handler;
  sigemptyset(&ending);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO)) continue;
    // SDL's own handlers (SIGTERM, SIGINT), and the others where they would end the process on
    // the spot; one the program was started with ignored stays ignored.
    if (old.sa_handler == quit || old.sa_handler == SIG_DFL) sigaddset(&ending, sig);
  }
  // A write to a closed pipe or socket fails with EPIPE instead of ending the program.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  if (pipe(wake) == 0) {
    for (const int fd : wake) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, O_NONBLOCK);
    }
  } else {
    wake[0] = wake[1] = -1;
  }
  // Blocked here before the thread starts, so that it and every thread made later have them
  // blocked and only sigwait takes them.
  if (pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0) return;
  {
    std::lock_guard<std::mutex> lock(*running);
    accepting = true;
  }
  std::thread(Watch).detach();
}

void sdl::StopSignals() {
  std::lock_guard<std::mutex> lock(*running);
  accepting = false;
}

int sdl::SignalWakeHandle() {
  return wake[0];
}

#else

void sdl::EndOnSignals() {}
void sdl::StopSignals() {}
int sdl::SignalWakeHandle() {
  return -1;
}

#endif
