// The terrain's console variables and commands.
#include <cstdio>
#include <istream>
#include <string>

#include "engine/core/console_variable.h"
#include "engine/terrain/game_terrain.h"

std::string g_terrainFilename = kBuiltInWorldName;
bool g_enablePhysicsStreaming = true;
bool g_terrainPolyPhysics = true;

namespace {

// Plain extraction: a missing or unreadable number reads as the fallback,
// and once one fails the stream stays failed, so every later one does too.
int ReadIntOr(std::istream& args, int fallback) {
  int value = 0;
  if (args >> value) return value;
  return fallback;
}

void ClearTerrainCommand(std::istream&) {
  if (!g_terrain) return;
  // The editor keeps the edits before the clear reachable by undo, and
  // refuses (with its red line) when it cannot store them.
  if (GetTerrainEditorHooks().ClearWorld()) GetTerrainMessageSink().ConsoleLine("Terrain cleared.");
}

void ReplaceTileCommand(std::istream& args) {
  if (!g_terrain) return;
  const int a = ReadIntOr(args, -1);
  const int b = ReadIntOr(args, -1);
  const int count = ReplaceTileSets(*g_terrain, a, b);
  if (!GetTerrainEditorHooks().HasFloatingBlock()) GetTerrainEditorHooks().SaveUndoCheckpoint(false);
  char line[128];
  std::snprintf(line, sizeof(line), "Replaced %d tiles %d with %d.", count, a, b);
  GetTerrainMessageSink().ConsoleLine(line);
}

ConsoleVariable s_terrainFilename("terrainFilename", g_terrainFilename);
ConsoleVariable s_enablePhysicsStreaming("enablePhysicsStreaming", g_enablePhysicsStreaming);
ConsoleVariable s_terrainPolyPhysics("terrainPolyPhysics", g_terrainPolyPhysics);
ConsoleVariable s_clearTerrain("clearTerrain", &ClearTerrainCommand);
ConsoleVariable s_replaceTile("replaceTile", &ReplaceTileCommand);

}  // namespace

int ReplaceTileSets(GameTerrain& terrain, int from, int to) {
  const uint8_t value = static_cast<uint8_t>(to);
  const WorldDims& d = terrain.GetDims();
  int count = 0;
  for (int row = 0; row < d.gridWidth; ++row) {
    for (int col = 0; col < d.gridWidth; ++col) {
      for (GameTerrainTile& tile : terrain.GetPatch(col, row)->GetTiles()) {
        bool replaced = false;
        // Compared as promoted bytes: only 0..255 can match.
        if (tile.set1 == from) {
          tile.set1 = value;
          replaced = true;
        }
        if (tile.set2 == from) {
          tile.set2 = value;
          replaced = true;
        }
        if (replaced) ++count;
      }
    }
  }
  return count;
}
