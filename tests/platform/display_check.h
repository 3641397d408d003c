#pragma once
// The platform tests that open real SDL windows need a display and one
// command-line tool that talks to it; without them they skip, unless
// REQUIRE_GL=1 makes that a failure.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/hidden_gl_context.h"

// Why the test cannot run ("" when it can); starts SDL's video when it can.
inline std::string WhyNoDisplayWith(const char* tool) {
  if (!std::getenv("DISPLAY")) return "no DISPLAY";
  if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
    return std::string("no ") + tool;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
  return "";
}

#define SKIP_WITHOUT_DISPLAY_AND(tool)                             \
  do {                                                             \
    const std::string why = WhyNoDisplayWith(tool);                \
    if (!why.empty()) {                                            \
      if (HiddenGlRequired()) FAIL() << "no display: " << why;     \
      GTEST_SKIP() << "no display: " << why;                       \
    }                                                              \
  } while (0)
