// Loading and saving the world file around the pure codec: the fallback
// ladder local file -> built-in world -> clear terrain, its messages, the
// atomic save and the auto-save guard.
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/builtin_resources.h"
#include "engine/terrain/game_terrain.h"
#include "platform/file_io.h"

namespace {

GameTerrain::ResourceFinder s_findResource = nullptr;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

void Error(const std::string& text) { GetTerrainMessageSink().PrintError(text); }

std::span<const unsigned char> FindResource(const std::string& name) {
  return s_findResource ? s_findResource(name) : FindBuiltinResource(name);
}

std::string CanonicalKey(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? path : p.string();
}

// A world file starts with its version byte.
bool LooksLikeWorldFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char first = 0;
  return in.get(first) && static_cast<uint8_t>(first) == kWorldFileVersion;
}

// Prints what the decoder found in a local file that it accepted.
void ReportFindings(const std::string& path, const WorldDecodeFindings& f) {
  const char* p = path.c_str();
  if (f.invalidStartPosition)
    Error(Format("Local terrain file \"%s\": invalid start position, using (0, 0).", p));
  if (f.negativeTextLength)
    Error(Format("Local terrain file \"%s\": invalid text length %d at byte %zu; kept what was "
                 "read before it.",
                 p, f.negativeTextLengthValue, f.negativeTextLengthAt));
  if (f.truncated)
    Error(Format("Local terrain file \"%s\" ends at byte %zu; the rest of the world is empty.", p,
                 f.truncatedAt));
  if (f.cutTexts > 0)
    Error(Format("Local terrain file \"%s\": %d attribute texts longer than 255 bytes were cut.", p,
                 f.cutTexts));
  if (f.droppedStubs > 0)
    Error(Format("Local terrain file \"%s\": %d placed objects with invalid numbers dropped "
                 "(first at byte %zu).",
                 p, f.droppedStubs, f.firstDroppedAt));
  if (f.nextHandleRaised)
    Error(Format("Local terrain file \"%s\": next object handle %d raised to %d.", p,
                 f.nextHandleFrom, f.nextHandleTo));
  if (f.nextHandleOverflow)
    Error(Format("Local terrain file \"%s\": a placed object holds the largest possible handle; "
                 "new objects may take handles already in use.",
                 p));
}

}  // namespace

void GameTerrain::SetResourceFinder(ResourceFinder finder) { s_findResource = finder; }

void GameTerrain::ApplyDecoded(WorldData& world) {
  // Clear, except that tiles replaced whole by the swap are not zeroed first.
  assert(GetTerrainEditorHooks().SelectionIsEmpty() && "clearing under a live stub selection");
  for (std::size_t i = 0; i < patches.size(); ++i) {
    GameTerrainPatch& to = *patches[i];
    to.ClearAllButTiles();
    WorldPatchData* from = i < world.patches.size() ? &world.patches[i] : nullptr;
    if (from && from->tiles.size() == to.GetTiles().size()) {
      to.GetTiles().swap(from->tiles);
    } else {
      to.ClearTiles();
    }
    if (from) to.stubs.splice(to.stubs.end(), from->stubs);
  }
  startPosition = world.header.startPosition;
  nextObjectHandle = world.header.nextObjectHandle;
  GameObject::nextHandle = nextObjectHandle;
}

WorldDecodeResult GameTerrain::DecodeIntoPatches(std::span<const uint8_t> bytes) {
  // The same as Clear then writing the patches, in one pass over them: the
  // decode asks for every patch's tiles exactly once and writes them all.
  // Patch index col + row * W, as the codec numbers them.
  class Target final : public WorldDecodeTarget {
   public:
    explicit Target(GameTerrain& t) : terrain(t) {}
    void Begin(const WorldDims&) override {
      // Record lists are freed: the editor must have committed its selection.
      assert(GetTerrainEditorHooks().SelectionIsEmpty() && "loading under a live stub selection");
    }
    std::span<GameTerrainTile> PatchTiles(int i) override {
      GameTerrainPatch& patch = Patch(i);
      patch.ClearAllButTiles();
      return patch.GetTiles();
    }
    StubList& PatchStubs(int i) override { return Patch(i).stubs; }

   private:
    GameTerrainPatch& Patch(int i) { return *terrain.patches[static_cast<std::size_t>(i)]; }
    GameTerrain& terrain;
  };
  Target target(*this);
  WorldDecodeResult decoded = DecodeWorldInto(bytes, dims, target);
  if (decoded.HeaderAccepted()) {
    startPosition = decoded.world.header.startPosition;
    nextObjectHandle = decoded.world.header.nextObjectHandle;
    GameObject::nextHandle = nextObjectHandle;
  }
  return decoded;
}

