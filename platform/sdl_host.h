// The program's host: HostCore over SDL2 and an OpenGL 3.3 core context.
#pragma once

#include "platform/host_core.h"

struct SDL_Window;

namespace platform {

// The cursor in the window's client pixels (x right, y down), also beyond
// its edges. Without a window, the position on the screen.
Point SdlCursorClientPos(SDL_Window* window);

class SdlHost : public HostCore {
 public:
  SdlHost();
};

}  // namespace platform
