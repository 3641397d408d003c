// The program's own start-up on the fake host, for tests of what it does:
// the null sound driver, a fresh working folder for each test (a stale world
// or save file would change the start), the game's control (and GUI, when
// asked for) through the pre-init and EngineInit, and the engine shut down
// after a test that started it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/control/application.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "tests/control/working_folder.h"
#include "tests/engine_control/control_fixture.h"
#include "tests/support/booted_game.h"

class StartedEngineTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 1);
    folder = std::make_unique<WorkingFolder>();
  }
  void TearDown() override {
    if (started) EngineShutdown();
    ControlFixture::TearDown();
    folder.reset();
  }

  // The pre-init of "vorlassa -windowed", then EngineInit with a new
  // GameControl and, with `withGui`, a new GameGui (both made after the
  // pre-init, as the program entry makes them).
  void Start(bool withGui = false) {
    ASSERT_EQ(PreInitEngine({"-windowed"}), 0);
    control = new GameControl();
    if (withGui) gui = new GameGui();
    ASSERT_EQ(EngineInit(control, gui, nullptr), 0);
    started = true;
  }

  std::unique_ptr<WorkingFolder> folder;
  GameControl* control = nullptr;  // owned by the engine once started
  GameGui* gui = nullptr;          // likewise
  bool started = false;
};
