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

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);

// The watched window, and whether it is gone. Errors come from inside Xlib
// calls on the one thread, so plain statics serve.
Window s_watchedWindow = 0;
bool s_windowLost = false;
ErrorHandler s_previousErrorHandler = nullptr;

// A window destroyed from outside makes every later request on it fail
// (the renderer asks its size, the swap draws to it); the default handler
// would end the program on the first. Those errors only mark the window
// lost; any other error goes to the handler that was there before.
int NoteErrorOnTheWindow(Display* display, XErrorEvent* error) {
  if (s_watchedWindow && (s_windowLost || error->resourceid == s_watchedWindow)) {
    s_windowLost = true;
    return 0;
  }
  return s_previousErrorHandler ? s_previousErrorHandler(display, error) : 0;
}

}  // namespace

void WatchForTheWindowsLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* library = SDL_LoadObject("libX11.so.6");
  const auto setHandler =
      library ? reinterpret_cast<SetErrorHandlerFn>(SDL_LoadFunction(library, "XSetErrorHandler")) : nullptr;
  if (!setHandler) return;
  s_watchedWindow = info.info.x11.window;
  s_windowLost = false;
  const ErrorHandler previous = setHandler(NoteErrorOnTheWindow);
  if (previous != NoteErrorOnTheWindow) s_previousErrorHandler = previous;
  // The window's destruction arrives as an X event that SDL passes on only
  // as a window-system event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteWindowSystemEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && s_watchedWindow && x.xdestroywindow.window == s_watchedWindow) s_windowLost = true;
}

bool WindowLost() { return s_windowLost; }

void DestroyWatchedWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Display* display = nullptr;
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) display = info.info.x11.display;
  SDL_DestroyWindow(window);
  // The destruction of a window that is already gone fails; its error must
  // arrive while the handler above is in place, not at the display's close,
  // after SDL has put back the handler that ends the program.
  using SyncFn = int (*)(Display*, int);
  void* library = display ? SDL_LoadObject("libX11.so.6") : nullptr;
  const auto sync = library ? reinterpret_cast<SyncFn>(SDL_LoadFunction(library, "XSync")) : nullptr;
  if (sync) sync(display, 0);
  s_watchedWindow = 0;
}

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

void WatchForTheWindowsLoss(SDL_Window*) {}
void NoteWindowSystemEvent(const SDL_Event&) {}
bool WindowLost() { return false; }
void DestroyWatchedWindow(SDL_Window* window) { SDL_DestroyWindow(window); }
void LeaveWhenTheDisplayIsLost() {}
std::optional<Size> X11WindowSize(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace platform
