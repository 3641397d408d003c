// The booted game: engine start-up on a fake host with the game's control,
// GUI and camera made as the program entry makes them, in a fresh working
// folder with the built-in world, and a recording audio backend carrying
// the game's sounds. Input is scripted per step: held actions, presses of
// one step, the cursor. Each Step is one fixed step of the real loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "tests/control/working_folder.h"
#include "tests/support/fake_host.h"
#include "tests/support/saved_globals.h"

class FakeAudioBackend;
class GameControl;
class GameGui;
class GameCamera;

// The program entry's pre-init as the command line "vorlassa args...";
// returns its exit code (0: go on to EngineInit).
int PreInitEngine(const std::vector<std::string>& args);

class BootedGame : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One fixed step through GameControlBase::Update.
  void Step(int count = 1);
  // Presses action 60 for one step: a new game at the save position.
  void LeaveTitle();
  // F4 as the keyboard gives it: down for one step, then up (the editor in
  // or out while "devMode" is on).
  void ToggleEditor();
  // LeaveTitle with the save position moved to `at` first: the new car
  // stands there.
  void LeaveTitleAt(const Vector2& at);
  // LeaveTitle, then `steps` more steps for the new car to settle; fails
  // the test when no car was made.
  void LeaveTitleAndSettle(int steps);
  // Held from the next step on until released.
  void Hold(int action) { held.insert(action); }
  void Release(int action) { held.erase(action); }
  // Pressed (and held) for the next step only.
  void Press(int action) { pressOnce.insert(action); }
  // The cursor in client pixels of the 1280 x 720 window.
  void SetCursor(int x, int y);
  // Puts the cursor over a world point (the camera as it stands).
  void PointCursorAt(const Vector2& world);

  // How often the game's sound of this id started a voice.
  int PlayCount(int soundId) const;
  // Lines of the message window printed since SetUp.
  std::vector<std::string> NewMessageLines() const;

  GameControl* control = nullptr;
  GameGui* gui = nullptr;
  GameCamera* camera = nullptr;
  FakeAudioBackend* audio = nullptr;  // owned by the sound manager
  platform::FakeHost host;
  SavedGlobals saved;
  std::set<int> held;
  std::set<int> pressOnce;

 private:
  std::unique_ptr<WorkingFolder> folder;
  std::size_t messageLinesAtStart = 0;
  bool started = false;
};
