// The X window's own size as the host reads it for full screen, on a real
// SDL window, compared with what the X server tells xwininfo: in a window,
// and after a desktop full-screen request (which on a bare Xvfb nothing
// honours, so SDL's own size is then the screen's while the window keeps
// its size). Needs a display and xwininfo; without them the test skips,
// unless REQUIRE_GL=1 makes that a failure.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl_host_x11.h"
#include "tests/platform/display_check.h"
#include "tests/support/hidden_gl_context.h"

// (The desktop bus's lasting allocation is suppressed in sdl_cursor_test.cpp,
// for the whole binary.)

namespace {

constexpr const char* kTitle = "vorlassa x11 size";

// Width and height of the window as xwininfo reports them; 0 x 0 on failure.
// (Found by its title: Xlib's own headers would clash with the test's.)
platform::Size XwininfoSize() {
  platform::Size s;
  const std::string command = std::string("xwininfo -name '") + kTitle + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return s;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    std::sscanf(line, " Width: %d", &s.width);
    std::sscanf(line, " Height: %d", &s.height);
  }
  pclose(pipe);
  return s;
}

void PumpFor(int milliseconds) {
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(milliseconds);
  while (SDL_GetTicks64() < end) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Delay(10);
  }
}

TEST(SdlHostX11Test, ReadsTheSizeTheXServerHasInAWindowAndInFullScreen) {
  EXPECT_FALSE(platform::X11WindowSize(nullptr).has_value());
  SKIP_WITHOUT_DISPLAY_AND("xwininfo");
  SDL_Window* window = SDL_CreateWindow(kTitle, 40, 30, 400, 300, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  PumpFor(200);

  struct Case {
    const char* name;
    Uint32 flags;
  };
  const Case cases[] = {{"in a window", 0}, {"after the desktop full-screen request", SDL_WINDOW_FULLSCREEN_DESKTOP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SDL_SetWindowFullscreen(window, c.flags), 0) << SDL_GetError();
    PumpFor(300);
    const platform::Size server = XwininfoSize();
    ASSERT_GT(server.width, 0) << "xwininfo gave no size";
    const std::optional<platform::Size> read = platform::X11WindowSize(window);
    ASSERT_TRUE(read.has_value()) << "Xlib's geometry call was not found or failed";
    EXPECT_EQ(read->width, server.width);
    EXPECT_EQ(read->height, server.height);
  }

  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window destroyed by another client: its destroy event marks it lost, and
// a later request about it (the geometry call) is an error that no longer
// ends the program.
TEST(SdlHostX11Test, AWindowDestroyedFromOutsideIsNotedNotFatal) {
  SKIP_WITHOUT_DISPLAY_AND("xdotool");
  constexpr const char* kDoomed = "vorlassa x11 doomed";
  SDL_Window* window = SDL_CreateWindow(kDoomed, 40, 30, 200, 100, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  platform::WatchForTheWindowsLoss(window);
  SDL_Event event;
  while (SDL_PollEvent(&event)) platform::NoteWindowSystemEvent(event);
  EXPECT_FALSE(platform::WindowLost());

  ASSERT_EQ(std::system((std::string("xdotool search --name '") + kDoomed + "' windowclose").c_str()), 0);
  const Uint64 end = SDL_GetTicks64() + 5000;
  while (!platform::WindowLost() && SDL_GetTicks64() < end) {
    while (SDL_PollEvent(&event)) platform::NoteWindowSystemEvent(event);
    SDL_Delay(10);
  }
  EXPECT_TRUE(platform::WindowLost()) << "the destroy event was not seen";
  EXPECT_FALSE(platform::X11WindowSize(window).has_value());

  platform::DestroyWatchedWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