void GameTerrain::RememberLoad(const std::string& path, TerrainLoadOutcome outcome) {
  guardPath = CanonicalKey(path);
  guardOutcome = outcome;
}

std::optional<TerrainLoadOutcome> GameTerrain::GetLastLoadOutcome(const std::string& path) const {
  if (guardPath.empty() || guardPath != CanonicalKey(path)) return std::nullopt;
  return guardOutcome;
}

TerrainLoadResult GameTerrain::LoadFile(const std::string& path, bool explicitLoad) {
  GetTerrainEditorHooks().CancelRectangleSelection();
  GetTerrainEditorHooks().CommitSelection();

  TerrainLoadResult result;
  // The built-in world, whatever the file's name: a world file of another
  // name has no built-in copy, and a clear world saved back under that name
  // would replace the user's world with nothing.
  auto fallBack = [&](TerrainLoadOutcome outcome, bool announced) {
    result.outcome = outcome;
    result.source =
        LoadBuiltIn(kBuiltInWorldName, announced) ? TerrainLoadSource::BuiltIn : TerrainLoadSource::Clear;
    RememberLoad(path, outcome);
    return result;
  };

  platform::ReadFileResult read = platform::ReadWholeFile(path, kMaxWorldFileBytes);
  if (read.status == platform::ReadStatus::Missing) {
    // Only the default name is silent: it is missing until the first save.
    // Resets reload the file (every respawn, with auto-save on): said once.
    const bool announced = std::filesystem::path(path).lexically_normal() != kBuiltInWorldName;
    const bool saidBefore = !explicitLoad && GetLastLoadOutcome(path) == TerrainLoadOutcome::Missing;
    if (announced && !saidBefore) {
      Error(Format("Terrain file \"%s\" not found.  Using built in terrain.", path.c_str()));
    }
    return fallBack(TerrainLoadOutcome::Missing, announced);
  }
  if (read.status == platform::ReadStatus::Unreadable) {
    Error(Format("Local terrain file \"%s\" could not be read: %s.  Using built in terrain.",
                 path.c_str(), read.error.c_str()));
    return fallBack(TerrainLoadOutcome::Rejected, true);
  }

  const WorldDecodeResult decoded = DecodeIntoPatches(read.bytes);
  if (decoded.status == WorldDecodeStatus::VersionMismatch) {
    Error("Local terrain file version mismatch.  Using built in terrain.");
    return fallBack(TerrainLoadOutcome::Rejected, true);
  }
  if (decoded.status == WorldDecodeStatus::SizeMismatch) {
    // The start position of the rejected data is kept unless the fallback replaces it.
    if (decoded.findings.startPositionRead) startPosition = decoded.world.header.startPosition;
    Error("Local terrain file size mismatch.  Using built in terrain.");
    return fallBack(TerrainLoadOutcome::Rejected, true);
  }
  ReportFindings(path, decoded.findings);
  result.outcome = decoded.status == WorldDecodeStatus::Clean ? TerrainLoadOutcome::Clean
                                                              : TerrainLoadOutcome::Damaged;
  result.source = TerrainLoadSource::File;
  RememberLoad(path, result.outcome);
  return result;
}

bool GameTerrain::LoadBuiltIn(const std::string& name) { return LoadBuiltIn(name, false); }

bool GameTerrain::LoadBuiltIn(const std::string& name, bool announced) {
  const std::span<const unsigned char> data = FindResource(name);
  if (data.empty()) {
    Clear();
    // Silent unless a message already promised the built-in world.
    if (announced)
      Error(Format("No built in terrain named \"%s\".  Using clear terrain.", name.c_str()));
    return false;
  }
  // An accepted header clears the terrain inside the decode; a refused one
  // leaves it as it was, so clear it here.
  const WorldDecodeResult decoded = DecodeIntoPatches(data);
  if (decoded.status == WorldDecodeStatus::VersionMismatch) {
    Clear();
    Error("Built in terrain version mismatch.  Using clear terrain.");
    return false;
  }
  if (decoded.status == WorldDecodeStatus::SizeMismatch) {
    Clear();
    if (decoded.findings.startPositionRead) startPosition = decoded.world.header.startPosition;
    Error("Built in terrain file size mismatch.  Using clear terrain.");
    return false;
  }
  return true;
}

