// The undo ring: whole-world snapshots in 100 slot files "temp/terrain_K.2dt".
// C (undoCurrent) is the slot the next checkpoint writes, N (undoNewest) the
// slot after the newest checkpoint, where redo stops, and A (undoOldest) the
// oldest slot undo may reach. After every checkpoint slot C - 1 holds the
// world. Indices only move once a slot was written or read completely, so
// the ring never points at a stale or missing state; slots are replaced by
// renaming a complete temporary file, so a crash leaves old or new content.
//
// The ring writes over and deletes only files it wrote itself: every name it
// writes in "temp/" is first added to its record there ("undo_files.txt"),
// which outlives a crash, and the next start takes the record's files as its
// own. A file under a slot's name that the record does not name is a world
// of the user's (saved there, or copied there by hand): the slot goes to a
// spare name beside it, and no clean-up touches it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "editor/file_prompt.h"
#include "editor/game_editor.h"
#include "engine/core/game_message_window.h"
#include "engine/terrain/world_file_codec.h"
#include "platform/file_io.h"

namespace {
// Removals at shutdown are bounded: an undeletable match must not spin.
constexpr int kMaxUndoFileRemovals = 9999;
constexpr const char* kUndoFolder = "temp";
constexpr const char* kUndoPrefix = "terrain_";
// The kept worlds the next start names, one path a line.
constexpr const char* kKeptWorldsNote = "temp/kept_worlds.txt";
// The ring's record: the names of its files in kUndoFolder, one a line.
constexpr const char* kRingRecord = "temp/undo_files.txt";
// Numbers tried for a kept world's name in one folder.
constexpr int kMaxKeptNumber = 999;
const Color kKeptWorldColor(1.0f, 1.0f, 0.0f, 1.0f);

// Spare names tried for one slot.
constexpr int kMaxSpareNumber = 999;

int Previous(int slot) { return (slot + kUndoSlotCount - 1) % kUndoSlotCount; }
int Next(int slot) { return (slot + 1) % kUndoSlotCount; }

// Reads a decimal number without sign or leading zeros at `at`, moving past it.
bool ReadNumber(const std::string& s, std::size_t& at, int limit, int& value) {
  const std::size_t start = at;
  value = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 4) value = value * 10 + (s[at++] - '0');
  return at > start && (s[start] != '0' || at == start + 1) && value <= limit;
}

// A name the ring writes in its folder: "terrain_K.2dt" or its spare
// "terrain_K.slot-N.2dt" with K a slot.
bool IsRingFileName(const std::string& name) {
  std::size_t at = std::strlen(kUndoPrefix);
  int k, n;
  if (name.compare(0, at, kUndoPrefix) != 0 || !ReadNumber(name, at, kUndoSlotCount - 1, k)) return false;
  if (name.compare(at, 6, ".slot-") == 0) {
    at += 6;
    if (!ReadNumber(name, at, kMaxSpareNumber, n)) return false;
  }
  return name.compare(at, 4, ".2dt") == 0 && at + 4 == name.size();
}

// The same file: one that exists under both names, or the same path.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

