#include "platform/sdl_host_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstring>

namespace platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

using GetGeometryFn = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                                 unsigned*);

// Looked up once in the Xlib that SDL itself loaded, so the program links no
// X library; the handle is kept for the process.
GetGeometryFn GetGeometry() {
  static const GetGeometryFn function = [] {
    void* library = SDL_LoadObject("libX11.so.6");
    return library ? reinterpret_cast<GetGeometryFn>(SDL_LoadFunction(library, "XGetGeometry")) : nullptr;
  }();
  return function;
}

using IOErrorHandler = int (*)(Display*);
using SetIOErrorHandlerFn = IOErrorHandler (*)(IOErrorHandler);

// Xlib's own handler calls exit(), whose static destructors then ask the lost
// server to destroy the window and wait for its answer for ever, a core
// spinning. Nothing is left to draw to: say so and leave at once (stored
// files are only ever replaced by a complete renamed copy).
int LeaveOnLostDisplay(Display*) {
  static const char kMessage[] = "vorlassa: lost the connection to the display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, std::strlen(kMessage));
  _exit(kExitFailure);
}

}  // namespace

void LeaveWhenTheDisplayIsLost() {
  void* library = SDL_LoadObject("libX11.so.6");
  const auto setHandler =
      library ? reinterpret_cast<SetIOErrorHandlerFn>(SDL_LoadFunction(library, "XSetIOErrorHandler")) : nullptr;
  if (setHandler) setHandler(LeaveOnLostDisplay);
}

std::optional<Size> X11WindowSize(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const GetGeometryFn getGeometry = GetGeometry();
  if (!getGeometry || !info.info.x11.display || !info.info.x11.window) return std::nullopt;
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth))
    return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

#else

void LeaveWhenTheDisplayIsLost() {}
std::optional<Size> X11WindowSize(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace platform
