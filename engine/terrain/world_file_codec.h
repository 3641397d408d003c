#pragma once
// The ".2dt" world file as bytes: packed little-endian, no padding, no magic.
//   header (25 bytes): u8 version, f32 startX, f32 startY, i32 W, i32 P,
//                      i32 L, i32 nextObjectHandle
//   then W*W patches in column-major order (column outer, row inner), each:
//     P*P*L tile words (index y + P (x + P layer)), u32 N, N records of
//     i32 type, f32 x, y, angle, sx, sy, i32 handle, i32 n, n text bytes.
// Pure: no I/O and no globals; the expected dimensions are passed in.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/tarvik_math.h"
#include "engine/terrain/placed_objects.h"
#include "engine/terrain/terrain_tile.h"

inline constexpr uint8_t kWorldFileVersion = 11;
inline constexpr std::size_t kWorldHeaderBytes = 25;
inline constexpr std::size_t kStubFixedBytes = 32;
// Local world files larger than this are refused unread (about 15 times
// the real world).
inline constexpr std::size_t kMaxWorldFileBytes = 32u << 20;

// World dimensions of one terrain (grid width, patch size, layers).
struct WorldDims {
  int gridWidth = 32;
  int patchSize = 16;
  int layerCount = 2;
  int TilesPerPatch() const { return patchSize * patchSize * layerCount; }
  int PatchCount() const { return gridWidth * gridWidth; }
  constexpr bool operator==(const WorldDims&) const = default;
};

struct WorldHeader {
  Vector2 startPosition;
  int nextObjectHandle = 10000;
};

struct WorldPatchData {
  std::vector<GameTerrainTile> tiles;  // TilesPerPatch() words
  StubList stubs;
};

// A decoded world: patches at index col + row * W.
struct WorldData {
  WorldDims dims;
  WorldHeader header;
  std::vector<WorldPatchData> patches;

  // Dimensions set and every patch cleared.
  void Reset(const WorldDims& d);
};

enum class WorldDecodeStatus {
  Clean,            // accepted (findings that change nothing may be set)
  VersionMismatch,  // empty, or a version other than 11
  SizeMismatch,     // the header ends early or its dimensions differ
  Damaged,          // accepted, but truncated or partly invalid
};

struct WorldDecodeFindings {
  bool startPositionRead = false;  // both start floats were present
  bool invalidStartPosition = false;
  bool truncated = false;
  std::size_t truncatedAt = 0;  // size of the data where a read ran out
  bool negativeTextLength = false;
  int negativeTextLengthValue = 0;
  std::size_t negativeTextLengthAt = 0;
  int cutTexts = 0;
  int droppedStubs = 0;
  std::size_t firstDroppedAt = 0;
  bool nextHandleRaised = false;
  int nextHandleFrom = 0;
  int nextHandleTo = 0;
  bool nextHandleOverflow = false;  // a record holds INT_MAX: nothing above it
  int fileGridWidth = 0, filePatchSize = 0, fileLayerCount = 0;
};

struct WorldDecodeResult {
  WorldDecodeStatus status = WorldDecodeStatus::VersionMismatch;
  WorldData world;  // patches filled only when the header was accepted
  WorldDecodeFindings findings;

  bool HeaderAccepted() const {
    return status == WorldDecodeStatus::Clean || status == WorldDecodeStatus::Damaged;
  }
};

// Reads field by field; every count, length and number is checked before use.
WorldDecodeResult DecodeWorld(std::span<const uint8_t> bytes, const WorldDims& expected);

// Where a decode writes its patches, so that a caller can decode straight
// into storage it already has (no scratch world, no clearing beforehand).
class WorldDecodeTarget {
 public:
  // Called once, after the header was accepted and before any patch is
  // written; never called when the header is refused.
  virtual void Begin(const WorldDims& dims) = 0;
  // The tile words of patch (col + row * W), TilesPerPatch() of them. Asked
  // for exactly once per patch, in file order; every word is written: from
  // the data, or zero where the data has ended.
  virtual std::span<GameTerrainTile> PatchTiles(int patchIndex) = 0;
  // The record list of that patch, asked for only after its tiles; decoded
  // records are appended.
  virtual StubList& PatchStubs(int patchIndex) = 0;

 protected:
  ~WorldDecodeTarget() = default;
};

// The same decode and the same findings as DecodeWorld, but the patches go
// to 'target'; result.world carries the dimensions and header only.
WorldDecodeResult DecodeWorldInto(std::span<const uint8_t> bytes, const WorldDims& expected,
                                  WorldDecodeTarget& target);

struct WorldPatchView {
  std::span<const GameTerrainTile> tiles;
  const StubList* stubs = nullptr;
};

// Encodes a world whose patch (col + row * W) is given by patchAt.
std::vector<uint8_t> EncodeWorld(const WorldHeader& header, const WorldDims& dims,
                                 const std::function<WorldPatchView(int patchIndex)>& patchAt);
std::vector<uint8_t> EncodeWorld(const WorldData& world);

// The exact encoded size.
std::size_t EncodedWorldSize(const WorldDims& dims,
                             const std::function<WorldPatchView(int patchIndex)>& patchAt);
