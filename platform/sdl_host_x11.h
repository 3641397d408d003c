// What the host asks of Xlib itself: the X window's own size, asked of the X
// server, and a prompt exit when that server goes away. Desktop full screen
// is a request to the window manager: with none (a bare X server) the window keeps
// its size while SDL reports the desktop's, and a device reset to SDL's size
// would show only a corner of the picture, with the cursor's aim off. Kept
// apart from the rest of the host because Xlib's macros (None, Status, Bool)
// would clash with the drawing device's names.
#pragma once

#include <optional>

#include "platform/host.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

// The window's client size as the X server has it; nothing when the window
// is not an X11 window or the server cannot be asked.
std::optional<Size> X11WindowSize(SDL_Window* window);

// From now on the window's destruction from outside (its destroy event, or
// an X error about it) is noted instead of ending the program, and the
// window-system events that report it are delivered.
void WatchForTheWindowsLoss(SDL_Window* window);
// Notes the window's destruction when the event reports it.
void NoteWindowSystemEvent(const SDL_Event& event);
// The watched window was destroyed from outside.
bool WindowLost();
// SDL_DestroyWindow, with the errors about a window that is already gone
// taken before the display can close.
void DestroyWatchedWindow(SDL_Window* window);

// From now on a lost connection to the X server ends the program at once
// with kExitFailure and a line on stderr, instead of hanging in its exit.
void LeaveWhenTheDisplayIsLost();

}  // namespace platform
