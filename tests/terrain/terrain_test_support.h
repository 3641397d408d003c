/*
 * Gives a test its own small world and its own folder, and removes both when the test ends.
 * SmallTerrain replaces the global terrain settings, split tables and message sink on
 * construction, and its destructor puts the saved settings and the earlier global terrain back.
 * Because each instance remembers what it found, nested ones must be destroyed in reverse order of
 * construction. The byte helpers move whole files in and out of the folder that TempFolder owns.
 */
#pragma once
// Shared fixtures of the terrain tests: a small terrain with its own
// dimensions, a message recorder and a temporary working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/terrain/game_terrain.h"

struct RecordedMessages : TerrainMessageSink {
  std::vector<std::string> errors, info, console;
  void PrintError(const std::string& t) override { errors.push_back(t); }
  void PrintInfo(const std::string& t) override { info.push_back(t); }
  void ConsoleLine(const std::string& t) override { console.push_back(t); }
  bool AnyErrorContains(const std::string& part) const {
    for (const auto& e : errors)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
};

// Builds a terrain of the given dimensions (not in the object group) with
// split tables for tile size 10, installs a message recorder, and restores
// every setting on destruction.
class SmallTerrain {
 public:
  explicit SmallTerrain(WorldDims d = {2, 4, 2}) {
    saved = {GameTerrain::gridWidth, GameTerrain::patchSize, GameTerrain::layerCount};
    savedTileSize = GameTerrain::tileSize;
    GameTerrain::gridWidth = d.gridWidth;
    GameTerrain::patchSize = d.patchSize;
    GameTerrain::layerCount = d.layerCount;
    GameTerrain::tileSize = 10.0f;
    GameTerrain::InitSplitTables();
    previous = g_terrain;
    // Set to null before construction so that the new terrain's constructor meets no enclosing
    // fixture's terrain.
    g_terrain = nullptr;
    // Half the world's width, as 5 is half a tile: 2 patches of 4 tiles give 8 * 5 = 40, so the
    // origin (-40, -40) centres the world on (0, 0).
    const float half = static_cast<float>(d.gridWidth * d.patchSize) * 5.0f;
    terrain = std::make_unique<GameTerrain>(Vector2(-half, -half), false);
    SetTerrainMessageSink(&messages);
  }
  ~SmallTerrain() {
    SetTerrainMessageSink(nullptr);
    // The terrain goes while its own dimensions are still in force; only then do the saved ones
    // return.
    terrain.reset();
    g_terrain = previous;
    GameTerrain::gridWidth = saved.gridWidth;
    GameTerrain::patchSize = saved.patchSize;
    GameTerrain::layerCount = saved.layerCount;
    GameTerrain::tileSize = savedTileSize;
    GameTerrain::SetResourceFinder(nullptr);
    GameTerrain::SetSaveSyscalls(nullptr);
  }
  GameTerrain& operator*() { return *terrain; }
  GameTerrain* operator->() { return terrain.get(); }

  RecordedMessages messages;
  std::unique_ptr<GameTerrain> terrain;

 private:
  WorldDims saved;
  float savedTileSize = 10.0f;
  GameTerrain* previous = nullptr;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("terrain_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A reused process id could find a folder left by a run that ended early.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
    return names;
  }
  std::filesystem::path path;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A missing file gives an empty vector, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
