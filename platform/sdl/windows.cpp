// Windows only: the window's pen and touch settings, and the command line's answers in the
// console the program was started from.
#include "platform/sdl/windows.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <cstdio>

namespace {

// The tablet service's per-window settings: a property on the window, read by Windows when a
// pen or finger comes down on it.
constexpr wchar_t kTabletProperty[] = L"MicrosoftTabletPenServiceProperty";
constexpr DWORD kDisablePressAndHold = 0x00000001;  // TABLET_DISABLE_PRESSANDHOLD
constexpr DWORD kDisableFlicks = 0x00010000;        // TABLET_DISABLE_FLICKS

// A GUI program has no console of its own. Started from one (cmd, PowerShell), --help and
// --version answer there, as they do on Linux; where the output is already redirected (a pipe
// or a file) it stays where it goes, and started from Explorer there is nothing to attach to.
bool AttachParentConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) return false;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  std::FILE* f = nullptr;
  freopen_s(&f, "CONOUT$", "w", stdout);
  freopen_s(&f, "CONOUT$", "w", stderr);
  return true;
}

// Runs before main reads the command line.
const bool consoleAttached = AttachParentConsole();

}  // namespace

namespace sdl::windows {

void PrepareWindow(SDL_Window* window) {
  (void)consoleAttached;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  const HWND hwnd = info.info.win.window;
  // The property's name is registered as an atom first, as the tablet service expects.
  const ATOM atom = GlobalAddAtomW(kTabletProperty);
  SetPropW(hwnd, kTabletProperty,
           reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(kDisablePressAndHold | kDisableFlicks)));
  if (atom) GlobalDeleteAtom(atom);
}

}  // namespace sdl::windows