std::string InUndoFolder(const std::string& name) { return std::string(kUndoFolder) + "/" + name; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Lines of a small text file of the ring's ("" lines skipped, each once).
std::vector<std::string> ReadLines(const char* path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

// The file rewritten to hold these lines, or removed when there are none.
// A checked write of a complete file, renamed over the old one, through the
// world files' system calls.
bool WriteLines(const char* path, const std::vector<std::string>& lines, std::string* error = nullptr) {
  if (lines.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec && error) *error = ec.message();
    return !ec;
  }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  std::error_code ec;
  std::filesystem::create_directory(kUndoFolder, ec);
  platform::AtomicWriteOptions options;
  options.durable = false;
  options.replaceLink = true;
  // Never over a world file someone named so.
  options.acceptExisting = [](const std::string& existing) { return !IsWorldFile(existing); };
  options.syscalls = GameTerrain::GetSaveSyscalls();
  const platform::AtomicWriteResult written = platform::WriteFileAtomically(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  if (!written.ok() && error) {
    *error = written.status == platform::WriteStatus::Refused ? "another file has its name" : written.error;
  }
  return written.ok();
}
}  // namespace

std::string GameEditor::UndoSlotPath(int slot) {
  char path[64];
  std::snprintf(path, sizeof path, "temp/terrain_%d.2dt", slot);
  return path;
}

std::string GameEditor::SlotFile(int slot) const {
  return slotFiles[slot].empty() ? UndoSlotPath(slot) : slotFiles[slot];
}

bool GameEditor::IsUserWorld(const std::string& path) const {
  if (SameFile(path, g_terrainFilename)) return true;
  for (const std::string& world : userWorlds) {
    if (SameFile(path, world)) return true;
  }
  return false;
}

void GameEditor::ReadRingRecord() {
  ringFiles.clear();
  // Only names of the ring's own forms: the record never sends the clean-up elsewhere.
  for (const std::string& name : ReadLines(kRingRecord)) {
    if (IsRingFileName(name)) ringFiles.push_back(name);
  }
}

int GameEditor::RingFileIndex(const std::string& path) const {
  for (std::size_t i = 0; i < ringFiles.size(); ++i) {
    if (path == InUndoFolder(ringFiles[i])) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < ringFiles.size(); ++i) {
    if (SameFile(path, InUndoFolder(ringFiles[i]))) return static_cast<int>(i);
  }
  return -1;
}

bool GameEditor::RingMayWrite(const std::string& path) const {
  return !IsUserWorld(path) && (RingFileIndex(path) >= 0 || !Exists(path));
}

bool GameEditor::ClaimRingFile(const std::string& path) {
  if (RingFileIndex(path) >= 0) return true;
  ringFiles.push_back(std::filesystem::path(path).filename().string());
  std::string why;
  if (WriteLines(kRingRecord, ringFiles, &why)) return true;
  ringFiles.pop_back();
  GetTerrainMessageSink().PrintError("Could not write the undo files' record \"" + std::string(kRingRecord) +
                                     "\": " + why + ".  The undo file was not written.");
  return false;
}

bool GameEditor::ReleaseRingFile(const std::string& path) {
  const int i = RingFileIndex(path);
  if (i < 0) return true;
  std::vector<std::string> left = ringFiles;
  left.erase(left.begin() + i);
  std::string why;
  if (!WriteLines(kRingRecord, left, &why)) {
    GetTerrainMessageSink().PrintError("Could not write the undo files' record \"" + std::string(kRingRecord) +
                                       "\": " + why + ".");
    return false;
  }
  ringFiles = std::move(left);
  return true;
}

std::string GameEditor::SpareSlotName(int slot) const {
  for (int n = 1; n <= kMaxSpareNumber; ++n) {
    char path[64];
    std::snprintf(path, sizeof path, "temp/terrain_%d.slot-%d.2dt", slot, n);
    if (RingMayWrite(path)) return path;
  }
  return {};
}

bool GameEditor::NoteUserWorld(const std::string& path, bool fileStays) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The slots undo and redo can reach.
  for (int k = undoOldest; k != undoNewest; k = Next(k)) {
    if (!SameFile(SlotFile(k), path) || !fs::is_regular_file(SlotFile(k), ec)) continue;
    userWorlds.push_back(path);  // the spare must be another name
    const std::string spare = SpareSlotName(k);
    userWorlds.pop_back();
    if (spare.empty() || !ClaimRingFile(spare)) continue;
    if (fileStays) {
      fs::copy_file(SlotFile(k), spare, fs::copy_options::overwrite_existing, ec);
    } else {
      fs::rename(SlotFile(k), spare, ec);
    }
    if (!ec) slotFiles[k] = spare;
  }
  // The file is the user's now: no later session's ring may take it.
  if (!ReleaseRingFile(path)) return false;
  for (const std::string& world : userWorlds) {
    if (SameFile(world, path)) return true;
  }
  userWorlds.push_back(path);
  return true;
}

