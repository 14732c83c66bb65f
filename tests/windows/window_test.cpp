// Windows only: what the back end sets on a real window (run under Wine in the cross build).
#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/sdl/win32.h"

namespace {

TEST(WindowsWindow, PressAndHoldAndFlicksAreOffForTheWindow) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Paint Kettle test", 0, 0, 80, 60, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
  const HWND hwnd = info.info.win.window;
  EXPECT_EQ(GetPropW(hwnd, L"MicrosoftTabletPenServiceProperty"), nullptr);

  sdl::windows::PrepareWindow(window);
  const auto flags =
      reinterpret_cast<ULONG_PTR>(GetPropW(hwnd, L"MicrosoftTabletPenServiceProperty"));
  EXPECT_EQ(flags & 0x00000001, 0x00000001u) << "TABLET_DISABLE_PRESSANDHOLD";
  EXPECT_EQ(flags & 0x00010000, 0x00010000u) << "TABLET_DISABLE_FLICKS";
  EXPECT_EQ(flags & ~ULONG_PTR(0x00010001), 0u) << "nothing else turned off";

  SDL_DestroyWindow(window);
  SDL_Quit();
}

// The visible dialog (class #32770) of the process `pid`, or nullptr.
HWND DialogOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[16] = {};
        GetClassNameW(hwnd, name, 16);
        if (owner != s.pid || !IsWindowVisible(hwnd) || std::wstring(name) != L"#32770") {
          return TRUE;
        }
        s.found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Started as Explorer starts a shortcut, with neither a console nor standard handles, the program
// shows its one line in a message box: the test reads the box's text, presses OK, and takes the
// exit status. PK_PROGRAM names the packed paint-kettle.exe.
TEST(WindowsWindow, WithoutAConsoleTheAnswerOrTheComplaintShowsInAMessageBox) {
  const char* program = std::getenv("PK_PROGRAM");
  if (!program || !*program) GTEST_SKIP() << "PK_PROGRAM names no paint-kettle.exe";
  struct Case {
    const wchar_t* arguments;
    const wchar_t* videoDriver;
    const char* shown;
    DWORD status;
  };
  const Case cases[] = {
      {L"--frobnicate", nullptr, "paint-kettle: unrecognized option '--frobnicate'", 2},
      {L"--scale=9", nullptr, "paint-kettle: invalid scale '9'", 2},
      {L"", L"nonesuch", "paint-kettle: cannot open a window with the video driver 'nonesuch'", 1},
      {L"--version", nullptr, "paint-kettle 1.0.0", 0},
  };
  FreeConsole();  // as Explorer, no console that the program could attach to
  for (const Case& c : cases) {
    SCOPED_TRACE(pk::Utf8Of(c.arguments) + " " + pk::Utf8Of(c.videoDriver));
    SetEnvironmentVariableW(L"SDL_VIDEODRIVER", c.videoDriver);
    std::wstring line = L"\"" + pk::WideOf(program) + L"\" " + c.arguments;
    STARTUPINFOW start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;  // and all three of them none
    PROCESS_INFORMATION p = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                               nullptr, nullptr, &start, &p))
        << GetLastError();
    SetEnvironmentVariableW(L"SDL_VIDEODRIVER", nullptr);
    HWND box = nullptr;
    for (int i = 0; i < 600 && !box; ++i) {
      box = DialogOf(p.dwProcessId);
      if (!box && WaitForSingleObject(p.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    wchar_t text[2000] = {}, title[100] = {};
    if (box) {
      Sleep(100);  // the box filled in
      GetDlgItemTextW(box, 0xFFFF, text, 2000);
      GetWindowTextW(box, title, 100);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    const bool ended = WaitForSingleObject(p.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(p.hProcess, 99);
    DWORD status = 99;
    GetExitCodeProcess(p.hProcess, &status);
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    ASSERT_NE(box, nullptr) << "no message box; the program ended with " << status;
    EXPECT_EQ(pk::Utf8Of(title), "Paint Kettle");
    EXPECT_EQ(pk::Utf8Of(text).rfind(c.shown, 0), 0u) << pk::Utf8Of(text);
    EXPECT_TRUE(ended) << "still running after OK";
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
