// A host for headless tests: the real HostCore loop over a scripted window
// system. The clock is manual, focus, size and minimising are scripted, sleep
// is recorded (and advances the clock), and every window-system call is
// logged in calls.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/controller.h"
#include "platform/host_core.h"

namespace platform {

struct FakeWindowState {
  // Clocks: seconds and milliseconds move together through Advance.
  double time = 0.0;
  uint32_t milli = 1000;
  bool sleepAdvancesClock = true;
  std::vector<int> sleeps;

  // Start-up results (ExitCode values).
  int startVideoResult = kExitOk;
  int createWindowResult = kExitOk;
  int createContextResult = kExitOk;
  DeviceCaps caps{4, 5, true, true, "Fake Renderer", "4.5 (Core Profile)"};

  // Window.
  bool windowExists = false;
  Size window{0, 0};          // client size while windowed
  Size desktop{1920, 1080};   // full-screen size
  bool fullScreen = false;
  bool minimised = false;
  bool zeroWhenMinimised = false;  // some systems report a 0 x 0 drawable then
  bool focused = true;
  bool grab = false;
  bool capture = false;
  bool cursorVisible = true;
  Point cursor{0, 0};
  int refreshRate = 0;
  bool fullScreenWorks = true;

  // Swap interval: the set can be made to fail.
  bool swapIntervalWorks = true;
  int swapInterval = 0;

  uint32_t modState = 0;
  uint32_t mouseButtons = 0;
  // A game controller's state, for a pad source that reads it (StickPad).
  PadState pad;
  std::deque<SDL_Event> events;
  // Run at every poll before an event is taken: the window system's state
  // as a pump leaves it (SDL updates the cursor, the modifiers, the buttons,
  // the focus and the pad while it pumps the pending events).
  std::function<void(FakeWindowState&)> onPump;
  std::vector<std::string> calls;
  int presents = 0;
  int liveDeviceResources = -1;  // -1: ask the installed gfx device
  bool windowShown = false;
};

// Holds the scripted state ahead of HostCore, so the backend can refer to it.
struct FakeWindowStateHolder {
  FakeWindowState fakeState;
};

class FakeHost : private FakeWindowStateHolder, public HostCore {
 public:
  FakeHost();
  // Installs itself as the current host until destroyed.
  ~FakeHost() override;

  FakeWindowState& state() { return fakeState; }
  const std::vector<std::string>& calls() const { return fakeState.calls; }

  // Init with these arguments (program name prepended), the window and the
  // device. Returns the first failing ExitCode, 0 on success.
  int Start(const std::vector<std::string>& args = {"-windowed"}, bool windowed = true, int width = 1280,
            int height = 720);

  void Advance(double seconds);
  // Advances the clock by dt, then runs one loop iteration.
  bool Frame(double dt);
  // Runs n frames of dt each; stops early when the loop ends. Returns frames run.
  int Frames(int n, double dt);
  // Runs frames of dt until every queued event is handed over (at most
  // `limit` frames); the loop hands them over a step at a time.
  int FramesUntilDelivered(double dt, int limit = 200);

  // Scripted events.
  void PushEvent(const SDL_Event& event) { fakeState.events.push_back(event); }
  void Resize(int width, int height);  // the user drags the window edge
  void SetMinimised(bool minimised);
  void SetFocus(bool focused);
  void Key(int scancode, bool down, uint16_t mod = 0, bool repeat = false);
  void Button(int sdlButton, bool down, int clicks = 1, int x = 10, int y = 10);
  void Wheel(float preciseY, bool flipped = false);
  void Quit();

  // Builders for hand-made SDL events.
  static SDL_Event KeyEvent(int scancode, bool down, uint16_t mod = 0, bool repeat = false);
  static SDL_Event ButtonEvent(int sdlButton, bool down, int clicks = 1, int x = 10, int y = 10);
  static SDL_Event WheelEvent(float preciseY, bool flipped = false, float preciseX = 0.0f);
  static SDL_Event WindowEvent(uint8_t windowEvent, int data1 = 0, int data2 = 0);
  static SDL_Event TextEvent(const char* utf8);
  // A pad button as the joystick's event, numbered as the pad state's
  // buttons (`which` is joystick 0).
  static SDL_Event PadButtonEvent(int button, bool down);

};

}  // namespace platform
