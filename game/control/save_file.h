// The save game on disk: the run's SaveRecord and the file "vorla.sav" that
// holds it with the run time, the removed-object set and the opened-door set.
// Everything is little-endian; the reader checks the whole layout, so a file
// that decodes here is one a load can continue from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/tarvik_math.h"

// The saved state of a run: the explored map and what the player carries,
// and where to respawn. 4140 bytes on disk, field by field.
struct SaveRecord {
  static constexpr int kExploredGrid = 32;  // columns and rows of the explored map
  static constexpr int kExploredCells = kExploredGrid * kExploredGrid;

  // The explored map's cell of patch (x, y), in columns of 32 whatever the
  // world's width; -1 outside the 32 x 32 grid. The run rule that marks
  // cells and the map that draws them both index through this.
  static constexpr int ExploredIndex(int x, int y) {
    return x >= 0 && y >= 0 && x < kExploredGrid && y < kExploredGrid ? x * kExploredGrid + y : -1;
  }
  static constexpr std::size_t kFileSize = 4140;

  // 0 unexplored, 1 explored, 2 with a save point, 3 with a pickup spawner,
  // 4 with a hidden area.
  int32_t explored[kExploredCells] = {};
  float energy = 50.0f;
  float maxEnergy = 100.0f;
  int32_t missiles = 0;
  int32_t maxMissiles = 0;
  int32_t longShotCount = 0;
  bool hasMiningLaser = false;
  int32_t bounceCount = 0;
  bool hasJumpBoosters = false;
  // Where the player respawns (the respawn itself uses angle 0).
  float savePositionX = -890.0f;
  float savePositionY = 2099.0f;
  float savePositionAngle = TarvikMath::HALF_PI;

  // A save point's snapshot of the player: the player's energy is raised to
  // 50 when below, the record takes the run's current save (explored map
  // and the rest), then the player's energy, capacity and upgrades and the
  // position `at`. Defined with the player.
  void Capture(const XForm2& at);

  bool operator==(const SaveRecord&) const = default;
};

inline constexpr const char* kSaveFileName = "vorla.sav";
inline constexpr uint8_t kSaveFileVersion = 12;
// Version byte, record, run time and the two counts.
inline constexpr std::size_t kSaveFileFixedSize = 1 + SaveRecord::kFileSize + 4 + 4 + 4;

struct SaveFileContents {
  SaveRecord record;
  float runTime = 0.0f;  // seconds of run time when saved
  std::vector<int32_t> removedObjects;
  std::vector<int32_t> openedDoors;

  bool operator==(const SaveFileContents&) const = default;
};

enum class SaveFileStatus {
  Missing,       // no such file, or not a regular file
  WrongVersion,  // empty, or the first byte is not the current version
  Damaged,       // the current version, but cut short, bad counts, bytes after the end or a value out of range
  Valid,
};

struct SaveFileReadResult {
  SaveFileStatus status = SaveFileStatus::Missing;
  SaveFileContents contents;  // filled only when Valid
  std::string reason;         // what made it Damaged (tests and the log)
};

// Limits of the stored values; a save this game writes always lies inside
// them. Beyond them a value would break the run: energy 0 or less respawns
// a dead car for ever, huge counts overflow later integer products, a run
// time beyond the limit overflows the millisecond clock when loaded.
inline constexpr float kSaveMaxEnergy = 10000.0f;
inline constexpr float kSaveMinMaxEnergy = 1.0f;
inline constexpr int32_t kSaveMaxCount = 1000000;
inline constexpr int32_t kSaveMaxExploredCode = 4;
inline constexpr float kSaveMaxRunTime = 2000000.0f;

// The file bytes of a save (the save-game writer and tests).
std::vector<uint8_t> EncodeSaveFile(const SaveFileContents& contents);
// Checks and decodes file bytes (layout, then every value against the
// limits above); never reads past the end.
SaveFileReadResult DecodeSaveFile(std::span<const uint8_t> bytes);
// Reads a save file. Only regular files are opened, so a folder or a pipe of
// that name reads as Missing instead of failing late or blocking.
SaveFileReadResult ReadSaveFile(const std::string& path);

// Removes the temporary files a save killed during its write left beside
// the save in the working folder: "vorla.sav.tmp.PID.N", both numbers
// decimal, written by this program or by one no longer running (a writer
// still running may be mid-write). Nothing else is touched.
void RemoveLeftoverSaveTemporaries();

// The square a world covers: its lower-left corner and its side.
struct WorldSquare {
  Vector2 low;
  float size = 0.0f;
};
// ReadSaveFile for a load into that world: a save position outside the
// square (edges included) is Damaged too, since the car would fall for ever.
SaveFileReadResult ReadSaveFile(const std::string& path, const WorldSquare& world);
