// The editor, as the program starts it, keeps the keys typed into its text
// fields (the file prompt, the attribute box) out of the debug console: the
// console stays empty while the prompt takes the name, also with the
// console open.
#include <gtest/gtest.h>

#include <SDL.h>

#include "editor/edit_box.h"
#include "editor/game_editor_gui.h"
#include "engine/control/application.h"
#include "engine/control/game_control_base.h"
#include "engine/core/game_console.h"
#include "game/control/game_control.h"
#include "platform/window_message.h"
#include "tests/support/booted_game.h"

namespace {

class ConsoleAndTextFields : public BootedGame {
 protected:
  void SetUp() override {
    // Whatever holds the rule must come from the start-up below.
    GameConsole::GetInstance().textEntryFocused = nullptr;
    BootedGame::SetUp();
    saved.SaveAll(g_devMode);
    g_devMode = true;
  }
  void TearDown() override {
    if (g_editorGui.IsModal()) g_editorGui.CancelPrompt();
    GameConsole& c = GameConsole::GetInstance();
    c.active = false;
    c.inputLine.clear();
    c.keyQueue.clear();
    BootedGame::TearDown();
  }
  void Type(SDL_Scancode scancode, const char* text) {
    host.DispatchEvent(platform::FakeHost::KeyEvent(scancode, true));
    host.DispatchEvent(platform::FakeHost::TextEvent(text));
    host.DispatchEvent(platform::FakeHost::KeyEvent(scancode, false));
  }
};

TEST_F(ConsoleAndTextFields, KeysTypedIntoTheFilePromptNeverReachTheConsole) {
  ToggleEditor();
  ASSERT_EQ(control->mode, GameMode_Editor) << "F4 did not open the editor";
  // The console open first (its toggle would close the prompt), then the prompt.
  Type(SDL_SCANCODE_GRAVE, "`");
  ASSERT_TRUE(GameConsole::GetInstance().IsActive());
  g_editorGui.ShowSaveFileDialog();
  ASSERT_TRUE(g_editorGui.IsModal());
  g_editorGui.PromptNameBox()->SetValue("");
  Type(SDL_SCANCODE_A, "a");
  Type(SDL_SCANCODE_B, "b");
  Step();
  GameConsole::GetInstance().Update(0.016f);
  EXPECT_EQ(GameConsole::GetInstance().inputLine, "") << "the prompt's keys were typed into the console";
  EXPECT_EQ(g_editorGui.PromptNameBox()->GetValue(), "ab");
  // The toggle still works while the prompt has the keys.
  Type(SDL_SCANCODE_GRAVE, "`");
  EXPECT_FALSE(GameConsole::GetInstance().IsActive());
}

}  // namespace
