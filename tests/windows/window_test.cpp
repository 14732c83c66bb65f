// Windows only: what the back end sets on a real window (run under Wine in the cross build).
#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/sdl/windows.h"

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

}  // namespace