void GameEditor::SaveUndoCheckpoint(bool onlyIfChanged) {
  // A block in the air is never part of a snapshot.
  if (floatingBlock.Exists()) return;
  if (onlyIfChanged && !dirty) return;
  if (!g_terrain) return;
  std::error_code ec;
  std::filesystem::create_directory(kUndoFolder, ec);
  // A failed write has printed its red line; the ring stands still and the
  // world stays marked changed, so the next gesture tries again. The ring is
  // marked: slot C - 1 is no longer the present, which is only in memory,
  // and the states redo would load are older than it.
  // Never over a file the ring did not write, nor a world file of the user's.
  const std::string stored = SlotFile(undoCurrent);
  std::string path = UndoSlotPath(undoCurrent);
  if (!RingMayWrite(path)) path = SpareSlotName(undoCurrent);
  if (path.empty() || !ClaimRingFile(path) || !g_terrain->SaveFile(path, SaveKind::Snapshot)) {
    presentUnstored = true;
    undoNewest = undoCurrent;
    return;
  }
  slotFiles[undoCurrent] = path == UndoSlotPath(undoCurrent) ? std::string() : path;
  if (stored != path && !IsUserWorld(stored) && RingFileIndex(stored) >= 0) std::filesystem::remove(stored, ec);
  undoCurrent = Next(undoCurrent);
  undoNewest = undoCurrent;
  if (undoOldest == undoCurrent) undoOldest = Next(undoCurrent);
  dirty = false;
  presentUnstored = false;
}

void GameEditor::StoreUnsavedWorld() {
  if (!g_terrain) return;
  SaveUndoCheckpoint(true);
  if (presentUnstored) return;
  // An unchanged world may still differ from its slot in the start position
  // (the player snapped after the slot was written), and the ring may be
  // empty: then the world is written as it stands.
  if (undoCurrent != undoOldest) {
    const platform::ReadFileResult slot =
        platform::ReadWholeFile(SlotFile(Previous(undoCurrent)), kMaxWorldFileBytes);
    if (slot.status == platform::ReadStatus::Ok && slot.bytes == g_terrain->Encode()) return;
  }
  SaveUndoCheckpoint(false);
}

bool GameEditor::RestoreUnsavedWorld() {
  if (!g_terrain || presentUnstored || undoCurrent == undoOldest) return false;
  if (!g_terrain->LoadSnapshot(SlotFile(Previous(undoCurrent)))) return false;
  dirty = false;
  return true;
}

void GameEditor::UndoLoad(int slot) {
  // A slot that cannot be loaded has printed its red line; world and ring stay.
  if (!g_terrain || !g_terrain->LoadSnapshot(SlotFile(slot))) return;
  undoCurrent = Next(slot);
  dirty = false;  // the world equals a slot
  presentUnstored = false;
}

void GameEditor::Undo() {
  // Typing in the box ends here, with its own checkpoint, before the world
  // is replaced; taken later it would overwrite the redo states.
  if (Dialog().IsAttributeBoxFocused()) Dialog().DropAttributeFocus();
  const bool hadBlock = floatingBlock.Exists();
  CommitSelection();
  // Slot C - 1 holds the present state unless a block floated (its tiles
  // were lifted after that slot was written) or the last checkpoint failed.
  bool presentInSlot = !hadBlock;
  if (presentUnstored) {
    // Stored now, redo can bring the present back.
    SaveUndoCheckpoint(false);
    presentInSlot = !presentUnstored;
    if (presentUnstored) {
      GetTerrainMessageSink().PrintError(
          "The world could not be stored in the undo files: undo goes back one edit, and redo cannot bring it back.");
    }
  }
  if (undoCurrent == undoOldest) return;
  int slot = undoCurrent;
  if (presentInSlot) slot = Previous(slot);
  if (slot != undoOldest) slot = Previous(slot);
  UndoLoad(slot);
}

void GameEditor::Redo() {
  if (Dialog().IsAttributeBoxFocused()) Dialog().DropAttributeFocus();
  CommitSelection();
  if (undoCurrent == undoNewest) return;
  UndoLoad(undoCurrent);
}

