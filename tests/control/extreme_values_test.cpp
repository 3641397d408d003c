// Typed values at their extremes: the game's control on a fake host, every
// numeric console variable in turn set to 0, -1, 1e30, -1e30, NaN, the
// largest and the smallest int while frames run with the debug keys, then
// back to its value. The run must neither hang (a watchdog gives each frame a
// budget), nor overflow (the sanitizer build stops at the first report), nor
// crash, and it shuts down cleanly.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/console_variable.h"
#include "game/control/game_control.h"
#include "tests/control/started_engine.h"
#include "tests/support/booted_game.h"

namespace {

// Variables whose extreme values are not part of this run, and why.
struct Exemption {
  const char* name;
  const char* why;
};
const Exemption kExemptions[] = {
    {"timeScale", "has its own tests of the loop; a huge scale runs 64 steps a frame by design"},
};

bool IsExempt(const std::string& name) {
  for (const Exemption& e : kExemptions) {
    if (name == e.name) return true;
  }
  return false;
}

constexpr double kValues[] = {0.0, -1.0, 1e30, -1e30, std::numeric_limits<double>::quiet_NaN(), 2147483647.0,
                              -2147483648.0};

template <typename T>
T Saturate(double v) {
  if (std::isnan(v)) return T(0);
  if (v <= static_cast<double>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// Bytes of a variable's storage, 0 for codes that are not numbers.
std::size_t NumericSize(int type) {
  switch (type) {
    case ConsoleVariableType_Int8:
    case ConsoleVariableType_UInt8: return 1;
    case ConsoleVariableType_Int16:
    case ConsoleVariableType_UInt16: return 2;
    case ConsoleVariableType_Int:
    case ConsoleVariableType_UInt:
    case ConsoleVariableType_Float: return 4;
    case ConsoleVariableType_Double:
    case ConsoleVariableType_Vector2: return 8;
    case ConsoleVariableType_Float3: return 12;
    case ConsoleVariableType_Color: return 16;
    default: return 0;
  }
}

// Writes v into every component, as a stored value of that type (integers
// saturate, NaN stores 0 in them).
void Store(void* address, int type, double v) {
  const auto floats = [&](int n) {
    auto* f = static_cast<float*>(address);
    for (int i = 0; i < n; ++i) f[i] = static_cast<float>(std::isnan(v) ? NAN : std::fmax(std::fmin(v, 3.4e38), -3.4e38));
  };
  switch (type) {
    case ConsoleVariableType_Int8: *static_cast<int8_t*>(address) = Saturate<int8_t>(v); break;
    case ConsoleVariableType_UInt8: *static_cast<uint8_t*>(address) = Saturate<uint8_t>(v); break;
    case ConsoleVariableType_Int16: *static_cast<int16_t*>(address) = Saturate<int16_t>(v); break;
    case ConsoleVariableType_UInt16: *static_cast<uint16_t*>(address) = Saturate<uint16_t>(v); break;
    case ConsoleVariableType_Int: *static_cast<int32_t*>(address) = Saturate<int32_t>(v); break;
    case ConsoleVariableType_UInt: *static_cast<uint32_t*>(address) = Saturate<uint32_t>(v); break;
    case ConsoleVariableType_Float: floats(1); break;
    case ConsoleVariableType_Double: *static_cast<double*>(address) = v; break;
    case ConsoleVariableType_Vector2: floats(2); break;
    case ConsoleVariableType_Float3: floats(3); break;
    case ConsoleVariableType_Color: floats(4); break;
    default: break;
  }
}

// Aborts the process, naming what ran, when a frame takes longer than the
// budget: a hang fails the test instead of stalling the suite.
class FrameWatchdog {
 public:
  explicit FrameWatchdog(std::chrono::seconds budget) : budget(budget), thread([this] { Watch(); }) {}
  ~FrameWatchdog() {
    done = true;
    thread.join();
  }
  void Beat(const std::string& what) {
    std::snprintf(label, sizeof(label), "%s", what.c_str());
    ++beats;
  }

 private:
  void Watch() {
    long last = -1;
    auto since = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long now = beats.load();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > budget) {
        std::fprintf(stderr, "a frame ran past its budget with %s\n", label);
        std::abort();
      }
    }
  }
  std::chrono::seconds budget;
  std::atomic<long> beats{0};
  std::atomic<bool> done{false};
  char label[160] = "start-up";
  std::thread thread;
};

using ExtremeValuesTest = StartedEngineTest;

TEST_F(ExtremeValuesTest, EveryNumericVariableAtEveryExtremeKeepsTheGameRunning) {
  ASSERT_NO_FATAL_FAILURE(Start());
  g_devMode = true;

  FrameWatchdog watchdog(std::chrono::seconds(30));
  // The debug keys in turn: debug text, physics drawing, the editor in and out.
  const int keys[] = {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F4};
  int frame = 0;
  auto runFrame = [&](const std::string& what) {
    watchdog.Beat(what);
    if (frame % 5 == 0) host.Key(keys[(frame / 5) % 3], true);
    if (frame % 5 == 1) host.Key(keys[(frame / 5) % 3], false);
    ++frame;
    return host.Frame(1.0 / 58.0);
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(runFrame("the first frames"));

  // A copy: running frames registers function-local variables.
  const std::vector<ConsoleVariable*> variables = ConsoleVariableTable::GetInstance().GetVariables();
  int tried = 0;
  for (const ConsoleVariable* variable : variables) {
    const std::size_t size = NumericSize(variable->GetType());
    if (size == 0 || IsExempt(variable->GetName())) continue;
    ++tried;
    unsigned char saved[16];
    std::memcpy(saved, variable->GetAddress(), size);
    for (double v : kValues) {
      Store(variable->GetAddress(), variable->GetType(), v);
      const std::string what = variable->GetName() + " = " + std::to_string(v);
      ASSERT_TRUE(runFrame(what)) << "the program ended with " << what;
    }
    std::memcpy(variable->GetAddress(), saved, size);
    ASSERT_TRUE(runFrame(variable->GetName() + " restored"));
  }
  EXPECT_GT(tried, 20);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(runFrame("the closing frames"));
}

}  // namespace