bool GameTerrain::LoadSnapshot(const std::string& path) {
  GetTerrainEditorHooks().CancelRectangleSelection();
  GetTerrainEditorHooks().CommitSelection();
  platform::ReadFileResult read = platform::ReadWholeFile(path, kMaxWorldFileBytes);
  if (read.status != platform::ReadStatus::Ok) {
    Error(Format("Could not load undo file \"%s\": %s.", path.c_str(), read.error.c_str()));
    return false;
  }
  // Decoded into patch arrays kept from the last load (the swap hands the
  // replaced ones back), so an undo step allocates no patch storage.
  class Scratch final : public WorldDecodeTarget {
   public:
    Scratch(WorldData& w, const GameTerrain& t) : world(w), terrain(t) {}
    void Begin(const WorldDims&) override { world.patches.resize(terrain.patches.size()); }
    std::span<GameTerrainTile> PatchTiles(int i) override {
      std::vector<GameTerrainTile>& tiles = world.patches[static_cast<std::size_t>(i)].tiles;
      tiles.resize(terrain.patches[static_cast<std::size_t>(i)]->GetTiles().size());
      return tiles;
    }
    StubList& PatchStubs(int i) override {
      StubList& stubs = world.patches[static_cast<std::size_t>(i)].stubs;
      stubs.clear();
      return stubs;
    }

   private:
    WorldData& world;
    const GameTerrain& terrain;
  } target(snapshotScratch, *this);
  WorldDecodeResult decoded = DecodeWorldInto(read.bytes, dims, target);
  if (decoded.status != WorldDecodeStatus::Clean) {
    Error(Format("Undo file \"%s\" is not a complete world file; the world was left as it is.",
                 path.c_str()));
    return false;
  }
  snapshotScratch.header = decoded.world.header;
  ApplyDecoded(snapshotScratch);
  return true;
}

std::vector<uint8_t> GameTerrain::Encode() const {
  WorldHeader header;
  header.startPosition = startPosition;
  header.nextObjectHandle = nextObjectHandle;
  return EncodeWorld(header, dims, [this](int i) {
    const GameTerrainPatch& p = *patches[static_cast<std::size_t>(i)];
    return WorldPatchView{p.GetTiles(), &p.stubs};
  });
}

bool GameTerrain::SaveFile(const std::string& path, SaveKind kind) {
  startPosition = GetTerrainGameHooks().PlayerPosition().value_or(Vector2(0.0f, 0.0f));

  if (kind == SaveKind::Auto) {
    const std::optional<TerrainLoadOutcome> last = GetLastLoadOutcome(path);
    std::error_code ec;
    const bool exists = std::filesystem::exists(std::filesystem::path(path), ec);
    if (exists && last &&
        (*last == TerrainLoadOutcome::Rejected || *last == TerrainLoadOutcome::Damaged)) {
      const std::string text = Format(
          "Auto-save skipped: \"%s\" did not load cleanly.  Save it explicitly to overwrite it.",
          path.c_str());
      Error(text);
      return false;
    }
    // A world file the user made read-only is never replaced unasked, as
    // the save game keeps a read-only save.
    if (platform::IsReadOnlyFile(path)) {
      Error(Format("Could not write terrain file \"%s\": it is read-only.  Nothing was saved.", path.c_str()));
      return false;
    }
  }

  const std::vector<uint8_t> bytes = Encode();
  platform::AtomicWriteOptions options;
  options.durable = kind != SaveKind::Snapshot;
  options.replaceLink = kind == SaveKind::Snapshot;
  options.acceptExisting = LooksLikeWorldFile;
  options.syscalls = s_saveSyscalls;
  const platform::AtomicWriteResult written = platform::WriteFileAtomically(path, bytes, options);
  if (!written.ok()) {
    const std::string text =
        written.status == platform::WriteStatus::Refused
            ? Format("Not saving over \"%s\": it is not a terrain file.", path.c_str())
            : Format("Could not write terrain file \"%s\": %s.  Nothing was saved.", path.c_str(),
                     written.error.c_str());
    Error(text);
    return false;
  }
  if (kind == SaveKind::Explicit) RememberLoad(path, TerrainLoadOutcome::Clean);
  return true;
}

const platform::FileSyscalls* GameTerrain::s_saveSyscalls = nullptr;
