// A headless game for the run-rule tests: the game's control over the
// built-in world with a real physics world, the recording audio backend, an
// input manager whose actions a test scripts per step, and a camera; no
// device. The working folder is fresh, so no stale save changes a result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_music.h"
#include "engine/core/game_object.h"
#include "engine/core/game_physics.h"
#include "engine/core/game_sound.h"
#include "engine/core/game_timer.h"
#include "engine/render/game_particle_emitter.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/save_file.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/fake_host.h"
#include "tests/support/save_files.h"
#include "tests/support/saved_globals.h"
#include "tools/musicgen/music_synth.h"

// The red lines of the message window (cleared by the tests before they act).
inline std::vector<std::string> RedMessageLines() {
  std::vector<std::string> red;
  for (const LogLine& line : GameMessageWindow::GetInstance().GetLines()) {
    if (LogColorName(line.color) == "red") red.push_back(line.text);
  }
  return red;
}

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.SaveAll(GameTimer::gameTime, GameTimer::realTime, GameTimer::timeSinceStep, g_autoSaveTerrain, g_devMode,
                  GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::layerCount, GameTerrain::tileSize,
                  g_physicsWorldHalfSize, g_gravity, g_screenWidth, g_screenHeight, g_screenAspect,
                  backBufferClearColor, g_musicEnable);
    GameTimer::gameTime = 100000;
    GameTimer::realTime = 100000;
    GameTimer::timeSinceStep = 0.0f;
    g_screenWidth = 1280;
    g_screenHeight = 800;
    g_screenAspect = 1.6f;
    GameMessageWindow::GetInstance().Clear();
    SetGameInputActionSource([this](GameInput& input) {
      for (int a : pressedNext) {
        input.actions[a].pressed = true;
        input.actions[a].held = true;
      }
      for (int a : held) input.actions[a].held = true;
      pressedNext.clear();
    });
  }
  void TearDown() override {
    SetGameInputActionSource({});
    delete control;  // deletes every object, the camera and the terrain with it
    control = nullptr;
    g_gameControl = nullptr;
    g_camera = nullptr;
    delete g_physics;
    g_physics = nullptr;
    delete g_input;
    g_input = nullptr;
    delete g_sound;
    g_sound = nullptr;
    GameControlBase::processState = {};
    saved.Restore();
  }

  // Builds the game the way the program entry does and runs the first reset.
  void Boot(const std::function<void(GameControl&)>& beforeInit = {}) {
    control = new GameControl();
    g_gameControl = control;
    // The game turns it on; leaving the editor would then write the world file.
    g_autoSaveTerrain = false;
    auto backend = std::make_unique<FakeAudioBackend>();
    audio = backend.get();
    g_sound = new GameSound(std::move(backend));
    g_input = new GameInput();
    g_physics = new GamePhysics();
    GameParticleEmitter::InitParticlePool();
    // The counter as a fresh program has it: the camera outlives every reset,
    // and a handle left by an earlier test would be one the world hands out again.
    GameObject::nextHandle = 1;
    g_camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);
    if (beforeInit) beforeInit(*control);
    GameMessageWindow::GetInstance().Clear();
    control->Init();
  }

  // One fixed step with these actions pressed (and held) in it.
  void Step(std::set<int> pressed = {}) {
    pressedNext = std::move(pressed);
    control->Step(kFixedStep);
    GameTimer::realTime += kFixedStepMs;
    if (!control->paused) GameTimer::gameTime += kFixedStepMs;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

  // "vorla.sav" in the working folder.
  static void WriteSave(const SaveFileContents& contents) { WriteSaveFile(contents); }

  // A short Ogg Vorbis file of that name in the working folder (a quarter
  // second of a quiet tone), for the music the resets play.
  static void WriteMusicFile(const char* name) {
    const std::vector<unsigned char> bytes = musicgen::EncodeOgg(
        1, 22050, 22050 / 4, [](long i, int) { return 0.25f * std::sin(0.0628f * static_cast<float>(i)); }, 0.4f, 1);
    ASSERT_FALSE(bytes.empty());
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The music is that file, started and playing, looping or not.
  bool MusicPlaying(const char* name, bool looping) const {
    const GameMusic& music = g_sound->music;
    if (!music.IsLoaded() || !music.HasStream() || music.fileName != name || music.looping != looping) return false;
    const auto it = audio->streams.find(music.stream);
    return it != audio->streams.end() && it->second.playing && music.shouldPlay;
  }

  std::vector<std::string> RedLines() const { return RedMessageLines(); }
  bool AnyRedLine(const std::string& text) const {
    for (const std::string& line : RedLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  platform::FakeHost host;
  WorkingFolder folder;
  SavedGlobals saved;
  GameControl* control = nullptr;
  FakeAudioBackend* audio = nullptr;
  std::set<int> pressedNext;
  std::set<int> held;
};
