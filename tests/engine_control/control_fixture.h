// Shared fixture of the control-loop and application tests: a fake host, the
// engine's per-process state reset, and a control that records its hooks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_timer.h"
#include "engine/core/game_input.h"
#include "tests/support/fake_host.h"

// Records the overridable hooks the loop calls, in order.
class RecordingControl : public GameControlBase {
 public:
  explicit RecordingControl(std::vector<std::string>* log) : log(log) {}
  GameObject* GetPlayer() override { return nullptr; }
  void UpdateGame(float step) override {
    log->push_back("UpdateGame gameTime=" + std::to_string(GameTimer::gameTime));
    if (onUpdateGame) onUpdateGame(*this);
  }
  void Reset() override {
    log->push_back("Reset mode=" + std::to_string(mode));
    GameControlBase::Reset();
  }
  void LoadTextures() override { log->push_back("LoadTextures"); }
  void LoadSounds() override { log->push_back("LoadSounds"); }
  void SetupBindings() override {
    log->push_back("SetupBindings");
    GameControlBase::SetupBindings();
  }
  void ReleaseDeviceObjects() override {
    log->push_back("ReleaseDeviceObjects");
    GameControlBase::ReleaseDeviceObjects();
  }
  void InitDeviceObjects() override {
    log->push_back("InitDeviceObjects");
    GameControlBase::InitDeviceObjects();
  }

  std::vector<std::string>* log;
  void (*onUpdateGame)(RecordingControl&) = nullptr;
};

// Resets every engine global the loop reads so each test starts fresh.
inline void ResetEngineLoopState() {
  GameTimer::gameTime = 0;
  GameTimer::realTime = 0;
  GameTimer::timeSinceStep = 0.0f;
  GameControlBase::frameInterpolation = 1.0f;
  GameControlBase::interpolationTime = kFixedStep;
  GameControlBase::processState = {};
  g_application = {};
  g_timeScale = 1.0f;
  g_devMode = false;
  g_debugInfoEnable = false;
  g_useFrameDeltaSmoothing = true;
  g_useRefreshRateAsFrameDelta = false;
  g_enableFrameInterpolation = true;
  g_autoScreenShotTime = 0.0f;
  // Off by default: a reset leaving the editor would write the world file
  // into the working folder.
  g_autoSaveTerrain = false;
  SetGameInputActionSource({});
}

class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngineLoopState(); }
  void TearDown() override {
    delete g_input;
    g_input = nullptr;
    SetGameInputActionSource({});
    ResetEngineLoopState();
  }

  // Starts the fake device (settings exist afterwards).
  void StartHost(int refreshRate = 0, bool swapWorks = true, bool vsync = true) {
    host.state().refreshRate = refreshRate;
    host.state().swapIntervalWorks = swapWorks;
    platform::Callbacks callbacks;
    callbacks.modifyDeviceSettings = [vsync](platform::DeviceSettings& s, bool) {
      s.presentInterval = vsync ? 1 : 0;
      return true;
    };
    host.SetCallbacks(callbacks);
    ASSERT_EQ(host.Start(), 0);
  }

  platform::FakeHost host;
  std::vector<std::string> log;
};
