// The signals that end a program on Linux, made to end this one through its close, so that the
// picture is kept.
#include "platform/sdl/application.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <signal.h>

#include <cerrno>

namespace {

void (*quit)(int) = nullptr;  // SDL's handler of SIGTERM

// Does what SIGTERM does. SDL's handler only sets a flag and sets itself again, both safe in a
// signal handler; the wait for events it interrupts then sends the quit event.
void AsTerm(int) {
  const int e = errno;
  quit(SIGTERM);
  errno = e;
}

}  // namespace

void sdl::EndOnSignals() {
  struct sigaction term;
  if (sigaction(SIGTERM, nullptr, &term) != 0 || (term.sa_flags & SA_SIGINFO) ||
      term.sa_handler == SIG_DFL || term.sa_handler == SIG_IGN) {
    return;  // SDL does not turn SIGTERM into a close here either
  }
  quit = term.sa_handler;
  for (const int sig : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction a = {};
    a.sa_handler = AsTerm;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
  }
  // A write to a closed pipe or socket fails with EPIPE instead of ending the program.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

#else

void sdl::EndOnSignals() {}

#endif