void GameEditor::DeleteUndoFiles() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(kUndoFolder, ec);
  if (ec) return;
  // The record's files, and the temporary files of their unfinished writes
  // ("NAME.tmp.PID.N"). Collected first: removing entries while iterating
  // is unspecified.
  const auto recorded = [this](const std::string& name) {
    const std::size_t tmp = name.find(".tmp.");
    return std::find(ringFiles.begin(), ringFiles.end(), name.substr(0, tmp)) != ringFiles.end();
  };
  std::vector<fs::path> doomed;
  for (const fs::directory_iterator end; it != end && static_cast<int>(doomed.size()) < kMaxUndoFileRemovals;
       it.increment(ec)) {
    if (ec) break;
    if (!recorded(it->path().filename().string())) continue;
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (statusError) continue;
    // A link goes itself, never the file it points to; folders stay, and
    // so does a world of the user's under a slot's name.
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
    if (!IsUserWorld(it->path().string())) doomed.push_back(it->path());
  }
  for (const fs::path& path : doomed) fs::remove(path, ec);
  for (std::string& file : slotFiles) file.clear();
  // The record keeps the files that could not be removed, and goes with the
  // last; a world of the user's is the ring's no more.
  std::erase_if(ringFiles, [this](const std::string& name) {
    const std::string path = InUndoFolder(name);
    std::error_code statusError;
    return !Exists(path) || IsUserWorld(path) || fs::is_directory(fs::symlink_status(path, statusError));
  });
  WriteLines(kRingRecord, ringFiles);
}

std::string GameEditor::KeepNewestSlot(const std::string& worldFile) {
  namespace fs = std::filesystem;
  const std::string newest = SlotFile(Previous(undoCurrent));
  std::error_code ec;
  if (!g_terrain || undoCurrent == undoOldest || !fs::is_regular_file(fs::symlink_status(newest, ec))) return {};
  // A slot cut short is no world to offer: the ring stays as it is.
  const platform::ReadFileResult slot = platform::ReadWholeFile(newest, kMaxWorldFileBytes);
  if (slot.status != platform::ReadStatus::Ok ||
      DecodeWorld(slot.bytes, g_terrain->GetDims()).status != WorldDecodeStatus::Clean) {
    return {};
  }
  const fs::path world(worldFile);
  std::string stem = world.stem().string();
  if (stem.empty()) stem = "terrain";
  // Beside the world file; where its folder is missing or refuses the name,
  // in the working folder; last in the undo folder under a name its
  // clean-up never matches. A rename needs no space on a full disk.
  const std::string worldFolder = world.parent_path().string();
  const struct {
    std::string folder;
    std::string prefix;
  } places[] = {{worldFolder, ""}, {"", ""}, {kUndoFolder, "kept_"}};
  for (const auto& place : places) {
    if (&place != &places[0] && place.folder == worldFolder) continue;
    for (int n = 1; n <= kMaxKeptNumber; ++n) {
      const std::string name = place.prefix + stem + ".kept-" + std::to_string(n) + ".2dt";
      const std::string path = place.folder.empty() ? name : (fs::path(place.folder) / name).string();
      if (fs::exists(fs::symlink_status(path, ec))) continue;
      if (!platform::RenameWithoutReplacing(newest, path)) break;
      return path;
    }
  }
  return {};
}

bool GameEditor::NoteKeptWorld(const std::string& path) {
  std::vector<std::string> paths = ReadLines(kKeptWorldsNote);
  if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  return WriteLines(kKeptWorldsNote, paths);
}

void GameEditor::AnnounceKeptWorlds() {
  std::vector<std::string> paths = ReadLines(kKeptWorldsNote);
  std::error_code ec;
  // A world the user has removed is not named again.
  if (std::erase_if(paths, [&](const std::string& path) { return !std::filesystem::exists(path, ec); }) > 0) {
    WriteLines(kKeptWorldsNote, paths);
  }
  for (const std::string& path : paths) {
    if (std::find(announcedKept.begin(), announcedKept.end(), path) != announcedKept.end()) continue;
    announcedKept.push_back(path);
    // Said until it was on screen: a window too small for the panel's lines
    // leaves it to the next start that can show it.
    GameMessageWindow::GetInstance().AddLine(
        "Edits an earlier session could not save are kept in \"" + path + "\".", kKeptWorldColor, [path] {
          std::vector<std::string> left = ReadLines(kKeptWorldsNote);
          std::erase(left, path);
          WriteLines(kKeptWorldsNote, left);
        });
  }
}
