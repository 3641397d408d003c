// The save game of GameControl: "vorla.sav" written atomically from the run
// (save record, run time, removed objects, opened doors) and read back at a
// level reset. Reading decodes into a temporary and applies nothing from a
// file that is not valid, so a damaged file can never half-overwrite the run.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_message_window.h"
#include "engine/core/game_timer.h"
#include "engine/terrain/game_terrain.h"
#include "game/control/game_control.h"
#include "game/control/save_file.h"
#include "platform/file_io.h"

namespace {
const platform::FileSyscalls* s_saveSyscalls = nullptr;

// The world a load puts the car into: the terrain's square, or before the
// first reset the square the engine's reset will build, centred on the
// origin with the grid settings the constructor wrote.
WorldSquare LoadWorld() {
  if (g_terrain) return {g_terrain->GetPosition(), g_terrain->GetWorldSize()};
  const float size = static_cast<float>(GameTerrain::gridWidth * GameTerrain::patchSize) * GameTerrain::tileSize;
  return {Vector2(-0.5f * size, -0.5f * size), size};
}
}  // namespace

void GameControl::SetSaveSyscalls(const platform::FileSyscalls* syscalls) { s_saveSyscalls = syscalls; }

bool GameControl::SaveGame() {
  SaveFileContents contents;
  contents.record = currentSave;
  contents.runTime = GetRunTime();
  if (g_terrain) contents.removedObjects.assign(g_terrain->removedObjects.begin(), g_terrain->removedObjects.end());
  contents.openedDoors.assign(openedDoors.begin(), openedDoors.end());
  const std::vector<uint8_t> bytes = EncodeSaveFile(contents);

  // The user's read-only save stays as it is.
  if (platform::IsReadOnlyFile(kSaveFileName)) {
    GameMessageWindow::GetInstance().PrintfError(
        "Could not write save file \"%s\": it is read-only.  The game was not saved.", kSaveFileName);
    return false;
  }

  platform::AtomicWriteOptions options;
  options.durable = true;
  options.syscalls = s_saveSyscalls;
  const platform::AtomicWriteResult result = platform::WriteFileAtomically(kSaveFileName, bytes, options);
  if (!result.ok()) {
    const std::string reason = result.status == platform::WriteStatus::Refused || result.error.empty()
                                   ? std::string("not a regular file")
                                   : result.error;
    GameMessageWindow::GetInstance().PrintfError(
        "Could not write save file \"%s\": %s.  The game was not saved.", kSaveFileName, reason.c_str());
    return false;
  }
  loadSaveOnReset = true;
  refusalReported = false;
  RemoveLeftoverSaveTemporaries();
  return true;
}

bool GameControl::SaveAtSavePoint(const SaveRecord& record, int savePoint) {
  currentSave = record;
  savePointLatch = savePoint;
  return SaveGame();
}

SaveFileReadResult GameControl::ReadContinuableSave() const { return ReadSaveFile(kSaveFileName, LoadWorld()); }

bool GameControl::LoadGame() {
  openedDoors.clear();
  if (g_terrain) g_terrain->removedObjects.clear();
  for (int32_t& cell : currentSave.explored) cell = 0;

  const SaveFileReadResult read = ReadContinuableSave();
  if (read.status != SaveFileStatus::Valid) {
    // Nothing a load would continue: no "Continue" on the title.
    saveExists = false;
    if (read.status == SaveFileStatus::Missing) {
      refusalReported = false;
      return false;
    }
    if (!refusalReported) {
      if (read.status == SaveFileStatus::WrongVersion) {
        GameMessageWindow::GetInstance().PrintfError(
            "Sorry, your old save game is no longer valid.  Restarting with fresh save data.");
      } else {
        GameMessageWindow::GetInstance().PrintfError(
            "Sorry, your save game is damaged.  Restarting with fresh save data.");
      }
    }
    refusalReported = true;
    return false;
  }
  refusalReported = false;
  if (!loadSaveOnReset) {
    saveExists = true;
    return false;
  }
  const SaveFileContents& c = read.contents;
  currentSave = c.record;
  // The run clock continues from the saved time (at most 2e6 s, so the
  // millisecond difference stays inside int).
  runStartTime = GameTimer::gameTime - static_cast<int>(std::trunc(c.runTime * 1000.0f));
  if (g_terrain) {
    for (int32_t handle : c.removedObjects) g_terrain->AddRemovedObject(handle);
  }
  for (int32_t handle : c.openedDoors) AddOpenedDoor(handle);
  return true;
}
