// Windows only: the window's pen and touch settings, the command line's answers in the console
// the program was started from or else in a message box, and the wide command line.
#include "platform/sdl/win32.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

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

bool Nowhere(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE;
}

// Started without a console and without anything its output was redirected to (from a shortcut,
// by Explorer), the program writes its answers and complaints into temporary files of its own,
// gone when the program ends ("D"), for Finish to show.
std::FILE* output = stdout;
std::FILE* errors = stderr;

std::FILE* Capture() {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH || !GetTempFileNameW(folder, L"pk", 0, name)) return nullptr;
  std::FILE* f = _wfopen(name, L"w+D");
  if (!f) DeleteFileW(name);
  return f;
}

bool PrepareOutput() {
  if (AttachParentConsole()) return true;
  std::FILE* f = nullptr;
  if (Nowhere(STD_OUTPUT_HANDLE) && (f = Capture())) output = f;
  if (Nowhere(STD_ERROR_HANDLE) && (f = Capture())) errors = f;
  return false;
}

// What a captured stream holds (its first 4000 bytes), without the line ends at its end.
std::string Captured(std::FILE* stream) {
  if (stream == stdout || stream == stderr) return {};
  std::fflush(stream);
  std::rewind(stream);
  std::string text(4000, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  // A character cut in two by the limit goes, so that what is shown is still UTF-8.
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (text.size() - (start - 1) < length) text.resize(start - 1);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Runs before main reads the command line.
const bool consoleAttached = PrepareOutput();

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

std::vector<std::string> Arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> words;
  for (int i = 0; i < n; ++i) words.push_back(pk::Utf8Of(wide[i]));
  LocalFree(wide);
  return words;
}

std::FILE* Output() {
  return output;
}

std::FILE* Errors() {
  return errors;
}

int Finish(int status) {
  const std::string text = Captured(status == 0 ? output : errors);
  if (!text.empty()) {
    const std::wstring wide = pk::WideOf(text);
    MessageBoxW(nullptr, wide.empty() ? L"?" : wide.c_str(), L"Paint Kettle",
                MB_OK | MB_SETFOREGROUND | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
  }
  return status;
}

}  // namespace sdl::windows
