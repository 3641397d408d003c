// The program's host: HostCore over SDL2 and an OpenGL 3.3 core context.
#pragma once

#include "platform/host_core.h"

namespace platform {

class SdlHost : public HostCore {
 public:
  SdlHost();
};

}  // namespace platform
