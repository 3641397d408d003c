// The cursor position the game's aim and aim cursor read, on a real SDL
// window: after each warp of the pointer by another program (xdotool here,
// as the end-to-end runs move the mouse) the window's client position must
// follow at once. SDL's global mouse position is refreshed only by the
// devices' raw motion and SDL's own warps, so a read from it stays where the
// pointer was first seen. Needs a display (Xvfb is enough) and xdotool;
// without them the test skips, unless REQUIRE_GL=1 makes that a failure.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sdl_host.h"
#include "tests/platform/display_check.h"
#include "tests/support/hidden_gl_context.h"

// SDL's video start opens the desktop bus, whose library keeps one
// allocation for the life of the process; it is not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so"; }

namespace {

// Pumps events until the window has the mouse and SDL has seen the pointer
// at (x, y), at most about two seconds.
bool WaitForPointer(SDL_Window* window, int x, int y) {
  for (int i = 0; i < 200; ++i) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    int mx = -1, my = -1;
    SDL_GetMouseState(&mx, &my);
    if (SDL_GetMouseFocus() == window && mx == x && my == y) return true;
    SDL_Delay(10);
  }
  return false;
}

TEST(SdlCursorTest, FollowsEveryWarpOfThePointerOverTheWindow) {
  SKIP_WITHOUT_DISPLAY_AND("xdotool");
  SDL_Window* window = SDL_CreateWindow("vorlassa cursor", 40, 30, 400, 300, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  struct Case {
    const char* name;
    int x, y;
  };
  // Several positions in a row: the first read may still find a fresh
  // global position, the later ones must not depend on it.
  const Case cases[] = {
      {"upper left quarter", 60, 50},
      {"upper right, as an aim above and ahead of the car", 350, 40},
      {"lower left", 20, 280},
      {"back to the centre", 200, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    const std::string move = "xdotool mousemove " + std::to_string(wx + c.x) + " " + std::to_string(wy + c.y);
    ASSERT_EQ(std::system(move.c_str()), 0) << move;
    ASSERT_TRUE(WaitForPointer(window, c.x, c.y)) << "the window never saw the pointer there";
    const platform::Point p = platform::SdlCursorClientPos(window);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }

  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
