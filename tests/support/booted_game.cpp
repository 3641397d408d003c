/*
 * Boots the engine inside the test process and advances it by hand. SetUp brings the engine up,
 * swaps in the recording sound backend and installs an input source that reads the fixture's
 * action sets. Hold and Press only fill those sets; they reach the game when an update run by Step
 * calls the source. TearDown takes the source away before it shuts the engine down.
 */
#include "tests/support/booted_game.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/control/application.h"
#include "engine/core/control_hooks.h"
#include "engine/core/game_camera.h"
#include "engine/core/game_input.h"
#include "engine/core/game_message_window.h"
#include "engine/core/game_object.h"
#include "engine/core/game_sound.h"
#include "engine/render/game_particle_emitter.h"
#include "game/control/game_control.h"
#include "game/control/game_gui.h"
#include "platform/window_message.h"
#include "tests/engine_control/control_fixture.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/game_control_access.h"

int PreInitEngine(const std::vector<std::string>& args) {
  // The argv pointers refer into these strings, so storage must be complete before the loop and
  // outlive the call. One argument gives argc 2.
  std::vector<std::string> storage = {"vorlassa"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  return EnginePreInit(static_cast<int>(argv.size()), argv.data());
}

void BootedGame::SetUp() {
  ResetEngineLoopState();
  // A second boot in one process must not hand out the first boot's level
  // handles to the camera, the world walls and the terrain.
  GameObject::nextHandle = 1;
  setenv("ALSOFT_DRIVERS", "null", 1);
  folder = std::make_unique<WorkingFolder>();
  // Counted before the boot, so lines printed during start-up are among the new ones.
  messageLinesAtStart = GameMessageWindow::GetInstance().GetLines().size();

  // A failed assertion leaves SetUp with started still false, and TearDown then skips
  // EngineShutdown.
  ASSERT_EQ(PreInitEngine({"-windowed"}), 0);
  control = new GameControl();
  gui = new GameGui();
  camera = new GameCamera(XForm2(0, 0, 0), 50, 150, 1, 1000);
  ASSERT_EQ(EngineInit(control, gui, camera), 0);
  started = true;

  // The recording backend with the game's sounds in place of the device's.
  delete g_sound;
  auto backend = std::make_unique<FakeAudioBackend>();
  // Taken before the move below, which empties the unique_ptr.
  audio = backend.get();
  g_sound = new GameSound(std::move(backend));
  control->LoadSounds();

  SetGameInputActionSource([this](GameInput& input) {
    for (int a : held) input.actions[a].held = true;
    for (int a : pressOnce) {
      input.actions[a].held = true;
      input.actions[a].pressed = true;
    }
    // Emptied after one call, so in Step(3) only the first call of this source sees the press.
    pressOnce.clear();
  });
}

void BootedGame::TearDown() {
  // The source captures this fixture, so it must go before the fixture does.
  SetGameInputActionSource({});
  if (started) EngineShutdown();
  started = false;
  audio = nullptr;
  saved.Restore();
  ResetEngineLoopState();
  folder.reset();
}

void BootedGame::Step(int count) {
  for (int i = 0; i < count; ++i) g_gameControl->Update(kFixedStep);
}

void BootedGame::ToggleEditor() {
  KeyboardProc(platform::VK_F4, true, false);
  Step();
  KeyboardProc(platform::VK_F4, false, false);
  Step();
}

void BootedGame::LeaveTitle() {
  Press(60);
  Step();
}

void BootedGame::LeaveTitleAt(const Vector2& at) {
  ControlState(*control).currentSave.savePositionX = at.x;
  ControlState(*control).currentSave.savePositionY = at.y;
  LeaveTitle();
}

void BootedGame::LeaveTitleAndSettle(int steps) {
  LeaveTitle();
  // A failed assertion returns from this function only; the calling test body runs on unless it
  // checks for the failure.
  ASSERT_NE(g_player, nullptr) << "leaving the title made no car";
  Step(steps);
}

void BootedGame::SetCursor(int x, int y) { host.state().cursor = platform::Point{x, y}; }

void BootedGame::PointCursorAt(const Vector2& world) {
  const XForm2 cam = g_camera->GetXFormWorld();
  const Vector2 local = XForm2::TransformPoint(world, XForm2::Inverse(cam));
  const gfx::Mat4& proj = g_camera->GetProjection();
  // Projection scales the camera-space point to -1..1, which maps to pixels with y flipped. At
  // 1280 x 720, projected (0.5, 0.5) gives pixel (960, 180).
  const float cx = (local.x * proj.m[0][0] + 1.0f) * 0.5f * static_cast<float>(g_screenWidth);
  const float cy = (1.0f - local.y * proj.m[1][1]) * 0.5f * static_cast<float>(g_screenHeight);
  SetCursor(static_cast<int>(cx), static_cast<int>(cy));
}

// Sums the plays over the sound's voices. Zero can also mean that the sound is not loaded.
int BootedGame::PlayCount(int soundId) const {
  if (!g_sound || !audio) return 0;
  const CSound* sound = g_sound->GetSound(soundId);
  if (!sound) return 0;
  auto it = audio->sounds.find(sound->backendSound);
  if (it == audio->sounds.end()) return 0;
  int plays = 0;
  for (const FakeAudioBackend::Voice& v : it->second.voices) plays += v.plays;
  return plays;
}

std::vector<std::string> BootedGame::NewMessageLines() const {
  std::vector<std::string> out;
  const auto& lines = GameMessageWindow::GetInstance().GetLines();
  // The window may have dropped old lines meanwhile: then all of them count.
  const std::size_t first = messageLinesAtStart <= lines.size() ? messageLinesAtStart : 0;
  for (std::size_t i = first; i < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}
